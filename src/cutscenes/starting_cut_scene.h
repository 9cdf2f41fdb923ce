#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/animation.h"
#include "platform/media/audio_clip.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/ui/label.h"

namespace taxi {

// The opening phone-call scene of a ride or offroad level: the camera sweeps over the street, the driver walks, his
// phone rings, the player answers, passenger and driver speak, the driver walks to his taxi and gets in, and the
// level's controls appear. Skippable at any time. Ends by deactivating its own object, which also ends every routine
// still waiting. Every wait is in scaled game time.
class StartingCutScene : public engine::ComponentOf<StartingCutScene> {
 public:
  static constexpr const char* kTypeName = "StartingCutScene";
  static void DescribeOperations(engine::Operations<StartingCutScene>& ops);

  static constexpr const char* kFemaleLine = "Hello Captain! Can you pick me from my location?";
  static constexpr const char* kDriverLine = "Yeah Sure! I'll be there as soon as possible.";

  engine::ObjectRef Driver;  // carries the waypoint path mover
  engine::ObjectRef Male2, Female1;
  engine::ObjectRef CellPhoneUI;     // the incoming-call phone with its answer button
  engine::ObjectRef CellPhoneModel;  // the phone in the driver's hand; its audio source rings while shown
  engine::ObjectRef BlurScreen;
  engine::ObjectRef CameraCutScene;
  std::vector<engine::ObjectRef> CameraPositions;  // camera stations; entries 0 to 3 are used
  std::shared_ptr<const engine::media::AudioClip> DriverVoice, FemaleVoice, MaleVoice;
  engine::Ref<engine::media::Animation> DriverAnimator;
  engine::Ref<engine::ui::Label> DriverText, FemaleText;
  engine::ObjectRef GameControls;
  engine::ObjectRef CutsceneCanvas;  // subtitles and the skip button
  engine::ObjectRef MapCamera;
  engine::ObjectRef offroadmapcamera;

  void OnCall();
  void OnCallPicked();
  void OnCarReach();
  void SkipCutScene();

  // Shows `endVal` in `textComponent` letter by letter; `startingVal` is not used (typing starts from nothing).
  void TypeText(engine::ui::Label* textComponent, const std::string& endVal, const std::string& startingVal = "");

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine DriverController();
  engine::Routine CallpickingScenario();
  engine::Routine OnDelayedReach();
  engine::Routine DelayedSkipCutScene();

  // The map camera of the stored mode (its minimap camera trait): offroad's for offroad, the city's for any other.
  engine::ObjectRef MapCameraOfMode() const;
  // Moves and turns the cut-scene camera to station `index` over `seconds`.
  void CameraStep(std::size_t index, double seconds);
  void PlayClip(const std::string& name);
  void SetDriverPathRunning(bool running, bool resume);
  void StartDriverPath();
};

}  // namespace taxi
