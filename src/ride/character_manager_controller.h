#pragma once

#include "platform/runtime.h"

namespace taxi {

// On a pedestrian spot's trigger volume: shows the figure (child 0) while something is near. The taxi leaving never
// hides it.
class CharacterManagerController : public engine::ComponentOf<CharacterManagerController> {
 public:
  static constexpr const char* kTypeName = "CharacterManagerController";

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;
};

}  // namespace taxi
