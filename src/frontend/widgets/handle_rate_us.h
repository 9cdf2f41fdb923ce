#pragma once

#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"

namespace taxi {

// The five-star rate widget: the chosen stars fill, and the rate button leads to the store only for 4 or 5 stars;
// any rating thanks the user and is remembered ("rateDialoug_show").
class handleRateUs : public engine::ComponentOf<handleRateUs> {
 public:
  static constexpr const char* kTypeName = "handleRateUs";
  static void DescribeOperations(engine::Operations<handleRateUs>& ops);

  int starNumber = 0;                    // chosen stars, 0 to the number of stars
  std::string whiteStar, YellowStar;     // sprites of an empty and a filled star
  std::vector<engine::ObjectRef> Stars;  // five star objects, each with an Image
  engine::ObjectRef RateUsButton, ThanksNote;
  engine::Ref<engine::media::AudioSource> buttonSound;

  // Star `i` (1 to 5) chosen; a number outside is held to that range.
  void StarClicked(int i);
  void HighlightStars();
  void RateNow();
  void DismisThanksNote();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Stars);
    v.Visit(RateUsButton);
    v.Visit(ThanksNote);
    v.Visit(buttonSound);
  }
};

}  // namespace taxi
