// The desktop's pieces that need no display or sound device: key mapping, pointer hits, command line.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/audio_mixer.h"
#include "platform/desktop/desktop_app.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/key_map.h"
#include "platform/desktop/pointer_hit_test.h"
#include "platform/desktop/sound_settings.h"
#include "platform/desktop/video_presenter.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/launch/game_actions.h"
#include "platform/media/audio_clip.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_rect.h"

namespace {

using engine::desktop::Action;

// ---- keys and buttons ----

struct KeyCase {
  SDL_Keycode key;
  // Empty for a key that must map to nothing. ActionForKey's result is compared with it directly,
  // so bound and unbound keys share one table and one check.
  std::optional<Action> action;
};

// Two keys may give the same action, as W and Up both give Throttle. F1 is listed as unbound
// although F2, F3, F4 and F11 around it are bound. A failing entry is named through
// SDL_GetKeyName, since the keycode alone would be hard to read.
TEST(KeyMap, EveryBoundKeyAndSomeUnbound) {
  const KeyCase cases[] = {
      {SDLK_w, Action::Throttle},       {SDLK_UP, Action::Throttle},     {SDLK_s, Action::Brake},
      {SDLK_DOWN, Action::Brake},       {SDLK_SPACE, Action::Handbrake}, {SDLK_a, Action::SteerLeft},
      {SDLK_r, Action::Reset},          {SDLK_LEFT, Action::SteerLeft},  {SDLK_d, Action::SteerRight},
      {SDLK_RIGHT, Action::SteerRight}, {SDLK_c, Action::CameraView},    {SDLK_ESCAPE, Action::Pause},
      {SDLK_F2, Action::Settings},      {SDLK_F3, Action::Diagnostics},  {SDLK_F11, Action::Fullscreen},
      {SDLK_F4, Action::AdInspector},   {SDLK_q, std::nullopt},          {SDLK_RETURN, std::nullopt},
      {SDLK_F1, std::nullopt},          {SDLK_LSHIFT, std::nullopt},     {SDLK_h, Action::Horn},
  };
  for (const KeyCase& c : cases) EXPECT_EQ(engine::desktop::ActionForKey(c.key), c.action) << SDL_GetKeyName(c.key);
}

TEST(KeyMap, OnlyDrivingAndTheHornAreHeldAndGamepadButtonsMap) {
  for (Action a :
       {Action::Throttle, Action::Brake, Action::Handbrake, Action::SteerLeft, Action::SteerRight, Action::Horn})
    EXPECT_TRUE(engine::desktop::IsHeld(a));
  // Camera, pause, reset and the like answer to a press and have no held state. An action that
  // moves between the two lists also changes what has to be let go when the window loses focus.
  for (Action a :
       {Action::CameraView, Action::Pause, Action::Diagnostics, Action::Settings, Action::Fullscreen, Action::Reset})
    EXPECT_FALSE(engine::desktop::IsHeld(a));
  EXPECT_EQ(engine::desktop::ActionForControllerButton(SDL_CONTROLLER_BUTTON_Y), Action::Reset);
  EXPECT_EQ(engine::desktop::ActionForControllerButton(SDL_CONTROLLER_BUTTON_START), Action::Pause);
  EXPECT_EQ(engine::desktop::ActionForControllerButton(SDL_CONTROLLER_BUTTON_A), Action::CameraView);
  EXPECT_EQ(engine::desktop::ActionForControllerButton(SDL_CONTROLLER_BUTTON_B), std::nullopt);
  EXPECT_EQ(engine::desktop::ActionForControllerButton(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), Action::Horn);
}

// ---- pointer hits ----

class PointerHit : public ::testing::Test {
 protected:
  // Builds the scene anew for each test, since gtest makes a fresh fixture every time. A test can
  // therefore leave a button or layer switched off without touching the next one.
  void SetUp() override {
    // A full-screen button on layer 0; on layer 5 a 200 x 100 button at the top centre.
    engine::SceneObject& back = rt_.CreateObject("Back");
    back.AddComponent<engine::ui::ScreenLayer>(0, engine::ui::Vec2{0, 0});
    engine::SceneObject& backButton = rt_.CreateObject("BackButton", &back);
    // The anchors (0,0) and (1,1) stretch the rectangle over the whole parent, and the size of
    // zero adds nothing to that.
    backButton.AddComponent<engine::ui::UiRect>(engine::ui::Vec2{0, 0}, engine::ui::Vec2{1, 1},
                                                engine::ui::Vec2{0.5f, 0.5f}, engine::ui::Vec2{},
                                                engine::ui::Vec2{0, 0});
    backButton_ = &backButton.AddComponent<engine::ui::Button>();
    engine::SceneObject& front = rt_.CreateObject("Front");
    frontLayer_ = &front.AddComponent<engine::ui::ScreenLayer>(5, engine::ui::Vec2{0, 0});
    engine::SceneObject& frontButton = rt_.CreateObject("FrontButton", &front);
    // Both anchors are the same point, the top centre (y is 1 at the top here), so the last
    // argument is the full size. The pivot at the top edge hangs the button below that point: in
    // an 800 x 600 window it covers x 300 to 500 and y 0 to 100 from the top.
    frontButton.AddComponent<engine::ui::UiRect>(engine::ui::Vec2{0.5f, 1}, engine::ui::Vec2{0.5f, 1},
                                                 engine::ui::Vec2{0.5f, 1}, engine::ui::Vec2{},
                                                 engine::ui::Vec2{200, 100});
    frontButton_ = &frontButton.AddComponent<engine::ui::Button>();
  }

