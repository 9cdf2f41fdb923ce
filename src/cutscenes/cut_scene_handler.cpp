/*
 * Runs a short phone-call scene and then gives the player control of the taxi. OnFirstFrame starts
 * a routine that stages the call and speaks two lines, after which MoveDriver sets the driver
 * walking; the event at the end of his path calls StartGame. SkipCutScene cuts this short through
 * DelayedSkipCutScene, either at once or after the reward callback. Both endings release the
 * taxi's physics body and deactivate the scene's object.
 */
#include "cutscenes/cut_scene_handler.h"

#include "cutscenes/call_dialogue.h"
#include "platform/media/waypoint_path_mover.h"
#include "platform/physics/physics_body.h"
#include "platform/tweens.h"
#include "presentation/camera_switch.h"
#include "presentation/gpui_controller.h"
#include "state/quantora_calls.h"
#include "state/sound_delegate.h"

namespace taxi {
namespace {

void Show(const engine::ObjectRef& object, bool visible) {
  if (engine::SceneObject* o = object.Get()) o->SetActive(visible);
}

// Null if the HUD, its vehicle source or the taxi itself is absent, so test the result before
// dereferencing it.
engine::SceneObject* CurrentTaxi() {
  GPUIController* hud = GPUIController::instance();
  PlayerVehicleSource* manager = hud ? hud->vmc() : nullptr;
  return manager ? manager->CurrentTaxi() : nullptr;
}

}  // namespace

// Buttons, path events and CallLater reach these methods through the names given here, so a name
// changed here must also change where it is bound, such as "StartGame" on the driver's path.
void CutSceneHandler::DescribeOperations(engine::Operations<CutSceneHandler>& ops) {
  ops.Add("CameraChaging", &CutSceneHandler::CameraChaging)
      .Add("MoveDriver", &CutSceneHandler::MoveDriver)
      .Add("PLayWalkAnimation", &CutSceneHandler::PLayWalkAnimation)
      .Add("StartGame", &CutSceneHandler::StartGame)
      .Add("SkipCutScene", &CutSceneHandler::SkipCutScene)
      .Add("reward_Complete", &CutSceneHandler::reward_Complete);
}

void CutSceneHandler::OnFirstFrame() {
  SwitchCamera(DriveCamera, false);
  Show(CellPhoneUI, false);
  CameraChaging();
}

void CutSceneHandler::CameraChaging() {
  if (engine::media::Animation* animation = DriverAnimator.Get()) {
    animation->SetSpeed("CellPhone", 1.0);
    animation->Play("CellPhone");
  }
  Show(GameControls, false);
  StartRoutine(CallpickingScenario());
}

// With clips of 3 s and 4 s the waits are 1 + 2.5 + 4 + 5 + 3 = 15.5 s, and the walk starts 2 s
// later, at 17.5 s. A missing clip shortens its line to 1 s.
engine::Routine CutSceneHandler::CallpickingScenario() {
  Show(GameControls, false);
  co_await engine::WaitSeconds{1.0};

  Show(CutsceneCanvas, true);
  AnswerCall(CellPhoneModel, DriverAnimator.Get());
  co_await engine::WaitSeconds{2.5};

  co_await engine::WaitSeconds{SpeakLine(*this, FemaleVoice, FemaleText.Get(), kFemaleLine, kTypeName)};
  co_await engine::WaitSeconds{SpeakLine(*this, DriverVoice, DriverText.Get(), kDriverLine, kTypeName)};

  co_await engine::WaitSeconds{3.0};

  if (SoundDelegate* sound = SoundDelegate::Instance()) sound->GamePlayNormalSound(true);
  CallLater("MoveDriver", 2.0);
}

void CutSceneHandler::MoveDriver() {
  engine::SceneObject* driver = Driver.Get();
  if (!driver) return;
  if (auto* mover = driver->GetComponent<engine::media::WaypointPathMover>()) mover->Start();
  if (auto* animation = driver->GetComponent<engine::media::Animation>()) animation->Play("Walk");
}

void CutSceneHandler::PLayWalkAnimation() { MoveDriver(); }

// Undoes the kinematic hold set when the taxi was announced. A kinematic body ignores forces, so
// physics could not drive the taxi without this.
void CutSceneHandler::ReleaseTaxi() {
  if (engine::SceneObject* taxi = CurrentTaxi())
    if (auto* body = taxi->GetComponent<engine::PhysicsBody>()) body->SetKinematic(false);
}

void CutSceneHandler::StartGame() {
  // Restarting the taxi lets its components take up the level afresh now that it is the player's.
  engine::SceneObject* taxi = CurrentTaxi();
  if (taxi) taxi->SetActive(false);
  Show(MapCamera, true);
  if (taxi) taxi->SetActive(true);
  if (engine::graphics::MiniMap* map = minimapTarget.Get()) map->SetTarget(taxi);
  Show(StartCAm1, false);
  Show(CarCAm4, true);
  Show(CutsceneCanvas, false);
  Show(GameControls, true);
  // This call still finishes after the object goes inactive, so the camera and the taxi are handed
  // over below.
  Object().SetActive(false);
  SwitchCamera(DriveCamera, true);
  ReleaseTaxi();
}

void CutSceneHandler::SkipCutScene() {
  if (engine::media::AudioSource* click = buttonSound.Get()) click->Play();
  if (!quantora_calls::AdsOn()) {
    StartRoutine(DelayedSkipCutScene());
    return;
  }
  if (!quantora_calls::ControllerExists()) return;
  // The package may call back outside any frame walk of ours; the reward goes through the dispatcher like any
  // other game callback, and not at all once this scene is gone.
  engine::Ref<CutSceneHandler> self(this);
  quantora_calls::showRVInter(quantora::Placeholders::Revive, [self] {
    CutSceneHandler* scene = self.Get();
    if (!scene) return;
    scene->RT().Dispatch(*scene, "reward_Complete", [scene] { scene->reward_Complete(); });
  });
  // Logged when the advertisement is requested, whether or not the reward follows.
  quantora_calls::logEvent("Skip_Cutscene_btn_pressed");
}

void CutSceneHandler::reward_Complete() { StartRoutine(DelayedSkipCutScene()); }

// Unlike StartGame it leaves the taxi active throughout instead of restarting it. The object is
// deactivated last because that ends the scene's routines, this one included.
engine::Routine CutSceneHandler::DelayedSkipCutScene() {
  co_await engine::WaitSeconds{0.1};
  Show(MapCamera, true);
  Show(BlurScreen, true);
  Show(GameControls, true);
  ReleaseTaxi();
  Show(CutsceneCanvas, false);
  SwitchCamera(Drive_Cam, true);
  if (engine::graphics::MiniMap* map = minimapTarget.Get()) map->SetTarget(CurrentTaxi());
  Object().SetActive(false);
}

void CutSceneHandler::TypeText(engine::ui::Label* textComponent, const std::string& endVal, const std::string&) {
  TypeSubtitle(RT(), textComponent, endVal, kTypeName);
}

// The voice clips are shared pointers, not scene references, so they are absent here.
void CutSceneHandler::VisitRefs(engine::RefVisitor& v) {
  for (engine::ObjectRef* r : {&Drive_Cam, &CarCAm1, &CarCAm4, &StartCAm1, &Driver, &Man, &Female, &CellPhoneUI,
                               &CellPhoneModel, &BlurScreen, &GameControls, &CutsceneCanvas, &MapCamera, &DriveCamera})
    v.Visit(*r);
  v.Visit(DriverText);
  v.Visit(FemaleText);
  v.Visit(DriverAnimator);
  v.Visit(buttonSound);
  v.Visit(minimapTarget);
}

}  // namespace taxi
