#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

// A strip of three cards promoting the maker's other apps. Each showing draws one of three image sets (40, 30 and 30
// percent); a card whose image is named "1", "2" or "3" opens that promoted app's store page (ZelkUtlllity's
// deployment values) and sends "IconAdClicked_" + the app's short name.
class CrossPromoCards : public engine::ComponentOf<CrossPromoCards> {
 public:
  static constexpr const char* kTypeName = "CrossPromoCards";
  static void DescribeOperations(engine::Operations<CrossPromoCards>& ops);

  std::vector<engine::ObjectRef> CardImages;  // three card objects, each with an Image
  // Sprites of the three sets, one per card.
  std::vector<std::string> CardSourceImage1, CardSourceImage2, CardSourceImage3;
  int randGen = 0;  // 0 to 9, drawn on each showing

  void PopulateImagesRandomly();
  void CrosPromoSpecificButton(engine::SceneObject& CardItself);
  // The same for card `index` of CardImages, for button bindings.
  void CrosPromoSpecificCard(int index);

  // An image's name: its sprite's last path part without the extension ("cards/2.png" is "2").
  static std::string ImageName(const std::string& sprite);

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(CardImages); }

 protected:
  void OnActivated() override;
};

}  // namespace taxi