  // Pointer coordinates count from the top left, while the rectangles' y grows upwards, so the hit
  // test has to flip y against the window's height of 600. The result is null where no button is
  // hit.
  engine::ui::Button* At(float x, float y) { return engine::desktop::PointerHitTest(rt_, x, y, 800, 600); }

  // Holds the scene's objects; the pointers below borrow from it and stay usable as long as it
  // lives.
  engine::Runtime rt_;
  engine::ui::Button* backButton_ = nullptr;
  engine::ui::Button* frontButton_ = nullptr;
  engine::ui::ScreenLayer* frontLayer_ = nullptr;
};

TEST_F(PointerHit, FrontmostLayerWinsWithTheOriginTopLeft) {
  // This point lies in both buttons, so layer 5 has to beat layer 0. Together with the next check
  // it also pins the flip of y: without it, y 50 and y 550 would swap their answers.
  EXPECT_EQ(At(400, 50), frontButton_);  // near the top: the front button
  EXPECT_EQ(At(400, 550), backButton_);  // near the bottom: only the back one
  EXPECT_EQ(At(10, 10), backButton_);    // top left, outside the front button
  EXPECT_EQ(At(900, 50), nullptr);       // outside the window
}

// Each way of taking the front button out is tried alone and undone before the next, so a failure
// points at one cause. The press must fall through to the button behind rather than be swallowed.
TEST_F(PointerHit, HiddenLayersAndUnpressableButtonsAreSkipped) {
  frontButton_->SetInteractable(false);
  EXPECT_EQ(At(400, 50), backButton_);
  frontButton_->SetInteractable(true);
  frontLayer_->SetVisible(false);
  EXPECT_EQ(At(400, 50), backButton_);
  frontLayer_->SetVisible(true);
  frontButton_->Object().SetActive(false);
  EXPECT_EQ(At(400, 50), backButton_);
}

// ---- driving keys ----

struct HeldKeys {
  const char* name;
  // `keys` go in through SetKey and `buttons` through SetButton; the two sets of expected values
  // below show that they stay separate.
  std::vector<Action> keys, buttons;
  float throttle, brake, steering;           // the keys' source in the frame's input
  float padThrottle, padBrake, padSteering;  // the gamepad's
};

// What the keys and the pad's buttons hold reaches the frame's input every frame, each as its own source, with or
// without on-screen controls; the brake key brakes and reverses (a negative throttle), Space only brakes.
TEST(DrivingInput, PutsWhatIsHeldIntoEveryFramesInputAsKeysAndGamepad) {
  // Throttle and brake together add up to 1 - 1 = 0 and leave the brake itself at 0. In the last
  // row the key steers right (1) and the pad left (-1): each keeps its own field, where a shared
  // one would show 0.
  const HeldKeys cases[] = {
      {"Nothing", {}, {}, 0, 0, 0, 0, 0, 0},
      {"ThrottleAndLeft", {Action::Throttle, Action::SteerLeft}, {}, 1, 0, -1, 0, 0, 0},
      {"BrakeReverses", {Action::Brake}, {}, -1, 0, 0, 0, 0, 0},
      {"SpaceOnlyBrakes", {Action::Handbrake}, {}, 0, 1, 0, 0, 0, 0},
      {"ThrottleAndBrakeCancel", {Action::Throttle, Action::Brake}, {}, 0, 0, 0, 0, 0, 0},
      {"PadButtonsApart", {Action::SteerRight}, {Action::SteerLeft}, 0, 0, 1, 0, 0, -1},
  };
  for (const HeldKeys& c : cases) {
    // A new runtime and input for each case, so nothing held in one row carries over to the next.
    engine::Runtime rt;
    engine::desktop::DrivingInput input;
    for (Action a : c.keys) input.SetKey(a, true);
    for (Action a : c.buttons) input.SetButton(a, true);
    // The keys are set once, before this loop, so the second frame passes only if Apply leaves the
    // held state in place.
    for (int frame = 0; frame < 2; ++frame) {  // the input is cleared at every frame start and filled again
      rt.Input() = {};
      input.Apply(rt);
      EXPECT_EQ(rt.Input().throttle, c.throttle) << c.name;
      EXPECT_EQ(rt.Input().brake, c.brake) << c.name;
      EXPECT_EQ(rt.Input().steering, c.steering) << c.name;
      EXPECT_EQ(rt.Input().gamepadThrottle, c.padThrottle) << c.name;
      EXPECT_EQ(rt.Input().gamepadBrake, c.padBrake) << c.name;
      EXPECT_EQ(rt.Input().gamepadSteering, c.padSteering) << c.name;
    }
  }
}

TEST(DrivingInput, AnalogPadAndResetPressAndLettingAllGo) {
  engine::Runtime rt;
  engine::desktop::DrivingInput input;
  // Right trigger, left trigger, steering: the gamepad's throttle becomes 0.6 - 0.2 = 0.4.
  input.SetAnalog(0.6f, 0.2f, -0.5f);
  // The argument says that the press came from the gamepad, which is handed on as resetFromGamepad
  // beside the reset itself.
  input.PressReset(true);
  input.Apply(rt);
  EXPECT_FLOAT_EQ(rt.Input().gamepadThrottle, 0.4f) << "the left trigger brakes and reverses against the right";
  EXPECT_FLOAT_EQ(rt.Input().gamepadSteering, -0.5f);
  EXPECT_TRUE(rt.Input().resetVehicle);
  EXPECT_TRUE(rt.Input().resetFromGamepad);
  // Cleared by hand as at a frame's start, so a reset seen after this could come only from the
  // second Apply.
  rt.Input() = {};
  input.Apply(rt);
  EXPECT_FALSE(rt.Input().resetVehicle) << "a press is handed over once";
  input.SetKey(Action::Throttle, true);
  // The triggers set above are still in force here, so the two zeros below show that ReleaseAll
  // drops the analog values as well as the keys.
  input.ReleaseAll();
  rt.Input() = {};
  input.Apply(rt);
  EXPECT_EQ(rt.Input().throttle, 0.0f);
  EXPECT_EQ(rt.Input().gamepadThrottle, 0.0f);
}

TEST(DrivingInput, TheHornIsHeldByTheKeyOrTheShoulderAndLetGoWithFocus) {
  engine::Runtime rt;
  engine::desktop::DrivingInput input;
  input.SetKey(Action::Horn, true);
  input.Apply(rt);
  EXPECT_TRUE(rt.Input().horn);
  input.SetButton(Action::Horn, true);
  input.SetKey(Action::Horn, false);
  // Without this the value left by the first Apply would pass the next check on its own. The key
  // is up by now, so only the shoulder button can set the horn again.
  rt.Input().horn = false;
  input.Apply(rt);
  EXPECT_TRUE(rt.Input().horn);  // the shoulder still holds it
  input.ReleaseAll();
  rt.Input().horn = false;
  input.Apply(rt);
  EXPECT_FALSE(rt.Input().horn);
}

// ---- pause and resume by the game's registered actions ----

// The game's actions as a recorder: which ran, in order, and whether each acts.
class PauseKeys : public ::testing::Test {
 protected:
  // Sets up both actions with fixed answers. The flags are captured by value because the actions
  // run after this method has returned; each records its name before answering, so calls that did
  // nothing are seen too.
  void Register(bool pauseActs, bool resumeActs) {
    engine::launch::GameActions actions;
    actions.pause = [this, pauseActs](engine::Runtime&) {
      calls_.push_back("pause");
      return pauseActs;
    };
    actions.resume = [this, resumeActs](engine::Runtime&) {
      calls_.push_back("resume");
      return resumeActs;
    };
    // The table test below registers once per row on the same runtime and relies on the newest
    // actions replacing the earlier ones.
    engine::launch::RegisterGameActions(rt_, std::move(actions));
  }
  engine::Runtime rt_;
  std::vector<std::string> calls_;
};

// Resume is tried first, and pause runs only if resume reports that it did nothing. In the first
// row both would act, so a pause after the resume would show up in the calls. The result is true
// when either of them acted.
TEST_F(PauseKeys, EscapeResumesAPausedGameElsePausesIt) {
  struct Case {
    bool pauseActs, resumeActs;
    bool pressed;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {true, true, true, {"resume"}},             // paused: resumed, no pause after it
      {true, false, true, {"resume", "pause"}},   // playing: paused
      {false, false, false, {"resume", "pause"}}  // nothing to pause or resume
  };
  for (const Case& c : cases) {
    // The recorder lives as long as the fixture, so each row has to start with an empty list.
    calls_.clear();
    Register(c.pauseActs, c.resumeActs);
    EXPECT_EQ(engine::desktop::PressPauseOrResume(rt_), c.pressed);
    EXPECT_EQ(calls_, c.calls);
  }
}

TEST_F(PauseKeys, FocusLossCallsOnlyThePause) {
  // Resume would act if it were called, so its absence from the calls shows that losing focus
  // cannot set a paused game going again.
  Register(false, true);
  EXPECT_FALSE(engine::desktop::PressPause(rt_)) << "the game said it had nothing to pause";
  EXPECT_EQ(calls_, std::vector<std::string>{"pause"});
}

TEST_F(PauseKeys, AThrowingActionIsLoggedAndCountsAsNotActing) {
  engine::launch::GameActions actions;
  // The return type is spelled out because a body that only throws would be deduced as void, which
  // does not fit an action that answers with a bool.
  actions.resume = [](engine::Runtime&) -> bool { throw std::runtime_error("resume broke"); };
  actions.pause = [this](engine::Runtime&) {
    calls_.push_back("pause");
    return true;
  };
  engine::launch::RegisterGameActions(rt_, std::move(actions));
  // The exception must not leave the call: it counts as "did nothing", so the pause follows and
  // its true becomes the result.
  EXPECT_TRUE(engine::desktop::PressPauseOrResume(rt_)) << "the pause still runs";
  EXPECT_EQ(calls_, std::vector<std::string>{"pause"});
}

TEST(PauseKeysWithoutActions, NothingIsCalledAndNothingBreaks) {
  engine::Runtime rt;
  EXPECT_FALSE(engine::desktop::PressPauseOrResume(rt));
  EXPECT_FALSE(engine::desktop::PressPause(rt));
  // Registered but empty: the same.
  engine::launch::RegisterGameActions(rt, {});
  EXPECT_FALSE(engine::desktop::PressPauseOrResume(rt));
  EXPECT_FALSE(engine::desktop::PressPause(rt));
  EXPECT_FALSE(engine::desktop::NextCameraView(rt));
}

// ---- stored volumes ----

TEST(Volumes, StoredValuesClampedWithDefaults) {
  // Kept in memory, so the test starts with no stored keys and the first load shows the defaults.
  auto settings = engine::StoredSettings::InMemory();
  engine::desktop::Volumes v = engine::desktop::LoadVolumes(*settings);
  EXPECT_EQ(v.master, 1.0f);
  EXPECT_EQ(v.music, 1.0f);
  EXPECT_EQ(v.effects, 1.0f);
  // One value of each kind: 0.3 is in range and stays, 2.0 is cut to 1, and NaN falls back to 1.
  // NaN compares false with everything, so a plain clamp could let it through to the mixer.
  settings->SetFloat("Volume_Master", 0.3f);
  settings->SetFloat("Volume_Music", 2.0f);
  settings->SetFloat("Volume_Effects", std::numeric_limits<float>::quiet_NaN());
  v = engine::desktop::LoadVolumes(*settings);
  EXPECT_FLOAT_EQ(v.master, 0.3f);
  EXPECT_FLOAT_EQ(v.music, 1.0f);
  EXPECT_FLOAT_EQ(v.effects, 1.0f);
  // Three different values, in the order master, music, effects, so that swapped fields or keys
  // would show: 0.7 must come back as effects and 0.2 as music.
  engine::desktop::StoreVolumes(*settings, {0.1f, 0.2f, 0.7f});
  EXPECT_FLOAT_EQ(settings->GetFloat("Volume_Effects"), 0.7f);
  EXPECT_FLOAT_EQ(engine::desktop::LoadVolumes(*settings).music, 0.2f);
}

// ---- command line and frame clock ----

TEST(DesktopCommandLine, OptionsAndDataFolderDefaults) {
  std::map<std::string, std::string> env{{"HOME", "/home/p"}};
  // Stands in for getenv, with null for a variable that is not set. It holds `env` by reference,
  // so the changes to the map further down reach the later parses.
  auto lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  auto cl = engine::desktop::ParseDesktopCommandLine(
      {"--scene", "GamePlay", "--seed", "7", "--size", "640x360", "--screenshot", "s.png", "--no-vsync"}, lookup);
  ASSERT_EQ(cl.error, "");
  EXPECT_EQ(cl.options.run.scene, "GamePlay");
  EXPECT_EQ(cl.options.run.seed, 7u);
  EXPECT_EQ(cl.options.width, 640);
  EXPECT_EQ(cl.options.height, 360);
  EXPECT_FALSE(cl.options.vsync);
  EXPECT_EQ(cl.options.screenshot, std::filesystem::path("s.png"));
  // With neither --data nor XDG_DATA_HOME given, the folder is built from HOME.
  EXPECT_EQ(cl.options.run.dataDir, std::filesystem::path("/home/p/.local/share/taxi"));

  env["XDG_DATA_HOME"] = "/xdg";
  EXPECT_EQ(engine::desktop::ParseDesktopCommandLine({}, lookup).options.run.dataDir,
            std::filesystem::path("/xdg/taxi"));
  env["XDG_DATA_HOME"] = "relative";  // not absolute: ignored
  EXPECT_EQ(engine::desktop::ParseDesktopCommandLine({}, lookup).options.run.dataDir,
            std::filesystem::path("/home/p/.local/share/taxi"));
  // HOME and the relative XDG_DATA_HOME are still set here, so this shows that the option beats
  // the environment.
  EXPECT_EQ(engine::desktop::ParseDesktopCommandLine({"--data", "/d"}, lookup).options.run.dataDir,
            std::filesystem::path("/d"));
  // With no variable to build a folder from, parsing fails, unless --data names one.
  env.clear();
  EXPECT_NE(engine::desktop::ParseDesktopCommandLine({}, lookup).error, "");
  EXPECT_EQ(engine::desktop::ParseDesktopCommandLine({"--data", "/d"}, lookup).error, "");
}

TEST(DesktopCommandLine, BadOptionsAreReported) {
  // Answers every name with an absolute path, so the data folder can be resolved and an error has
  // to come from the options themselves.
  auto lookup = [](const char*) -> const char* { return "/home/p"; };
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--fps", "30"}, {"--size", "640"}, {"--size", "10x10"}, {"--screenshot"}, {"--pref", "x"}, {"--bogus"}})
    EXPECT_NE(engine::desktop::ParseDesktopCommandLine(args, lookup).error, "") << args[0];
  // Asking for help is reported even when other options come before it.
  EXPECT_TRUE(engine::desktop::ParseDesktopCommandLine({"--scene", "X", "--help"}, lookup).help);
}

TEST(FrameClock, StallsAreClamped) {
  // An ordinary frame passes unchanged, a long stall is cut to the limit, and a negative step
  // becomes 0 so that game time cannot run backwards. NaN also becomes 0, as it would otherwise
  // spread through every sum that uses the step.
  EXPECT_DOUBLE_EQ(engine::desktop::ClampFrameSeconds(0.016), 0.016);
  EXPECT_DOUBLE_EQ(engine::desktop::ClampFrameSeconds(5.0), engine::desktop::kMaxFrameSeconds);
  EXPECT_DOUBLE_EQ(engine::desktop::ClampFrameSeconds(-1.0), 0.0);
  EXPECT_DOUBLE_EQ(engine::desktop::ClampFrameSeconds(std::nan("")), 0.0);
}

// The presenter shows each decoded frame from its own time on, and nothing once the video is over.
TEST(VideoPresenter, ShowsTheFrameOfEachMomentAndLetsGoAtTheEnd) {
  const char* dir = std::getenv("TAXI_CONTENT_DIR");
  // Stops the test here, because building a path from a null pointer below would be undefined
  // behaviour.
  ASSERT_NE(dir, nullptr);
  engine::desktop::DesktopVideoPresenter presenter;
  EXPECT_EQ(presenter.Picture(), nullptr);
  ASSERT_TRUE(presenter.Begin(std::filesystem::path(dir) / "video" / "Brisa.mp4", 3.0)) << presenter.Problem();
  EXPECT_TRUE(presenter.Playing());
  EXPECT_EQ(presenter.Picture(), nullptr) << "no frame before the first Show";
  presenter.Show(0.0);
  ASSERT_NE(presenter.Picture(), nullptr);
  EXPECT_EQ(presenter.Picture()->width, 640);
  const auto first = presenter.Revision();
  presenter.Show(0.0);
  EXPECT_EQ(presenter.Revision(), first) << "the same moment brings no new frame";
  presenter.Show(1.5);
  // The frames lie at discrete times, so the one on show for 1.5 s may carry a slightly different
  // time.
  EXPECT_NEAR(presenter.Picture()->seconds, 1.5, 0.05);
  EXPECT_GT(presenter.Revision(), first);
  presenter.Show(100);  // past the end: the last frame stays until the player ends the video
  EXPECT_NE(presenter.Picture(), nullptr);
  EXPECT_TRUE(presenter.Problem().empty()) << presenter.Problem();
  presenter.End();
  EXPECT_FALSE(presenter.Playing());
  EXPECT_EQ(presenter.Picture(), nullptr);

  // The same presenter is used again after End. A failed Begin leaves it not playing, with the
  // reason in Problem, which was still empty after the good run.
  EXPECT_FALSE(presenter.Begin(std::filesystem::path(dir) / "video" / "missing.mp4", 3.0));
  EXPECT_FALSE(presenter.Problem().empty());
  EXPECT_FALSE(presenter.Playing());
}

}  // namespace
