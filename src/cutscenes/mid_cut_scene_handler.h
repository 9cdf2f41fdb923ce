#pragma once

#include <string>

#include "platform/runtime.h"

namespace taxi {

class GPUIController;

// On the taxi's trigger volume: a tagged route event volume it enters starts that event's short scene (taxi frozen,
// driving camera and controls off, the scene object shown) and ends it after the event's duration in real time.
// Each volume hides itself when it fires, so it fires once. When scenes overlap, the controls come back only when
// the last of them ends, and the map layer only when no scene that hides it still plays.
class MidCutSceneHandler : public engine::ComponentOf<MidCutSceneHandler> {
 public:
  static constexpr const char* kTypeName = "MidCutSceneHandler";

  // Scenes started and not yet ended; those of them that hide the map layer.
  int RunningScenes() const { return running_; }
  int RunningMapHidingScenes() const { return runningMapHiding_; }

  struct Event;  // one row of the route events' table

 protected:
  void OnTriggerEntered(engine::Collider& other) override;

 private:
  void Begin(GPUIController& hud, const Event& event, engine::SceneObject& volume);
  static void End(MidCutSceneHandler* handler, std::size_t row);

  int running_ = 0;
  int runningMapHiding_ = 0;
};

}  // namespace taxi
