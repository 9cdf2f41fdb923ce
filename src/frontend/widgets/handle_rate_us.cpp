/*
 * Keeps the chosen star count and acts on it when the user rates. StarClicked stores the count and
 * HighlightStars redraws the stars from it; RateNow later reads the same count to decide whether
 * the store opens. RateNow and DismisThanksNote both write the stored setting.
 */
#include "frontend/widgets/handle_rate_us.h"

#include <algorithm>

#include "frontend/widgets/zelk_utlllity.h"
#include "platform/ui/image.h"
#include "state/stored_keys.h"

namespace taxi {

void handleRateUs::DescribeOperations(engine::Operations<handleRateUs>& ops) {
  ops.Add("StarClicked", &handleRateUs::StarClicked)
      .Add("HighlightStars", &handleRateUs::HighlightStars)
      .Add("RateNow", &handleRateUs::RateNow)
      .Add("DismisThanksNote", &handleRateUs::DismisThanksNote);
}

void handleRateUs::StarClicked(int i) {
  // With five stars, 7 becomes 5 and -2 becomes 0, which fills none.
  starNumber = std::clamp(i, 0, static_cast<int>(Stars.size()));
  HighlightStars();
}

void handleRateUs::HighlightStars() {
  for (std::size_t n = 0; n < Stars.size(); ++n) {
    engine::SceneObject* star = Stars[n].Get();
    engine::ui::Image* image = star ? star->GetComponent<engine::ui::Image>() : nullptr;
    // n counts from 0, so a starNumber of 3 fills stars 0, 1 and 2.
    if (image) image->SetSprite(static_cast<int>(n) < starNumber ? YellowStar : whiteStar);
  }
  if (engine::SceneObject* button = RateUsButton.Get()) button->SetActive(true);
}

void handleRateUs::RateNow() {
  if (starNumber > 3) {
    if (engine::media::AudioSource* sound = buttonSound.Get(); sound && sound->IsActiveAndEnabled()) sound->Play();
    ZelkUtlllity::OpenRateUsApp(RT());
  }
  if (engine::SceneObject* note = ThanksNote.Get()) note->SetActive(true);
  RT().Settings().SetInt(stored_keys::kRateDialogShow, 1);
}

void handleRateUs::DismisThanksNote() {
  Object().SetActive(false);
  RT().Settings().SetInt(stored_keys::kRateDialogShow, 1);
}

}  // namespace taxi
