#pragma once

#include <memory>
#include <string>

#include "platform/graphics/mini_map.h"
#include "platform/media/animation.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/ui/label.h"

namespace taxi {

// The second form of the opening call, for a level whose taxi already stands in the scene: the driver answers at
// once, passenger and driver speak, he walks off, and StartGame() hands the taxi to the player (physics back on,
// the vehicle and car cameras, the minimap following the taxi). With advertisements on, a skip costs a rewarded
// interstitial; with them off it is free. Ends by deactivating its own object, which ends the dialogue where it
// stands. Every wait is in scaled game time.
class CutSceneHandler : public engine::ComponentOf<CutSceneHandler> {
 public:
  static constexpr const char* kTypeName = "CutSceneHandler";
  static void DescribeOperations(engine::Operations<CutSceneHandler>& ops);

  static constexpr const char* kFemaleLine = "Hello Captain! Can you pick me from my location?";
  static constexpr const char* kDriverLine = "Yeah Sure! I'll be there as soon as possible.";

  engine::ObjectRef Drive_Cam;  // its camera is switched on by a skip
  engine::ObjectRef CarCAm1;
  engine::ObjectRef CarCAm4;    // shown by StartGame
  engine::ObjectRef StartCAm1;  // hidden by StartGame
  engine::ObjectRef Driver;     // carries the waypoint path mover and an animation
  engine::ObjectRef Man, Female;
  engine::ObjectRef CellPhoneUI;
  engine::ObjectRef CellPhoneModel;  // its audio source rings until the call starts
  engine::ObjectRef BlurScreen;
  engine::ObjectRef GameControls;
  engine::ObjectRef CutsceneCanvas;  // subtitles and the skip button
  engine::ObjectRef MapCamera;
  engine::Ref<engine::ui::Label> DriverText, FemaleText;
  std::shared_ptr<const engine::media::AudioClip> DriverVoice, FemaleVoice, MaleVoice;
  engine::Ref<engine::media::Animation> DriverAnimator;
  engine::ObjectRef DriveCamera;  // its camera is off while the scene plays and on after StartGame
  engine::Ref<engine::media::AudioSource> buttonSound;
  engine::Ref<engine::graphics::MiniMap> minimapTarget;

  void CameraChaging();
  void MoveDriver();
  void PLayWalkAnimation();
  void StartGame();
  void SkipCutScene();
  void reward_Complete();

  // Shows `endVal` in `textComponent` letter by letter; `startingVal` is not used.
  void TypeText(engine::ui::Label* textComponent, const std::string& endVal, const std::string& startingVal = "");

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnFirstFrame() override;

 private:
  engine::Routine CallpickingScenario();
  engine::Routine DelayedSkipCutScene();
  void ReleaseTaxi();
};

}  // namespace taxi
