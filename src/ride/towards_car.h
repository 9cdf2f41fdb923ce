#pragma once

#include "platform/media/animation.h"
#include "platform/media/navigation_agent.h"
#include "platform/runtime.h"

namespace taxi {

// Walks a boarding passenger to the taxi's door (the object tagged "CutsceneCube") and sits it in when it reaches the
// door's volume (an object named "Cube").
class TowardsCar : public engine::ComponentOf<TowardsCar>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "TowardsCar";

  engine::Ref<engine::media::Animation> anim;
  engine::ObjectRef myCar;  // the object tagged "CutsceneCube"
  engine::Ref<engine::media::NavigationAgent> agent;
  bool done = false;  // a destination has been set

  void sitInCarAnimation();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(anim);
    v.Visit(myCar);
    v.Visit(agent);
  }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;
  void OnTriggerEntered(engine::Collider& other) override;

 private:
  void TrySend();
};

}  // namespace taxi
