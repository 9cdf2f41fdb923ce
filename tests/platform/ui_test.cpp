/*
 * Checks how the engine's UI components lay out, clamp, copy and react, by building small scenes
 * in a Runtime and reading the results back. Rectangles are worked out from anchors, pivots,
 * parents and screen layers. Sliders and buttons are driven through setters, operations called by
 * name, and clicks. Button tests bind to receiver components that append a line to a shared log,
 * so the log's exact content proves which operations ran, with which argument and in which order.
 * Destroyed objects stay in memory until a frame has run, so several tests check both before and
 * after a call to Frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/assert.h"
#include "platform/runtime.h"
#include "platform/ui/ui.h"

namespace {

using engine::Color;
using engine::OpArg;
using engine::Runtime;
using engine::SceneObject;
using engine::ui::Button;
using engine::ui::FindPressable;
using engine::ui::Image;
using engine::ui::Rect;
using engine::ui::ScreenLayer;
using engine::ui::Slider;
using engine::ui::UiRect;
using engine::ui::Vec2;

// NaN compares false with everything, so a clamp made of plain < and > tests would let it through.
// The tests feed it to setters to see that a real number comes out.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Allows a thousandth of a unit per field, since positions come from float products such as 0.1 *
// 1000. The checks are EXPECTs, so one wrong field does not hide the others.
void ExpectRectNear(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f);
  EXPECT_NEAR(actual.y, expected.y, 1e-3f);
  EXPECT_NEAR(actual.width, expected.width, 1e-3f);
  EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

// Receives button clicks and logs them as "<label>:<operation>(<argument>)".
class Receiver : public engine::ComponentOf<Receiver> {
 public:
  // The part before the dot in texts such as "Receiver.Count", which Matches, HasBinding and
  // FindPressable compare against.
  static constexpr const char* kTypeName = "Receiver";
  // Bindings name operations by these strings, and the parameter type of each method decides which
  // argument kind a binding may carry. The five signatures cover no argument, bool, int, float and
  // string.
  static void DescribeOperations(engine::Operations<Receiver>& ops) {
    ops.Add("Ping", &Receiver::Ping)
        .Add("Toggle", &Receiver::Toggle)
        .Add("Count", &Receiver::Count)
        .Add("Ratio", &Receiver::Ratio)
        .Add("Name", &Receiver::Name)
        .Add("Vanish", &Receiver::Vanish)
        .Add("Fail", &Receiver::Fail);
  }

  // The log is borrowed and must outlive the component, so the tests declare the vector before the
  // Runtime and it is destroyed after it.
  Receiver(std::vector<std::string>* log, std::string label) : log(log), label(std::move(label)) {}

  void Ping() { Note("Ping()"); }
  void Toggle(bool on) { Note(std::string("Toggle(") + (on ? "true" : "false") + ")"); }
  void Count(int n) { Note("Count(" + std::to_string(n) + ")"); }
  // Uses the engine's own number formatting, so 0.5f is logged as "0.5" rather than the "0.500000"
  // that std::to_string would give.
  void Ratio(float f) { Note("Ratio(" + engine::OpArgText(f) + ")"); }
  void Name(const std::string& s) { Note("Name(" + s + ")"); }
  // Logs before throwing, so the log shows that the operation was reached even though it failed.
  void Fail() {
    Note("Fail()");
    throw std::runtime_error("out of order");
  }
  // Destroys the object this component sits on while one of its methods is still running. That
  // works because destruction is deferred to the end of the frame; until then the memory stays,
  // but bindings already treat the target as dead.
  void Vanish() {
    Note("Vanish()");
    RT().Destroy(Object());
  }

  // A pointer, so that a copied component writes to the same log as its template and one vector
  // shows the order across both.
  std::vector<std::string>* log;
  // Public because a copy starts with its template's label; the copy test renames it to tell the
  // two apart in the log.
  std::string label;

 private:
  void Note(const std::string& what) { log->push_back(label + ":" + what); }
};

// Another type with an operation of the same name, to check that the type is matched too.
class OtherReceiver : public engine::ComponentOf<OtherReceiver> {
 public:
  // Differs from Receiver while the operation name "Ping" is the same, so a search that ignored
  // the type would find the wrong button.
  static constexpr const char* kTypeName = "OtherReceiver";
  static void DescribeOperations(engine::Operations<OtherReceiver>& ops) { ops.Add("Ping", &OtherReceiver::Ping); }
  void Ping() { ++pings; }
  int pings = 0;
};

// Records programmer errors instead of aborting, for the scope of one test.
class AssertRecorder {
 public:
  // The handler captures this, so the recorder must stay in place while installed. It returns
  // instead of aborting, so the failing call carries on and its return value can be checked too.
  AssertRecorder() {
    previous_ = engine::SetAssertHandler([this](const std::string& m, const char*, int) { messages.push_back(m); });
  }
  // Puts the earlier handler back, so later tests do not call into a destroyed recorder.
  ~AssertRecorder() { engine::SetAssertHandler(previous_); }
  std::vector<std::string> messages;

 private:
  engine::AssertHandler previous_;
};

// ---------------------------------------------------------------------------------------------------------------
// UiRect

TEST(UiRectLayout, AnchorAndPivotCasesOnTheScreen) {
  // Per axis, the size is the anchor span plus the size field, and the low edge is the low anchor
  // plus the position minus pivot times the size field. In the last case the x anchors span 100 to
  // 900, so the width is 800 + 20 = 820 and the left edge is 100 - 0.25 * 20 = 95.
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect expected;
  };
  // Width and height differ, so a mix-up of the axes shows in the results.
  const Vec2 screen{1000, 500};
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {450, 225, 100, 50}},
      {"centred, offset", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 50}, {480, 205, 100, 50}},
      {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
      {"top-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {890, 440, 100, 50}},
      {"centre anchor, corner pivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50}, {500, 250, 100, 50}},
      {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {10, 10, 980, 480}},
      {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 420, 1000, 80}},
      {"left column, pivot right", {0, 0}, {0.25f, 1}, {1, 0.5f}, {5, 0}, {0, 0}, {5, 0, 250, 500}},
      {"stretched, shifted pivot", {0.1f, 0.2f}, {0.9f, 0.6f}, {0.25f, 0.75f}, {0, 10}, {20, 0}, {95, 110, 820, 200}},
  };
  Runtime rt;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each object is a root without a ScreenLayer, so its anchors refer to the screen itself and
    // the cases cannot influence each other.
    auto& rect = rt.CreateObject(c.name).AddComponent<UiRect>(c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
    ExpectRectNear(rect.ScreenRect(screen), c.expected);
    // With no layer above the rectangle, one layout unit is one pixel.
    EXPECT_FLOAT_EQ(rect.ScaleFactor(screen), 1.0f);
  }
}

// Builds panel, group, fill and icon as a chain, where the group has no rectangle of its own, and
// checks that the fill takes its anchors from the panel two levels up.
TEST(UiRectLayout, ParentRectsAreIncludedAndObjectsWithoutOneAreSkipped) {
  Runtime rt;
  auto& panel = rt.CreateObject("panel");
  panel.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{100, 100}, Vec2{400, 200});
  auto& group = rt.CreateObject("group", &panel);  // no UiRect: transparent to layout
  auto& fill = rt.CreateObject("fill", &group);
  auto& fillRect = fill.AddComponent<UiRect>(Vec2{0, 0}, Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{0, 0}, Vec2{-20, -20});
  auto& icon = rt.CreateObject("icon", &fill);
  auto& iconRect = icon.AddComponent<UiRect>(Vec2{1, 0}, Vec2{1, 0}, Vec2{1, 0}, Vec2{0, 0}, Vec2{30, 30});
  const Vec2 screen{1920, 1080};
  // The panel covers 100 to 500 by 100 to 300. Stretching over it with a size of -20 leaves 380 by
  // 180, and the centred pivot splits the loss into a margin of 10 on each side.
  ExpectRectNear(fillRect.ScreenRect(screen), {110, 110, 380, 180});
  // The icon hangs on the fill's bottom-right corner at (490, 110); its pivot is its own
  // bottom-right corner, so it starts 30 further left, at 460.
  ExpectRectNear(iconRect.ScreenRect(screen), {460, 110, 30, 30});
  // Changing the parent moves the children.
  panel.GetComponent<UiRect>()->SetAnchoredPosition({0, 0});
  // The panel moved by -100 on both axes and the icon, two rectangles below it, follows at the
  // next query: 460 becomes 360 and 110 becomes 10.
  ExpectRectNear(iconRect.ScreenRect(screen), {360, 10, 30, 30});
}

TEST(UiRectLayout, AScreenLayerFillsTheScreenAndScalesLayoutUnits) {
  Runtime rt;
  auto& canvas = rt.CreateObject("canvas");
  auto& layer = canvas.AddComponent<ScreenLayer>(5, Vec2{1000, 500});
  // Zero scales by the width alone: 2000 / 1000 gives the factor 2 below.
  layer.SetMatchWidthOrHeight(0);
  auto& canvasRect =
      canvas.AddComponent<UiRect>(Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f}, Vec2{0, 0}, Vec2{7, 7}, Vec2{1, 1});
  auto& button = rt.CreateObject("button", &canvas);
  auto& rect =
      button.AddComponent<UiRect>(Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.5f}, Vec2{50, 0}, Vec2{100, 50});
  const Vec2 screen{2000, 1000};
  EXPECT_FLOAT_EQ(layer.ScaleFactor(screen), 2.0f);
  ExpectRectNear(canvasRect.ScreenRect(screen), {0, 0, 2000, 1000});  // its own fields do not matter
  // Position and size are both scaled: the centre at (1000, 500) shifts by 50 * 2 to x = 1100, and
  // half of the 200 by 100 size is taken off, which gives (1000, 450).
  ExpectRectNear(rect.ScreenRect(screen), {1000, 450, 200, 100});
  EXPECT_FLOAT_EQ(rect.ScaleFactor(screen), 2.0f);

  // Matching width, height, or a blend.
  const Vec2 tall{1000, 1000};
  // This screen is 1 times the reference width but 2 times the reference height, so the three
  // match settings give three different factors.
  EXPECT_FLOAT_EQ(layer.ScaleFactor(tall), 1.0f);
  layer.SetMatchWidthOrHeight(1);
  EXPECT_FLOAT_EQ(layer.ScaleFactor(tall), 2.0f);
  layer.SetMatchWidthOrHeight(0.5f);
  // The blend is geometric: halfway between 1 and 2 is the square root of 2, about 1.414, and not
  // the average 1.5.
  EXPECT_NEAR(layer.ScaleFactor(tall), std::sqrt(2.0f), 1e-5f);
  layer.SetMatchWidthOrHeight(7);
  // The setting is clamped to 0..1, so 7 is read back as 1.
  EXPECT_FLOAT_EQ(layer.MatchWidthOrHeight(), 1.0f);
  // No reference resolution: layout units are pixels.
  layer.SetReferenceResolution({0, -3});
  // The negative height is raised to 0, and a zero reference then means a factor of 1 without
  // dividing by it.
  EXPECT_EQ(layer.ReferenceResolution(), (Vec2{0, 0}));
  EXPECT_FLOAT_EQ(layer.ScaleFactor(screen), 1.0f);
  // Even an empty screen gives 1 here, since no ratio is taken when there is no reference.
  EXPECT_FLOAT_EQ(layer.ScaleFactor({0, 0}), 1.0f);
}

// Counts its per-frame calls, to see that an object keeps running.
class Ticker : public engine::ComponentOf<Ticker>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "Ticker";
  int frames = 0;

 protected:
  // Runs once per frame for a live, active component, so the difference between two readings of
  // frames is the number of frames it took part in.
  void OnFrame() override { ++frames; }
};

// Menus show, hide and restack their layers from button bindings and the headless runner's `press`.
TEST(UiScreenLayer, ButtonBindingsReachItsOperations) {
  Runtime rt;
  auto& layer = rt.CreateObject("pause").AddComponent<ScreenLayer>();
  Button& close = rt.CreateObject("close").AddComponent<Button>();
  // The bound value has to be of the kind the operation takes: a bool here, an int for the sort
  // order below.
  ASSERT_TRUE(close.AddBinding(layer, "SetVisible", false));
  ASSERT_TRUE(close.AddBinding(layer, "SetSortOrder", 3));

  // The search compares text, so the stored false and 3 are found as "false" and "3".
  EXPECT_EQ(FindPressable(rt, "ScreenLayer.SetVisible", "false"), &close);
  EXPECT_EQ(FindPressable(rt, "ScreenLayer.SetSortOrder", "3"), &close);
  // One click runs both bindings, which the two checks after it confirm.
  ASSERT_TRUE(close.Click());
  EXPECT_FALSE(layer.Visible());
  EXPECT_EQ(layer.SortOrder(), 3);
  // The same operation called by name without a button, undoing what the click did.
  EXPECT_TRUE(layer.CallOperation("SetVisible", true));
  EXPECT_TRUE(layer.Visible());
}

// Gives every setting a value that can be told apart in the copy, then changes the copy and checks
// that the original stays as it was.
TEST(UiScreenLayer, ACopyKeepsEverySettingAndChangesApart) {
  Runtime rt;
  auto& original = rt.CreateObject("popup");
  auto& layer = original.AddComponent<ScreenLayer>(7, Vec2{800, 600});
  layer.SetMatchWidthOrHeight(1);
  layer.SetVisible(false);

  auto* copy = rt.Copy(original).GetComponent<ScreenLayer>();
  ASSERT_NE(copy, nullptr);
  // Guards the comparisons below, which would pass trivially if the copy were the original.
  ASSERT_NE(copy, &layer);
  EXPECT_EQ(copy->SortOrder(), 7);
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(copy->ReferenceResolution(), (Vec2{800, 600}));
  // The match setting is checked through its effect: the width ratio is 1600 / 800 = 2 and the
  // height ratio 1800 / 600 = 3, so 3 shows that matching by height was copied.
  EXPECT_FLOAT_EQ(copy->ScaleFactor({1600, 1800}), 3.0f);  // matches the height

  copy->SetSortOrder(8);
  copy->SetVisible(true);
  EXPECT_EQ(layer.SortOrder(), 7);
  EXPECT_FALSE(layer.Visible());
}

// Hiding a layer affects what is shown, unlike SetActive(false), which would also stop the objects
// below it.
TEST(UiScreenLayer, AHiddenLayerKeepsItsObjectsRunningAndLaidOut) {
  Runtime rt;
  auto& canvas = rt.CreateObject("hud");
  auto& layer = canvas.AddComponent<ScreenLayer>(0, Vec2{1000, 500});
  auto& item = rt.CreateObject("item", &canvas);
  auto& ticker = item.AddComponent<Ticker>();
  auto& rect = item.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{10, 10}, Vec2{100, 50});
  const Vec2 screen{2000, 1000};
  rt.Frame(1.0 / 60);
  rt.Frame(1.0 / 60);
  const int framesBefore = ticker.frames;
  // Shows that the ticker was already counting before the layer is hidden; otherwise the
  // comparison below would prove little.
  ASSERT_GT(framesBefore, 0);

  layer.SetVisible(false);
  rt.Frame(1.0 / 60);
  // Exactly one more call for the one frame run while hidden.
  EXPECT_EQ(ticker.frames, framesBefore + 1);
  EXPECT_TRUE(item.ActiveInHierarchy());
  // Both screen ratios are 2, so the factor is 2 whatever the match setting, and (10, 10, 100, 50)
  // doubles.
  ExpectRectNear(rect.ScreenRect(screen), {20, 20, 200, 100});
}

// The nearest layer decides: a layer nested in another fills the screen and scales its own children.
TEST(UiScreenLayer, TheNearestLayerScalesItsSubtree) {
  Runtime rt;
  auto& outer = rt.CreateObject("outer");
  // This layer scales by 2 on the test screen and the inner one by 0.5, on both axes. If nested
  // factors were multiplied, the icon would get 1 instead of 0.5.
  outer.AddComponent<ScreenLayer>(0, Vec2{1000, 500});
  auto& panel = rt.CreateObject("panel", &outer);
  auto& panelRect = panel.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{100, 100});
  auto& inner = rt.CreateObject("inner", &panel);
  inner.AddComponent<ScreenLayer>(1, Vec2{4000, 2000});
  auto& icon = rt.CreateObject("icon", &inner);
  auto& iconRect = icon.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, Vec2{40, 40}, Vec2{400, 200});
  const Vec2 screen{2000, 1000};
  ExpectRectNear(panelRect.ScreenRect(screen), {0, 0, 200, 200});
  EXPECT_FLOAT_EQ(iconRect.ScaleFactor(screen), 0.5f);
  // Half of (40, 40) and of 400 by 200, measured from the screen's corner.
  ExpectRectNear(iconRect.ScreenRect(screen), {20, 20, 200, 100});  // placed on the screen, not in the panel
}

// ---------------------------------------------------------------------------------------------------------------
// Image, Label, ScrollView

TEST(UiImage, FillAmountAndColourAreClamped) {
  Runtime rt;
  auto& image = rt.CreateObject("bar").AddComponent<Image>("bar_fill");
  // These first checks pin the defaults: full, no fill method, white, and a target for presses.
  EXPECT_EQ(image.Sprite(), "bar_fill");
  EXPECT_FLOAT_EQ(image.FillAmount(), 1.0f);
  EXPECT_EQ(image.Fill(), engine::ui::FillMethod::None);
  EXPECT_TRUE(image.RaycastTarget());
  EXPECT_EQ(image.GetColor(), Color::White());
  image.SetFillAmount(0.3f);
  EXPECT_FLOAT_EQ(image.FillAmount(), 0.3f);
  image.SetFillAmount(-0.5f);
  EXPECT_FLOAT_EQ(image.FillAmount(), 0.0f);
  image.SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(image.FillAmount(), 1.0f);
  image.SetFillAmount(kNaN);
  // NaN ends at the lower bound, so a bar whose fraction came from 0 / 0 is shown empty.
  EXPECT_FLOAT_EQ(image.FillAmount(), 0.0f);
  // The same setter reached by operation name, as a binding would call it.
  EXPECT_TRUE(image.CallOperation("SetFillAmount", 0.75f));
  EXPECT_FLOAT_EQ(image.FillAmount(), 0.75f);
  image.SetFillMethod(engine::ui::FillMethod::Radial);
  EXPECT_EQ(image.Fill(), engine::ui::FillMethod::Radial);
  image.SetRaycastTarget(false);
  EXPECT_FALSE(image.RaycastTarget());
  image.SetColor({2, -1, 0.5f, kNaN});
  // Each channel is clamped by itself, and NaN becomes 0. The comparison could not succeed with a
  // NaN left in, since NaN is not equal to itself.
  EXPECT_EQ(image.GetColor(), (Color{1, 0, 0.5f, 0}));
}

// Covers the constructor's defaults, changing the text by operation name, and the limits on font
// size and colour.
TEST(UiLabel, HoldsTextSizeColourAndAlignment) {
  Runtime rt;
  auto& label = rt.CreateObject("title").AddComponent<engine::ui::Label>("Hello", 48);
  EXPECT_EQ(label.Text(), "Hello");
  EXPECT_EQ(label.FontSize(), 48);
  EXPECT_EQ(label.GetColor(), Color::Black());
  EXPECT_EQ(label.Alignment(), engine::ui::TextAlignment::Center);
  EXPECT_TRUE(label.CallOperation("SetText", std::string("Fare: 12")));
  EXPECT_EQ(label.Text(), "Fare: 12");
  label.SetFontSize(0);
  // Sizes outside the limits are moved to the nearest one instead of being rejected, at both ends.
  EXPECT_EQ(label.FontSize(), engine::ui::Label::kMinFontSize);
  label.SetFontSize(100000);
  EXPECT_EQ(label.FontSize(), engine::ui::Label::kMaxFontSize);
  label.SetAlignment(engine::ui::TextAlignment::TopLeft);
  EXPECT_EQ(label.Alignment(), engine::ui::TextAlignment::TopLeft);
  label.SetColor({0.5f, 0.5f, 0.5f, 3});
  // The alpha of 3 is clamped to 1 while the channels already in range are kept.
  EXPECT_EQ(label.GetColor(), (Color{0.5f, 0.5f, 0.5f, 1}));
}

// Positions run from 0 to 1 on each axis, with vertical 1 at the top of the content and 0 at the
// bottom.
TEST(UiScrollView, PositionIsClampedAndContentIsAReference) {
  Runtime rt;
  auto& view = rt.CreateObject("list");
  auto& content = rt.CreateObject("content", &view);
  auto& scroll = view.AddComponent<engine::ui::ScrollView>(content.Handle());
  // A new view starts at the left and at the top.
  EXPECT_EQ(scroll.NormalizedPosition(), (Vec2{0, 1}));
  scroll.SetNormalizedPosition({-1, 2});
  EXPECT_EQ(scroll.NormalizedPosition(), (Vec2{0, 1}));
  scroll.SetHorizontalPosition(0.25f);
  EXPECT_TRUE(scroll.CallOperation("SetVerticalPosition", 0.5f));
  // The two single-axis setters each leave the other axis alone, so both values are present.
  EXPECT_EQ(scroll.NormalizedPosition(), (Vec2{0.25f, 0.5f}));
  EXPECT_EQ(scroll.Content().Get(), &content);

  // A copy's content points at the copy's content.
  SceneObject& copy = rt.Copy(view);
  auto* copiedScroll = copy.GetComponent<engine::ui::ScrollView>();
  ASSERT_NE(copiedScroll, nullptr);
  // The content lies inside the copied tree, so the handle is redirected to the copy's own child;
  // otherwise scrolling the copy would move the original's content.
  EXPECT_EQ(copiedScroll->Content().Get(), copy.FindChild("content"));
  EXPECT_EQ(copiedScroll->NormalizedPosition(), (Vec2{0.25f, 0.5f}));
}

// ---------------------------------------------------------------------------------------------------------------
// Slider

TEST(UiSlider, ValueIsClampedToTheRange) {
  Runtime rt;
  auto& slider = rt.CreateObject("volume").AddComponent<Slider>(0.0f, 10.0f, 5.0f);
  EXPECT_FLOAT_EQ(slider.Value(), 5.0f);
  // The value's share of the range: (5 - 0) / 10.
  EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.5f);
  slider.SetValue(12);
  EXPECT_FLOAT_EQ(slider.Value(), 10.0f);
  slider.SetValue(-3);
  EXPECT_FLOAT_EQ(slider.Value(), 0.0f);
  slider.SetValue(kNaN);
  // A NaN must not stay in the value, where every later comparison with it would be false; the
  // slider holds the lower bound.
  EXPECT_FLOAT_EQ(slider.Value(), 0.0f);
  slider.SetNormalizedValue(0.25f);
  // The inverse of the normalized value: 0 + 0.25 * 10.
  EXPECT_FLOAT_EQ(slider.Value(), 2.5f);
  // Narrowing the range moves the value into it.
  slider.SetRange(3, 8);
  // The old value 2.5 lies below the new minimum.
  EXPECT_FLOAT_EQ(slider.Value(), 3.0f);
  // A reversed range is swapped; bounds moved past each other push the other one.
  slider.SetRange(9, 4);
  EXPECT_FLOAT_EQ(slider.Min(), 4.0f);
  EXPECT_FLOAT_EQ(slider.Max(), 9.0f);
  // The range is now 4 to 9, and the value 3 is raised to the new minimum.
  EXPECT_FLOAT_EQ(slider.Value(), 4.0f);
  // The new minimum lies above the maximum of 9, so the maximum is pushed up to 12 and the value
  // with it. The range keeps min <= max throughout.
  slider.SetMin(12);
  EXPECT_FLOAT_EQ(slider.Min(), 12.0f);
  EXPECT_FLOAT_EQ(slider.Max(), 12.0f);
  EXPECT_FLOAT_EQ(slider.Value(), 12.0f);
  // With min equal to max the fraction would be 0 / 0; it is defined as 0.
  EXPECT_FLOAT_EQ(slider.NormalizedValue(), 0.0f);
  // The mirror case: a maximum below the minimum of 12 pulls the minimum down to -1.
  slider.SetMax(-1);
  EXPECT_FLOAT_EQ(slider.Min(), -1.0f);
  EXPECT_FLOAT_EQ(slider.Value(), -1.0f);
  // Constructed out of range.
  auto& other = rt.CreateObject("other").AddComponent<Slider>(5.0f, 1.0f, 100.0f);
  // The constructor follows the same rules: 5 and 1 are swapped, then 100 is clamped to 5.
  EXPECT_FLOAT_EQ(other.Min(), 1.0f);
  EXPECT_FLOAT_EQ(other.Max(), 5.0f);
  EXPECT_FLOAT_EQ(other.Value(), 5.0f);
}

// The bounds 0.5 and 4.5 are not whole themselves, so the values the slider can take are 1 to 4
// and neither bound can be returned.
TEST(UiSlider, WholeNumbersRoundTheValue) {
  Runtime rt;
  auto& slider = rt.CreateObject("laps").AddComponent<Slider>(0.5f, 4.5f, 2.0f, true);
  slider.SetValue(2.4f);
  EXPECT_FLOAT_EQ(slider.Value(), 2.0f);
  slider.SetValue(2.6f);
  EXPECT_FLOAT_EQ(slider.Value(), 3.0f);
  slider.SetValue(4.6f);  // rounds to 5, beyond the range: the largest whole number inside it
  EXPECT_FLOAT_EQ(slider.Value(), 4.0f);
  slider.SetValue(0.0f);
  // Below the range: the result is the smallest whole number inside it, not the bound 0.5 and not
  // 0.
  EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
  slider.SetWholeNumbers(false);
  slider.SetValue(2.25f);
  EXPECT_FLOAT_EQ(slider.Value(), 2.25f);
  slider.SetWholeNumbers(true);  // turning it on rounds the value at once
  EXPECT_FLOAT_EQ(slider.Value(), 2.0f);
  EXPECT_TRUE(slider.WholeNumbers());
}

// Logs every notification with a letter per listener, so one comparison shows which changes were
// reported, with which value, and that listeners run in the order they were added.
TEST(UiSlider, ListenersRunOnEveryChangeOnly) {
  std::vector<std::string> log;
  Runtime rt;
  auto& slider = rt.CreateObject("s").AddComponent<Slider>(0.0f, 10.0f, 0.0f, true);
  const auto first = slider.AddValueChangedListener([&](float v) { log.push_back("a" + engine::OpArgText(v)); });
  slider.AddValueChangedListener([&](float v) { log.push_back("b" + engine::OpArgText(v)); });
  slider.SetValue(3.2f);  // -> 3
  slider.SetValue(2.9f);  // -> 3 again: no change
  slider.SetValue(20);    // -> 10
  // Changes the value silently, so no entry for 4 appears in the expected log.
  slider.SetValueWithoutNotify(4);
  EXPECT_FLOAT_EQ(slider.Value(), 4.0f);
  // The value 4 no longer fits, and the move to 2 is reported like any other change.
  slider.SetRange(0, 2);  // re-clamps to 2
  EXPECT_TRUE(slider.CallOperation("SetValue", 1.0f));
  EXPECT_EQ(log, (std::vector<std::string>{"a3", "b3", "a10", "b10", "a2", "b2", "a1", "b1"}));

  log.clear();
  EXPECT_TRUE(slider.RemoveValueChangedListener(first));
  // An id is good for one removal; using it again returns false and changes nothing.
  EXPECT_FALSE(slider.RemoveValueChangedListener(first));
  // A listener that adds a listener and removes itself: the change applies from the next change on.
  std::uint64_t self = 0;
  // The id is known only after the call returns, so the lambda captures self by reference and
  // reads it when it runs.
  self = slider.AddValueChangedListener([&](float) {
    log.push_back("once");
    slider.RemoveValueChangedListener(self);
    slider.AddValueChangedListener([&](float) { log.push_back("added"); });
  });
  slider.SetValue(0);
  slider.SetValue(2);
  // The first change reaches b and the one-time listener, but not the one added meanwhile. At the
  // second change the one-time listener is gone and the added one runs.
  EXPECT_EQ(log, (std::vector<std::string>{"b0", "once", "b2", "added"}));
  // What remains is b and the added listener.
  EXPECT_EQ(slider.ValueChangedListenerCount(), 2u);
}

// Listeners are lambdas tied to what they captured, here the local counter, so a copy starts
// without them while range, value and rounding carry over.
TEST(UiSlider, ACopyKeepsSettingsButNotListeners) {
  Runtime rt;
  auto& original = rt.CreateObject("s");
  auto& slider = original.AddComponent<Slider>(0.0f, 5.0f, 2.0f, true);
  int calls = 0;
  slider.AddValueChangedListener([&](float) { ++calls; });
  auto* copy = rt.Copy(original).GetComponent<Slider>();
  ASSERT_NE(copy, nullptr);
  EXPECT_FLOAT_EQ(copy->Value(), 2.0f);
  EXPECT_FLOAT_EQ(copy->Max(), 5.0f);
  EXPECT_TRUE(copy->WholeNumbers());
  EXPECT_EQ(copy->ValueChangedListenerCount(), 0u);
  // A real change on the copy, from 2 to 4, which would raise the counter if the listener had come
  // along.
  copy->SetValue(4);
  EXPECT_EQ(calls, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Button

TEST(ButtonBindings, EachArgumentKindReachesTheOperationInOrder) {
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& button = rt.CreateObject("button").AddComponent<Button>();
  EXPECT_TRUE(button.AddBinding(target, "Ping"));
  EXPECT_TRUE(button.AddBinding(target, "Toggle", true));
  EXPECT_TRUE(button.AddBinding(target, "Count", 3));
  EXPECT_TRUE(button.AddBinding(target, "Ratio", 0.5f));
  EXPECT_TRUE(button.AddBinding(target, "Name", std::string("abc")));
  EXPECT_TRUE(button.AddBinding(target, "Toggle", false));
  // An ASSERT, because the checks below index into the list.
  ASSERT_EQ(button.Bindings().size(), 6u);
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(log, (std::vector<std::string>{"r:Ping()", "r:Toggle(true)", "r:Count(3)", "r:Ratio(0.5)", "r:Name(abc)",
                                           "r:Toggle(false)"}));

  // Matching by "Type.Operation" and the argument's text.
  const auto& b = button.Bindings();
  // Without a second argument the bound value is ignored; with one, its text must be equal. A
  // binding that takes no argument has the empty text.
  EXPECT_TRUE(b[0].Matches("Receiver.Ping"));
  EXPECT_TRUE(b[0].Matches("Receiver.Ping", ""));
  EXPECT_FALSE(b[0].Matches("Receiver.Ping", "1"));
  EXPECT_TRUE(b[1].Matches("Receiver.Toggle", "true"));
  EXPECT_FALSE(b[1].Matches("Receiver.Toggle", "false"));
  EXPECT_TRUE(b[2].Matches("Receiver.Count", "3"));
  // The comparison is on text, not on numbers, so "3.0" does not match the int 3.
  EXPECT_FALSE(b[2].Matches("Receiver.Count", "3.0"));
  EXPECT_TRUE(b[3].Matches("Receiver.Ratio", "0.5"));
  EXPECT_TRUE(b[4].Matches("Receiver.Name", "abc"));
  EXPECT_FALSE(b[4].Matches("Receiver.Name", "ABC"));
  // Near misses for "Receiver.Count": shortened or lengthened names, a missing part, a wrong
  // separator, an extra suffix, and other types whose names end in "Receiver". A prefix or suffix
  // comparison would accept some of them.
  for (const char* wrong :
       {"Receiver.Coun", "Receiver.Counts", "Receive.Count", "Receiverr.Count", "Receiver", "Count", "Receiver:Count",
        ".Count", "Receiver.", "", "Receiver.Count.3", "OtherReceiver.Count", "XReceiver.Count"})
    EXPECT_FALSE(b[2].Matches(wrong)) << wrong;
  EXPECT_EQ(b[2].Describe(), "Receiver.Count");
  // Looks through the whole list: the first Toggle binding holds true, and the later one with
  // false makes this match.
  EXPECT_TRUE(button.HasBinding("Receiver.Toggle", "false"));
  EXPECT_FALSE(button.HasBinding("Receiver.Count", "4"));

  // Removing.
  button.RemoveBinding(0);
  // An index past the end is ignored, so 6 bindings become 5 and not 4.
  button.RemoveBinding(99);
  EXPECT_EQ(button.Bindings().size(), 5u);
  EXPECT_FALSE(button.HasBinding("Receiver.Ping"));
  button.ClearBindings();
  EXPECT_TRUE(button.Bindings().empty());
}

// Each refused call must both report an error and return false. The recorder is declared first, so
// it is still installed while the Runtime is torn down.
TEST(ButtonBindings, BadBindingsAreProgrammerErrorsAndAreNotAdded) {
  AssertRecorder asserts;
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& button = rt.CreateObject("button").AddComponent<Button>();
  EXPECT_FALSE(button.AddBinding(target, "Missing"));
  // A float is not converted to int, not even by rounding.
  EXPECT_FALSE(button.AddBinding(target, "Count", 2.5f));  // takes an int
  EXPECT_FALSE(button.AddBinding(target, "Count"));        // needs its argument
  EXPECT_FALSE(button.AddBinding(target, "Ping", 1));      // takes none
  rt.Destroy(target);
  // The target counts as dead at once, without waiting for the end of the frame.
  EXPECT_FALSE(button.AddBinding(target, "Ping"));
  // One message for each of the five refused calls.
  EXPECT_EQ(asserts.messages.size(), 5u);
  EXPECT_TRUE(button.Bindings().empty());
}

// The listener is added before the binding but logged after it, so the order depends on the kind
// and not on when each was added.
TEST(ButtonClick, ListenersRunAfterBindingsAndAreNotCopied) {
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& object = rt.CreateObject("button");
  auto& button = object.AddComponent<Button>();
  button.AddClickListener([&] { log.push_back("listener"); });
  button.AddBinding(target, "Ping");
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(log, (std::vector<std::string>{"r:Ping()", "listener"}));
  log.clear();
  EXPECT_TRUE(rt.Copy(object).GetComponent<Button>()->Click());
  // The receiver lies outside the copied object, so the copied binding still reaches it; the
  // listener stays behind.
  EXPECT_EQ(log, (std::vector<std::string>{"r:Ping()"}));
  // The Click operation, as another button's binding would call it.
  log.clear();
  EXPECT_TRUE(button.CallOperation("Click"));
  EXPECT_EQ(log, (std::vector<std::string>{"r:Ping()", "listener"}));
}

// An exception from one operation must neither escape from Click nor stop the bindings after it;
// it turns into a log line in the trace.
TEST(ButtonClick, AThrowingBindingIsLoggedAndTheNextBindingStillRuns) {
  std::vector<std::string> log;
  struct Lines : engine::TraceSink {
    std::vector<std::string> text;
    // The sink receives records of different kinds; those of kind "log" carry their message in the
    // "text" field.
    void Record(std::string_view kind, nlohmann::ordered_json fields) override {
      if (kind == "log") text.push_back(fields["text"]);
    }
  } lines;
  engine::Runtime::Options options;
  // The runtime gets a plain pointer to the sink, so lines is declared before rt and outlives it.
  options.trace = &lines;
  Runtime rt(std::move(options));
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& button = rt.CreateObject("button").AddComponent<Button>();
  button.AddBinding(target, "Fail");
  button.AddBinding(target, "Ping");
  // True means that the button took the click, not that every operation succeeded.
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(log, (std::vector<std::string>{"r:Fail()", "r:Ping()"}));
  ASSERT_EQ(lines.text.size(), 1u);
  // The message names the type, the operation, the object and the exception's own text, which is
  // enough to find the failing binding.
  EXPECT_NE(lines.text[0].find("Receiver.Fail on \"target\" failed: out of order"), std::string::npos) << lines.text[0];
}

// Switches off one condition at a time and restores it before the next, so each refusal can have
// only that one cause.
TEST(ButtonClick, OnlyAnInteractableActiveEnabledLiveButtonClicks) {
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& parent = rt.CreateObject("parent");
  auto& object = rt.CreateObject("button", &parent);
  auto& button = object.AddComponent<Button>();
  button.AddBinding(target, "Ping");
  EXPECT_TRUE(button.Pressable());

  button.SetInteractable(false);
  EXPECT_FALSE(button.Click());
  button.SetInteractable(true);

  parent.SetActive(false);
  // The button's own object is still active here; an inactive parent is enough to block it.
  EXPECT_FALSE(button.Pressable());
  EXPECT_FALSE(button.Click());
  parent.SetActive(true);

  object.SetActive(false);
  EXPECT_FALSE(button.Click());
  object.SetActive(true);

  button.SetEnabled(false);
  EXPECT_FALSE(button.Click());
  button.SetEnabled(true);

  EXPECT_TRUE(button.Click());
  // A single entry after all the attempts shows that the refused clicks ran nothing.
  EXPECT_EQ(log, std::vector<std::string>{"r:Ping()"});

  rt.Destroy(object);  // the object lives to the end of the frame, but is gone for clicks
  EXPECT_FALSE(button.Pressable());
  EXPECT_FALSE(button.Click());
  EXPECT_EQ(log.size(), 1u);
}

// Covers a target destroyed before the click and one destroyed by an earlier binding of the same
// click. Whether a target is alive must be tested just before each call, not once at the start.
TEST(ButtonClick, DeadTargetsAreSkippedAndTheRestRun) {
  std::vector<std::string> log;
  Runtime rt;
  auto& a = rt.CreateObject("a").AddComponent<Receiver>(&log, "a");
  auto& b = rt.CreateObject("b").AddComponent<Receiver>(&log, "b");
  auto& c = rt.CreateObject("c").AddComponent<Receiver>(&log, "c");
  auto& button = rt.CreateObject("button").AddComponent<Button>();
  button.AddBinding(a, "Count", 1);
  button.AddBinding(b, "Vanish");  // destroys its own object while the click runs
  button.AddBinding(b, "Count", 2);
  button.AddBinding(c, "Count", 3);
  rt.Destroy(a);
  EXPECT_TRUE(button.Click());
  // "a" was dead beforehand, and b's second binding is skipped because its first one removed it.
  EXPECT_EQ(log, (std::vector<std::string>{"b:Vanish()", "c:Count(3)"}));
  // A dead target no longer gives its type name, so the binding matches nothing and describes
  // itself with "?" in its place.
  EXPECT_FALSE(button.Bindings()[0].Matches("Receiver.Count"));
  EXPECT_EQ(button.Bindings()[0].Describe(), "?.Count");
  rt.Frame(1.0 / 60);  // the targets are freed; their bindings stay and read as dead
  log.clear();
  EXPECT_TRUE(button.Click());
  // The same result once the memory is gone: a binding holds a handle that reads as empty, not a
  // pointer to the freed component.
  EXPECT_EQ(log, std::vector<std::string>{"c:Count(3)"});
}

// The first binding destroys the button's own object, and the rest of the click still has to run.
// The check for a pressable button is made when the click starts, not again between bindings.
TEST(ButtonClick, AClickThatRemovesItsButtonRunsEveryBinding) {
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& object = rt.CreateObject("button");
  auto& button = object.AddComponent<Button>();
  auto& self = object.AddComponent<Receiver>(&log, "self");
  button.AddBinding(self, "Vanish");
  button.AddBinding(target, "Ping");
  button.AddClickListener([&] {
    log.push_back("listener");
    // Empties the list while Click is still on the stack; the bindings have already run by then,
    // so the log is not affected.
    button.ClearBindings();
  });
  EXPECT_TRUE(button.Click());
  EXPECT_EQ(log, (std::vector<std::string>{"self:Vanish()", "r:Ping()", "listener"}));
  rt.Frame(1.0 / 60);
  // The deferred destruction takes effect with the frame.
  EXPECT_EQ(rt.FindByName("button"), nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// FindPressable

TEST(ButtonFind, FindsTheFirstPressableMatchInCreationOrder) {
  std::vector<std::string> log;
  Runtime rt;
  auto& menu = rt.CreateObject("menu");
  auto& target = menu.AddComponent<Receiver>(&log, "r");
  auto& other = menu.AddComponent<OtherReceiver>();
  // Creation order decides which match wins, so the order of the calls to make below is part of
  // the test.
  auto make = [&](const char* name, SceneObject* parent = nullptr) -> Button& {
    return rt.CreateObject(name, parent).AddComponent<Button>();
  };
  // This button and the next three would match "Receiver.Count" with 1, and each is ruled out for
  // a different reason: locked, under an inactive parent, disabled, destroyed.
  Button& locked = make("locked");
  locked.AddBinding(target, "Count", 1);
  locked.SetInteractable(false);
  auto& hiddenParent = rt.CreateObject("hidden");
  Button& hidden = make("hiddenButton", &hiddenParent);
  hidden.AddBinding(target, "Count", 1);
  hiddenParent.SetActive(false);
  Button& disabled = make("disabled");
  disabled.AddBinding(target, "Count", 1);
  disabled.SetEnabled(false);
  Button& doomed = make("doomed");
  doomed.AddBinding(target, "Count", 1);
  // No frame has run yet, so the object still exists in memory during the searches below and must
  // be skipped as dead.
  rt.Destroy(doomed.Object());
  Button& otherType = make("otherType");
  otherType.AddBinding(other, "Ping");
  Button& first = make("first");
  // Count is the second binding here, so the search has to look past a button's first one.
  first.AddBinding(target, "Ping");
  first.AddBinding(target, "Count", 1);
  Button& second = make("second");
  second.AddBinding(target, "Count", 1);
  second.AddBinding(target, "Count", 2);
  Button& named = make("named");
  named.AddBinding(target, "Name", std::string("Level 3"));
  named.AddBinding(target, "Ratio", 0.25f);
  named.AddBinding(target, "Toggle", true);

  // With nullopt any argument will do, while an empty string asks for a binding without an
  // argument.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", std::nullopt), &first);
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "1"), &first);
  // The first button also has a Count binding, but with 1, so the search goes on to the next
  // button.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "2"), &second);
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "3"), nullptr);
  EXPECT_EQ(FindPressable(rt, "Receiver.Ping", std::nullopt), &first);
  EXPECT_EQ(FindPressable(rt, "Receiver.Ping", ""), &first);
  EXPECT_EQ(FindPressable(rt, "OtherReceiver.Ping", std::nullopt), &otherType);
  EXPECT_EQ(FindPressable(rt, "Receiver.Name", "Level 3"), &named);
  // The argument must be equal as a whole; the beginning of "Level 3" is not enough.
  EXPECT_EQ(FindPressable(rt, "Receiver.Name", "Level"), nullptr);
  EXPECT_EQ(FindPressable(rt, "Receiver.Ratio", "0.25"), &named);
  EXPECT_EQ(FindPressable(rt, "Receiver.Toggle", "true"), &named);
  EXPECT_EQ(FindPressable(rt, "Receiver.Toggle", "false"), nullptr);
  EXPECT_EQ(FindPressable(rt, "Receiver.Coun", std::nullopt), nullptr);
  EXPECT_EQ(FindPressable(rt, "Count", std::nullopt), nullptr);

  // The earlier buttons take over once they are pressable.
  locked.SetInteractable(true);
  // Locked was created before first, so it wins as soon as it can be pressed. Each of these
  // buttons is switched off again so that the next one can be tested.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "1"), &locked);
  locked.SetInteractable(false);
  hiddenParent.SetActive(true);
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "1"), &hidden);
  hiddenParent.SetActive(false);
  disabled.SetEnabled(true);
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "1"), &disabled);
  disabled.SetEnabled(false);

  // A button whose target is destroyed no longer matches.
  rt.Destroy(other);
  EXPECT_EQ(FindPressable(rt, "OtherReceiver.Ping", std::nullopt), nullptr);
  rt.Frame(1.0 / 60);
  // Freeing the destroyed objects leaves the order of the remaining buttons as it was.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", std::nullopt), &first);
  EXPECT_TRUE(FindPressable(rt, "Receiver.Count", "2")->Click());
  // The click runs both bindings of the second button, not just the one searched for. Nothing else
  // is in the log, so the many searches before it ran no operation.
  EXPECT_EQ(log, (std::vector<std::string>{"r:Count(1)", "r:Count(2)"}));
}

// One object can hold several buttons, and the search has to look at each of them, in the order
// they were added.
TEST(ButtonFind, LaterComponentsOnTheSameObjectAndPersistentObjectsAreSearched) {
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  auto& both = rt.CreateObject("both");
  auto& a = both.AddComponent<Button>();
  auto& b = both.AddComponent<Button>();
  a.AddBinding(target, "Count", 1);
  b.AddBinding(target, "Count", 2);
  // The first button on the object holds only 1, so the search must not stop at it.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "2"), &b);
  a.AddBinding(target, "Count", 2);
  // Both match now, and the one added first wins.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "2"), &a);

  auto& kept = rt.CreateObject("kept");
  // Persistent objects are part of the search like the others.
  rt.MarkPersistent(kept);
  auto& keptButton = kept.AddComponent<Button>();
  keptButton.AddBinding(target, "Name", std::string("x"));
  EXPECT_EQ(FindPressable(rt, "Receiver.Name", "x"), &keptButton);
}

// ---------------------------------------------------------------------------------------------------------------
// Copies

TEST(ButtonCopy, BindingsIntoTheTemplateAreRedirectedToTheCopy) {
  std::vector<std::string> log;
  Runtime rt;
  auto& outside = rt.CreateObject("outside").AddComponent<Receiver>(&log, "outside");
  auto& row = rt.CreateObject("row");
  auto& rowButton = row.AddComponent<Button>();
  auto& label = rt.CreateObject("label", &row);
  auto& inner = label.AddComponent<Receiver>(&log, "template");
  // The three bindings point to a child of the template, to an object outside it and to the
  // template's own root, which are the cases a copy has to tell apart.
  rowButton.AddBinding(inner, "Count", 7);
  rowButton.AddBinding(outside, "Name", std::string("row"));
  rowButton.AddBinding(row.AddComponent<Receiver>(&log, "templateRoot"), "Ping");

  SceneObject& copy = rt.Copy(row);
  auto* copiedButton = copy.GetComponent<Button>();
  ASSERT_NE(copiedButton, nullptr);
  auto* copiedInner = copy.FindChild("label")->GetComponent<Receiver>();
  auto* copiedRoot = copy.GetComponent<Receiver>();
  ASSERT_NE(copiedInner, nullptr);
  ASSERT_NE(copiedRoot, nullptr);
  ASSERT_NE(copiedInner, &inner);
  // The copied receivers still carry the template's labels and share its log; renaming them lets
  // the log show which one was called.
  copiedInner->label = "copy";
  copiedRoot->label = "copyRoot";

  ASSERT_EQ(copiedButton->Bindings().size(), 3u);
  EXPECT_EQ(copiedButton->Bindings()[0].target.Get(), copiedInner);
  EXPECT_EQ(copiedButton->Bindings()[1].target.Get(), &outside);  // outside the template: kept
  EXPECT_EQ(copiedButton->Bindings()[2].target.Get(), copiedRoot);
  // The argument keeps its kind in the copy and is not turned into text, so it still fits Count's
  // int parameter.
  EXPECT_TRUE(std::holds_alternative<int>(copiedButton->Bindings()[0].argument));
  EXPECT_TRUE(copiedButton->Click());
  EXPECT_EQ(log, (std::vector<std::string>{"copy:Count(7)", "outside:Name(row)", "copyRoot:Ping()"}));
  // The template still points at its own parts.
  log.clear();
  EXPECT_TRUE(rowButton.Click());
  // Neither copying nor renaming the copy's labels touched the template.
  EXPECT_EQ(log, (std::vector<std::string>{"template:Count(7)", "outside:Name(row)", "templateRoot:Ping()"}));

  // The template comes first in creation order; once it is hidden the copy is found.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "7"), &rowButton);
  row.SetActive(false);
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "7"), copiedButton);
}

// A template kept inactive cannot be pressed by accident, and its copies start inactive too, so
// they can be set up before they are switched on.
TEST(ButtonCopy, AnInactiveTemplateMakesInactiveCopiesThatWakeUpPressable) {
  std::vector<std::string> log;
  Runtime rt;
  auto& target = rt.CreateObject("target").AddComponent<Receiver>(&log, "r");
  // The last argument creates the object inactive, before its button is added.
  auto& prefab = rt.CreateObject("prefab", nullptr, false);
  prefab.AddComponent<Button>().AddBinding(target, "Count", 4);
  SceneObject& copy = rt.Copy(prefab);
  // Template and copy both hold the binding, but neither is active.
  EXPECT_EQ(FindPressable(rt, "Receiver.Count", "4"), nullptr);
  copy.SetActive(true);
  Button* found = FindPressable(rt, "Receiver.Count", "4");
  ASSERT_NE(found, nullptr);
  // The template is still inactive, so the button found must belong to the copy.
  EXPECT_EQ(&found->Object(), &copy);
  EXPECT_TRUE(found->Click());
  EXPECT_EQ(log, std::vector<std::string>{"r:Count(4)"});
}

}  // namespace
