/*
 * Gives a row of cards the sprites of one drawn set and turns a click on a card into an analytics
 * event and a store page. Activation draws randGen and then fills the cards from it. A click reads
 * the sprite back from the card, so the image on show, not the card's position, decides which app
 * opens.
 */
#include "frontend/widgets/cross_promo_cards.h"

#include "frontend/widgets/zelk_utlllity.h"
#include "platform/ui/image.h"
#include "state/quantora_calls.h"

namespace taxi {

void CrossPromoCards::DescribeOperations(engine::Operations<CrossPromoCards>& ops) {
  // The bound name CrosPromoSpecificButton runs the index version, not the method of that name,
  // which takes an object.
  ops.Add("PopulateImagesRandomly", &CrossPromoCards::PopulateImagesRandomly)
      .Add("CrosPromoSpecificButton", &CrossPromoCards::CrosPromoSpecificCard);
}

void CrossPromoCards::OnActivated() {
  randGen = RT().Rng().Range(0, 10);
  PopulateImagesRandomly();
}

void CrossPromoCards::PopulateImagesRandomly() {
  // A draw of 0 to 3 takes the first set, 4 to 6 the second and 7 to 9 the third.
  const std::vector<std::string>& set = randGen < 4   ? CardSourceImage1
                                        : randGen < 7 ? CardSourceImage2
                                                      : CardSourceImage3;
  for (std::size_t i = 0; i < CardImages.size(); ++i) {
    engine::SceneObject* card = CardImages[i].Get();
    engine::ui::Image* image = card ? card->GetComponent<engine::ui::Image>() : nullptr;
    if (!image) continue;
    if (i < set.size())
      image->SetSprite(set[i]);
    else
      RT().Log("CrossPromoCards: no image " + std::to_string(i) + " in the chosen set");
  }
}

std::string CrossPromoCards::ImageName(const std::string& sprite) {
  const std::size_t slash = sprite.find_last_of('/');
  std::string name = slash == std::string::npos ? sprite : sprite.substr(slash + 1);
  // A dot in first place is kept, so ".png" stays whole instead of becoming empty.
  if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void CrossPromoCards::CrosPromoSpecificButton(engine::SceneObject& CardItself) {
  const engine::ui::Image* image = CardItself.GetComponent<engine::ui::Image>();
  if (!image) return;
  const std::string name = ImageName(image->Sprite());
  // Leaves exactly one digit, so name[0] - '0' below turns "2" into 2.
  if (name != "1" && name != "2" && name != "3") return;
  const ZelkUtlllity::PromotedApp app = ZelkUtlllity::Promoted(RT(), name[0] - '0');
  if (app.name.empty())
    RT().Log("CrossPromoCards: promoted app " + name + " has no short name configured; no event sent");
  else
    quantora_calls::logEvent("IconAdClicked_" + app.name);
  ZelkUtlllity::Open(RT(), app.page, "CrossPromoCards");
}

void CrossPromoCards::CrosPromoSpecificCard(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= CardImages.size()) return;
  if (engine::SceneObject* card = CardImages[static_cast<std::size_t>(index)].Get()) CrosPromoSpecificButton(*card);
}

}  // namespace taxi
