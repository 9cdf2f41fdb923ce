/*
 * Plays the opening call as a chain of short routines, each started by an event from outside. The
 * first frame starts the camera and, later, the walk; OnCall halts the driver and shows the phone;
 * OnCallPicked runs the dialogue and sends him on; OnCarReach hands over to the level.
 * SkipCutScene can cut in at any point. Both endings restore the controls and the map camera
 * before deactivating the object, since that step ends the routine running it.
 */
#include "cutscenes/starting_cut_scene.h"

#include "cutscenes/call_dialogue.h"
#include "platform/media/audio_source.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/tweens.h"
#include "state/mode_traits.h"
#include "state/sound_delegate.h"

namespace taxi {
namespace {

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

// Null when the driver is gone or has no mover; callers then leave out the walking and the scene
// goes on.
engine::media::WaypointPathMover* MoverOf(const engine::ObjectRef& driver) {
  engine::SceneObject* d = driver.Get();
  return d ? d->GetComponent<engine::media::WaypointPathMover>() : nullptr;
}

}  // namespace

// Makes these methods callable by name, so a renamed string must be changed in the data that uses
// it as well.
void StartingCutScene::DescribeOperations(engine::Operations<StartingCutScene>& ops) {
  ops.Add("OnCall", &StartingCutScene::OnCall)
      .Add("OnCallPicked", &StartingCutScene::OnCallPicked)
      .Add("OnCarReach", &StartingCutScene::OnCarReach)
      .Add("SkipCutScene", &StartingCutScene::SkipCutScene);
}

engine::ObjectRef StartingCutScene::MapCameraOfMode() const {
  return StoredModeTraits(RT().Settings()).miniMapCamera == MiniMapCamera::Offroad ? offroadmapcamera : MapCamera;
}

// Move and turn share one length, so they finish together. A station index past the list is logged
// and leaves the camera where it is.
void StartingCutScene::CameraStep(std::size_t index, double seconds) {
  engine::SceneObject* camera = CameraCutScene.Get();
  engine::SceneObject* station = index < CameraPositions.size() ? CameraPositions[index].Get() : nullptr;
  if (!camera || !station) {
    RT().Log("StartingCutScene: camera station " + std::to_string(index) + " or the camera is missing");
    return;
  }
  engine::Tweens& tweens = RT().TweenSystem();
  tweens.Move(*camera, station->WorldPosition(), seconds);
  tweens.RotateShortWay(*camera, station->WorldRotation().ToEuler(), seconds);
}

void StartingCutScene::PlayClip(const std::string& name) {
  if (engine::media::Animation* animation = DriverAnimator.Get()) animation->Play(name);
}

void StartingCutScene::OnFirstFrame() {
  Show(MapCameraOfMode(), false);
  CameraStep(0, 3.0);
  StartRoutine(DriverController());
}

engine::Routine StartingCutScene::DriverController() {
  // The opening sweep takes 3 s, so the camera rests at station 0 for about 3 s before the driver
  // sets off.
  co_await engine::WaitSeconds{6.0};
  PlayClip("Walk");
  CameraStep(1, 2.5);
  if (engine::media::WaypointPathMover* mover = MoverOf(Driver)) mover->Start();
}

void StartingCutScene::OnCall() {
  CameraStep(2, 2.5);
  // Paused rather than stopped: CallpickingScenario resumes the same path once the call is over.
  if (engine::media::WaypointPathMover* mover = MoverOf(Driver)) mover->Pause();
  PlayClip("Idle");
  Show(CutsceneCanvas, true);
  Show(CellPhoneUI, true);
  Show(CellPhoneModel, true);
}

void StartingCutScene::OnCallPicked() { StartRoutine(CallpickingScenario()); }

engine::Routine StartingCutScene::CallpickingScenario() {
  Show(CellPhoneUI, false);
  AnswerCall(CellPhoneModel, DriverAnimator.Get());
  co_await engine::WaitSeconds{2.5};

  // SpeakLine returns how long to wait, so the driver's line starts only after the passenger's.
  co_await engine::WaitSeconds{SpeakLine(*this, FemaleVoice, FemaleText.Get(), kFemaleLine, kTypeName)};
  co_await engine::WaitSeconds{SpeakLine(*this, DriverVoice, DriverText.Get(), kDriverLine, kTypeName)};

  if (engine::media::WaypointPathMover* mover = MoverOf(Driver)) mover->Resume();
  Show(CellPhoneModel, false);
  PlayClip("Walk");
  co_await engine::WaitSeconds{3.0};

  if (SoundDelegate* sound = SoundDelegate::Instance()) sound->GamePlayNormalSound(true);
  CameraStep(3, 2.5);
}

void StartingCutScene::OnCarReach() {
  Show(BlurScreen, true);
  PlayClip("EnteringCar");
  StartRoutine(OnDelayedReach());
}

engine::Routine StartingCutScene::OnDelayedReach() {
  co_await engine::WaitSeconds{2.0};
  Show(CutsceneCanvas, false);
  Show(GameControls, true);
  Show(MapCameraOfMode(), true);
  // Must stay last: deactivation also ends a skip still waiting.
  Object().SetActive(false);
}

void StartingCutScene::SkipCutScene() { StartRoutine(DelayedSkipCutScene()); }

engine::Routine StartingCutScene::DelayedSkipCutScene() {
  // The scene keeps running during this second. If the driver's arrival finishes first, its
  // deactivation ends this routine.
  co_await engine::WaitSeconds{1.0};
  Show(BlurScreen, true);
  Show(GameControls, true);
  Show(MapCameraOfMode(), true);
  Show(CutsceneCanvas, false);
  Object().SetActive(false);
}

void StartingCutScene::TypeText(engine::ui::Label* textComponent, const std::string& endVal, const std::string&) {
  TypeSubtitle(RT(), textComponent, endVal, kTypeName);
}

// Lists each object and component reference of the class; the voice clips are shared pointers and
// are not visited.
void StartingCutScene::VisitRefs(engine::RefVisitor& v) {
  for (engine::ObjectRef* r : {&Driver, &Male2, &Female1, &CellPhoneUI, &CellPhoneModel, &BlurScreen, &CameraCutScene,
                               &GameControls, &CutsceneCanvas, &MapCamera, &offroadmapcamera})
    v.Visit(*r);
  v.Visit(CameraPositions);
  v.Visit(DriverAnimator);
  v.Visit(DriverText);
  v.Visit(FemaleText);
}

}  // namespace taxi
