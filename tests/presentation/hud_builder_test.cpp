/*
 * Builds the driving HUD in a test runtime and checks the result: button bindings and captions,
 * which buttons can be pressed, the references the HUD holds, the audio groups and the map camera
 * shown for a mode. Most tests call Start() first and then read the scene through Hud() and
 * parts_, so a setting the build depends on, such as CurrentMode, is stored before Start(). The
 * last test does without the fixture and calls BuildHud on a runtime of its own whose content
 * folder is empty.
 */
#include "presentation/hud_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/driving/chase_camera.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/mini_map.h"
#include "platform/media/audio_listener.h"
#include "platform/media/audio_source.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "presentation/ambience_beds.h"
#include "presentation/coinsanim.h"
#include "presentation/day_night_manager.h"
#include "presentation/hud_fixture.h"
#include "presentation/map_camera_controller.h"
#include "presentation/sound_controller.h"
#include "presentation/star_enabler.h"

namespace taxitest {
namespace {

// Both helpers take a path below the HUD's own object and turn a missing object into a plain
// value, so a renamed object fails an expectation instead of ending the run.
class HudBuilder : public HudScene {
 protected:
  // An object that is found must have a child named "Label" carrying a ui::Label; only the absence
  // of the object itself gives "(none)".
  std::string Caption(const char* path) {
    engine::SceneObject* o = Hud()->Object().FindChild(path);
    return o ? o->FindChild("Label")->GetComponent<engine::ui::Label>()->Text() : "(none)";
  }
  const engine::ui::Button* ButtonAt(const char* path) {
    engine::SceneObject* o = Hud()->Object().FindChild(path);
    return o ? o->GetComponent<engine::ui::Button>() : nullptr;
  }
};

// Bindings are compared as "Class.Method" strings, the same strings FindPressable takes elsewhere
// in these tests, so renaming an operation means changing both.
TEST_F(HudBuilder, EveryButtonIsBoundToItsHudOperationUnderAStableName) {
  Start();
  struct Bound {
    const char* path;
    const char* operation;
  };
  // RestartLevel and GotoMainMenu each appear under several dialogs, so the path and not the
  // operation identifies the button.
  for (const Bound& b : {Bound{"DriveCanvas/CameraButton", "GPUIController.ChangeCamera"},
                         Bound{"DriveCanvas/PauseButton", "GPUIController.ShowPauseDialog"},
                         Bound{"PauseDialog/ResumeButton", "GPUIController.ResumeGame"},
                         Bound{"PauseDialog/RestartButton", "GPUIController.RestartLevel"},
                         Bound{"PauseDialog/MenuButton", "GPUIController.GotoMainMenu"},
                         Bound{"LevelCompleteDialog/NextButton", "GPUIController.NextLevel"},
                         Bound{"LevelCompleteDialog/DoubleButton", "GPUIController.DoubleRewardButton"},
                         Bound{"LevelCompleteDialog/RestartButton", "GPUIController.RestartLevel"},
                         Bound{"LevelCompleteDialog/MenuButton", "GPUIController.GotoMainMenu"},
                         Bound{"LevelFailDialog/RestartButton", "GPUIController.RestartLevel"},
                         Bound{"LevelFailDialog/MenuButton", "GPUIController.GotoMainMenu"}}) {
    const engine::ui::Button* button = ButtonAt(b.path);
    // The assertion stops the test at the first missing button because the next line dereferences
    // it; the streamed path tells which entry it was.
    ASSERT_NE(button, nullptr) << b.path;
    EXPECT_TRUE(button->HasBinding(b.operation)) << b.path;
  }
  EXPECT_EQ(Caption("DriveCanvas/Throttle"), "W / Up");
  EXPECT_EQ(Caption("DriveCanvas/Brake"), "S / Down");
  EXPECT_EQ(Caption("DriveCanvas/Left"), "A / Left");
  EXPECT_EQ(Caption("DriveCanvas/Right"), "D / Right");
  EXPECT_EQ(Caption("DriveCanvas/ResetButton"), "R");
  EXPECT_EQ(Caption("DriveCanvas/CameraButton"), "C");
}

// A desktop player on the keys hides the pedals and arrows once; every later level opens with them hidden, the keys
// (and a script's controls) still drive, and the same button brings them back.
TEST_F(HudBuilder, TheControlsSwitchHidesOnlyThePedalsAndArrowsKeepsTheChoiceAndTheKeysStillDrive) {
  Start();
  // Looked up afresh on each call, since the second Start() below sets up a new level and a
  // pointer kept from the first could be stale.
  auto drive = [&] { return Hud()->Object().FindChild("DriveCanvas"); };
  drive()->SetActive(true);
  taxi::AddDrivingControls(parts_);
  const char* kPictures[] = {"Throttle", "Brake", "Left", "Right"};
  const char* kKept[] = {"ResetButton", "CameraButton", "PauseButton", "ControlsButton"};
  // False means either that no pressable button carries the operation or that the click was
  // refused, so one ASSERT_TRUE covers both.
  auto toggle = [&] {
    engine::ui::Button* b = engine::ui::FindPressable(rt_, "DrivingControlsToggle.Toggle", std::nullopt);
    return b && b->Click();
  };
  ASSERT_TRUE(toggle());
  // The fallback is the opposite of the expected value, so a key that was never written fails too;
  // the check after the second toggle uses 1 against 0 for the same reason.
  EXPECT_EQ(rt_.Settings().GetInt("HideDrivingControls", 0), 1);
  for (const char* name : kPictures) EXPECT_FALSE(drive()->FindChild(name)->ActiveSelf()) << name;
  for (const char* name : kKept) EXPECT_TRUE(drive()->FindChild(name)->ActiveSelf()) << name;
  auto* controls = drive()->GetComponent<engine::OnScreenDrivingControls>();
  EXPECT_TRUE(controls->SetHeld(engine::OnScreenDrivingControls::Control::Throttle, true)) << "the keys still drive";
  // Released again so the held throttle does not outlast this check.
  controls->SetHeld(engine::OnScreenDrivingControls::Control::Throttle, false);

  Start();  // the next level
  drive()->SetActive(true);
  for (const char* name : kPictures) EXPECT_FALSE(drive()->FindChild(name)->ActiveSelf()) << "kept: " << name;
  ASSERT_TRUE(toggle());
  EXPECT_EQ(rt_.Settings().GetInt("HideDrivingControls", 1), 0);
  for (const char* name : kPictures) EXPECT_TRUE(drive()->FindChild(name)->ActiveSelf()) << name;
}

TEST_F(HudBuilder, OnlyTheOpenDialogsButtonsCanBePressed) {
  Start();
  // The button exists in the hierarchy from the start, as the binding test shows; FindPressable
  // passes it over because its dialog is not open.
  EXPECT_EQ(engine::ui::FindPressable(rt_, "GPUIController.NextLevel", std::nullopt), nullptr)
      << "the complete dialog starts hidden";
  Hud()->ShowCompleteDialog();
  engine::ui::Button* next = engine::ui::FindPressable(rt_, "GPUIController.NextLevel", std::nullopt);
  ASSERT_NE(next, nullptr);
  engine::ui::Button* restart = engine::ui::FindPressable(rt_, "GPUIController.RestartLevel", std::nullopt);
  ASSERT_NE(restart, nullptr);
  // Three dialogs bind RestartLevel. Sharing a parent with NextButton proves that the one found
  // belongs to the complete dialog and not to the hidden pause or fail dialog.
  EXPECT_EQ(restart->Object().Parent(), next->Object().Parent());
}

TEST_F(HudBuilder, HudReferencesPointIntoTheBuiltHierarchy) {
  Start();
  taxi::GPUIController* hud = Hud();
  // The label has to be the first child of coinBar, and the map view the first child of MiniMap
  // below; putting another child in front of either breaks these lookups.
  engine::SceneObject* label = hud->coinBar->Child(0);
  ASSERT_NE(label, nullptr);
  EXPECT_NE(label->GetComponent<engine::ui::Label>(), nullptr);
  EXPECT_NE(hud->MiniMap->Child(0)->GetComponent<engine::graphics::MiniMap>(), nullptr);
  EXPECT_NE(hud->DriveCamera->GetComponent<engine::ChaseCamera>(), nullptr);
  EXPECT_NE(hud->DriveCamera->GetComponentInChildren<engine::graphics::Camera>(true), nullptr);
  EXPECT_FALSE(hud->levelCompleteDialog->ActiveSelf());
  // The dialog is inactive here, so the lookup passes true to reach components on inactive
  // objects.
  auto* stars = hud->levelCompleteDialog->GetComponentInChildren<taxi::StarEnabler>(true);
  ASSERT_NE(stars, nullptr);
  for (const engine::ObjectRef* star : {&stars->Star1, &stars->Star2, &stars->Star3}) {
    // Checked before the dereference on the next line. The stars must start unlit because the
    // dialog lights them one after another.
    ASSERT_TRUE(*star);
    EXPECT_FALSE((*star)->ActiveSelf());
  }
  auto* counter = hud->levelCompleteDialog->GetComponentInChildren<taxi::coinsanim>(true);
  ASSERT_NE(counter, nullptr);
  EXPECT_NE(counter->Object().GetComponent<engine::ui::Label>(), nullptr);
  EXPECT_EQ(hud->buttonSound.Get(), taxi::SoundController::instance()->buttonClick.Get());
  // The reference holds a general component, so the cast checks its type as well; an empty
  // reference and a component of another type both give nullptr.
  EXPECT_NE(dynamic_cast<taxi::DayNightManager*>(hud->dnmanager.GetComponent()), nullptr);
  EXPECT_FALSE(hud->CutsceneParent->ActiveSelf());
  EXPECT_FALSE(hud->FreeMode->ActiveSelf());
}

// Only the group of each source is checked here, not the drop in volume itself: music, spoken
// lines and effects must be in separate groups to be mixed apart.
TEST_F(HudBuilder, MusicDucksUnderTheBoardingLinesAndTheDrivingCameraListens) {
  Start();
  using Group = engine::media::AudioSource::Group;
  taxi::SoundController* sound = taxi::SoundController::instance();
  ASSERT_NE(sound, nullptr);
  // The list holds addresses of the controller's reference fields, so the loop reads the fields
  // themselves and the name streamed on failure tells which source is in the wrong group.
  for (auto* music : {&sound->gamePlaySound_Normal, &sound->gamePlaySound_PoliceChase,
                      &sound->gamePlaySound_CriminalChase, &sound->levelCompleteSound, &sound->levelFailSound})
    EXPECT_EQ((*music)->GetGroup(), Group::Music) << (*music)->Object().Name();
  for (auto* line : {&sound->goGoGo, &sound->catchCar, &sound->inHurry, &sound->keepQuite})
    EXPECT_EQ((*line)->GetGroup(), Group::Voice) << (*line)->Object().Name();
  for (auto* cue : {&sound->buttonClick, &sound->warningSound, &sound->CoinSound, &sound->CoinAddUpSound})
    EXPECT_EQ((*cue)->GetGroup(), Group::Effects) << (*cue)->Object().Name();
  EXPECT_NE(Hud()->DriveCamera->GetComponentInChildren<engine::media::AudioListener>(true), nullptr);
  ASSERT_NE(parts_.ambience, nullptr);
  // The ambience must follow the very day and night manager the HUD was built with, hence the
  // comparison of pointers.
  EXPECT_EQ(parts_.ambience->Days.Get(), parts_.dayNight);
  for (auto* bed : {&parts_.ambience->Traffic, &parts_.ambience->Birds, &parts_.ambience->Crickets,
                    &parts_.ambience->Wind, &parts_.ambience->ParkingLot}) {
    // Each bed needs both a source and a loaded clip; a source alone is what remains when a sound
    // file is missing, as the last test shows.
    ASSERT_TRUE(*bed);
    EXPECT_TRUE((*bed)->Clip()) << (*bed)->Object().Name();
  }
}

// A true cityCamera expects mapCamera to be shown, false expects offroadMapCamera; the other one
// must then be off.
struct MapCase {
  int mode;
  bool cityCamera;
};

class HudBuilderMaps : public HudBuilder, public ::testing::WithParamInterface<MapCase> {};

// Checks both halves of the choice: exactly one camera object is active, and the minimap draws
// from that same camera rather than from the hidden one.
TEST_P(HudBuilderMaps, TheModesMapCameraIsTheOneShownAndDrivenByTheMinimap) {
  // Stored before Start(), because the camera is chosen for the mode in force when the HUD is
  // built.
  rt_.Settings().SetInt("CurrentMode", GetParam().mode);
  Start();
  EXPECT_EQ(parts_.mapCamera->ActiveSelf(), GetParam().cityCamera);
  EXPECT_EQ(parts_.offroadMapCamera->ActiveSelf(), !GetParam().cityCamera);
  engine::SceneObject* shown = GetParam().cityCamera ? parts_.mapCamera : parts_.offroadMapCamera;
  EXPECT_EQ(parts_.miniMapView->MapCamera(), shown->GetComponent<engine::graphics::Camera>());
}

INSTANTIATE_TEST_SUITE_P(Modes, HudBuilderMaps,
                         ::testing::Values(MapCase{0, true}, MapCase{1, true}, MapCase{3, false}),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                           // The suffix has to be unique within the suite and made of letters,
                           // digits or underscores; mode 3 gives "Mode3".
                           return "Mode" + std::to_string(info.param.mode);
                         });

// A missing sound file may cost the HUD its clip but not the source, the controller or the HUD
// itself.
TEST(HudBuilderContent, MissingSoundFilesAreLoggedAndTheHudStillBuilds) {
  const std::filesystem::path empty = std::filesystem::temp_directory_path() / "hud_builder_no_content";
  // An existing folder is no error, so the fixed name can be reused from one run to the next.
  // Nothing is put into it here.
  std::filesystem::create_directories(empty);
  // Declared before the runtime, which is given its address: locals are destroyed in reverse
  // order, so the recorder outlives everything that may still log.
  Recorder trace;
  engine::Runtime::Options options;
  options.contentDir = empty;
  options.trace = &trace;
  engine::Runtime rt(std::move(options));
  rt.Settings().SetInt("Reload", 1);
  taxi::HudParts parts = taxi::BuildHud(rt, nullptr, {});
  ASSERT_NE(parts.sound, nullptr);
  ASSERT_TRUE(parts.sound->gamePlaySound_Normal);
  // The source is there and only its clip is null, which lets callers play it without first asking
  // whether the file was found.
  EXPECT_EQ(parts.sound->gamePlaySound_Normal->Clip(), nullptr);
  EXPECT_TRUE(trace.Logged("music_normal"));
  // One frame runs with every clip missing, so that updating is covered as well as building.
  rt.Frame(kFrame);
  taxi::SoundController::instance()->PlayCoinSound();  // silent, not broken
  EXPECT_NE(taxi::GPUIController::instance(), nullptr);
}

}  // namespace
}  // namespace taxitest
