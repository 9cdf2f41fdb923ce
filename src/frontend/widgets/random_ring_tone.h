#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

namespace taxi {

// Plays a ringtone on its object's audio source each time it is shown: the first ringtone the very first time after
// installation ("FirstTimeTone"), the second ever after.
class RandomRingTone : public engine::ComponentOf<RandomRingTone> {
 public:
  static constexpr const char* kTypeName = "RandomRingTone";

  std::vector<std::string> Ringtones;  // clip content names; at least two

 protected:
  void OnActivated() override;
};

}  // namespace taxi
