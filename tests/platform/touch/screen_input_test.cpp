// Fingers, the pointer and keys on the screen: held driving controls (several at once) and taps on buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/driving/on_screen_controls.h"
#include "platform/runtime.h"
#include "platform/touch/screen_input.h"
#include "platform/ui/ui.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::touch::ScreenInput;
using engine::ui::Vec2;
using Control = engine::OnScreenDrivingControls::Control;
using Phase = ScreenInput::Phase;

constexpr int kWidth = 1920, kHeight = 1080;

// The HUD's shape: a layer of driving controls (left, right, brake, throttle) and a menu layer with a Play button.
// Window points (origin top left) inside each piece are given beside it.
class ScreenInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SceneObject& drive = rt.CreateObject("DriveCanvas");
    drive.AddComponent<engine::ui::ScreenLayer>(0, Vec2{1920, 1080});
    controls = &drive.AddComponent<engine::OnScreenDrivingControls>();
    Box(drive, "Left", {100, 100}, {200, 200});       // x 100..300, y 780..980
    Box(drive, "Right", {400, 100}, {200, 200});      // x 400..600
    Box(drive, "Brake", {1300, 100}, {200, 200});     // x 1300..1500
    Box(drive, "Throttle", {1600, 100}, {200, 300});  // x 1600..1800, y 680..980
    SceneObject& menu = rt.CreateObject("Menu");
    menu.AddComponent<engine::ui::ScreenLayer>(1, Vec2{1920, 1080});
    Box(menu, "Play", {800, 500}, {300, 100})  // x 800..1100, y 480..580
        .AddClickListener([this] { ++clicks; });
  }

  engine::ui::Button& Box(SceneObject& parent, const std::string& name, Vec2 corner, Vec2 size) {
    SceneObject& o = rt.CreateObject(name, &parent);
    o.AddComponent<engine::ui::UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, corner, size);
    o.AddComponent<engine::ui::Image>("", Color{0.2f, 0.2f, 0.2f, 1});
    return o.AddComponent<engine::ui::Button>();
  }

  void Apply() { input.Apply(rt, kWidth, kHeight); }

  std::vector<Control> Held() const {
    std::vector<Control> held;
    for (Control c : {Control::Throttle, Control::Brake, Control::Left, Control::Right})
      if (controls->Held(c)) held.push_back(c);
    return held;
  }

  engine::Runtime rt;
  engine::OnScreenDrivingControls* controls = nullptr;
  ScreenInput input;
  int clicks = 0;
};

TEST_F(ScreenInputTest, TwoFingersSteerAndAccelerateTogetherAndLetGoOneByOne) {
  input.Pointer(1, Phase::Down, 200, 880);   // left
  input.Pointer(2, Phase::Down, 1700, 800);  // throttle
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Throttle, Control::Left}));
  EXPECT_EQ(rt.Input().touchesBegan, 2);
  EXPECT_EQ(input.Fingers(), 2u);

  input.Pointer(1, Phase::Up, 200, 880);
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Throttle}));
  input.Pointer(2, Phase::Cancel, 1700, 800);
  Apply();
  EXPECT_TRUE(Held().empty());
  EXPECT_EQ(clicks, 0);
}

TEST_F(ScreenInputTest, AFingerSlidingOntoAnotherControlMovesItsHoldAndKeepsItOffThemAll) {
  input.Pointer(7, Phase::Down, 200, 880);
  Apply();
  input.Pointer(7, Phase::Move, 500, 880);  // onto right
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Right}));
  input.Pointer(7, Phase::Move, 1000, 300);  // off every control
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Right}));
  // Within one frame: down on brake, slid onto throttle, and the other finger's events interleaved.
  input.Pointer(8, Phase::Down, 1400, 880);
  input.Pointer(7, Phase::Up, 1000, 300);
  input.Pointer(8, Phase::Move, 1700, 700);
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Throttle}));
}

TEST_F(ScreenInputTest, ATapClicksTheButtonItWentDownAndCameUpOn) {
  struct Case {
    const char* what;
    std::vector<std::pair<Phase, Vec2>> events;
    int clicks;
  };
  const Case cases[] = {
      {"down and up on it", {{Phase::Down, {900, 530}}, {Phase::Up, {1050, 560}}}, 1},
      {"moved within it", {{Phase::Down, {900, 530}}, {Phase::Move, {1000, 500}}, {Phase::Up, {1000, 500}}}, 1},
      {"up outside it", {{Phase::Down, {900, 530}}, {Phase::Up, {900, 700}}}, 0},
      {"cancelled", {{Phase::Down, {900, 530}}, {Phase::Cancel, {900, 530}}}, 0},
      {"down on a driving control, up on it", {{Phase::Down, {1700, 800}}, {Phase::Up, {900, 530}}}, 0},
      {"down on nothing, up on it", {{Phase::Down, {50, 50}}, {Phase::Up, {900, 530}}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    for (const auto& [phase, at] : c.events) input.Pointer(3, phase, at.x, at.y);
    Apply();
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_TRUE(Held().empty());
    EXPECT_EQ(input.Fingers(), 0u);
  }
}

TEST_F(ScreenInputTest, KeysAndFingersHoldTogetherAndOthersWritingTheControlsAreLeftAlone) {
  input.Key(Control::Throttle, true);
  input.Pointer(1, Phase::Down, 1700, 800);
  Apply();
  input.Pointer(1, Phase::Up, 1700, 800);
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Throttle}));  // the key still holds it
  input.Key(Control::Throttle, false);
  Apply();
  EXPECT_TRUE(Held().empty());

  // A script's `control` (or an autopilot) holds the brake; frames without a change here do not undo it.
  controls->SetHeld(Control::Brake, true);
  Apply();
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Brake}));
}

TEST_F(ScreenInputTest, ReleaseAllLetsEveryFingerAndKeyGoWithoutClicking) {
  input.Key(Control::Left, true);
  input.Pointer(1, Phase::Down, 1700, 800);
  input.Pointer(2, Phase::Down, 900, 530);
  Apply();
  input.Pointer(2, Phase::Up, 900, 530);  // queued, then dropped with everything else
  input.ReleaseAll();
  Apply();
  EXPECT_TRUE(Held().empty());
  EXPECT_EQ(input.Fingers(), 0u);
  EXPECT_EQ(clicks, 0);
}

TEST_F(ScreenInputTest, HiddenControlsTakeNothingAndNewControlsAreHeldAnew) {
  controls->Object().SetActive(false);
  input.Pointer(1, Phase::Down, 1700, 800);
  Apply();
  EXPECT_FALSE(controls->Held(Control::Throttle));

  // A finger that went down while they were hidden holds nothing once they are back; a new one does.
  controls->Object().SetActive(true);
  input.Pointer(1, Phase::Move, 1700, 800);
  Apply();
  input.Pointer(2, Phase::Down, 1400, 880);
  Apply();
  EXPECT_EQ(Held(), (std::vector<Control>{Control::Brake}));
}

}  // namespace
