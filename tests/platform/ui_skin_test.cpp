/*
 * Checks text fitting, the theme document, the strips that shown ads take from a window, and the
 * screen pieces laid out in what remains. The fitting cases run on a fake font with simple widths,
 * so the wanted sizes can be worked out by hand. The screen cases build small scenes in a Runtime
 * and compare pixel rectangles, whose y counts up from the bottom edge. Hit tests instead take
 * points from the top left, so a y has to be turned over before it is compared with a rectangle.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/ui/ad_bands.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/text_fit.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"

namespace {

using engine::Color;
using engine::Runtime;
using engine::SceneObject;
using engine::ui::FitText;
using engine::ui::Rect;
using engine::ui::ShownAd;
using engine::ui::Vec2;

// Half a pixel of slack lets the tables below hold rounded values, such as 66.7 for 66.67.
void ExpectRectNear(const Rect& actual, const Rect& expected) {
  EXPECT_NEAR(actual.x, expected.x, 0.5f);
  EXPECT_NEAR(actual.y, expected.y, 0.5f);
  EXPECT_NEAR(actual.width, expected.width, 0.5f);
  EXPECT_NEAR(actual.height, expected.height, 0.5f);
}

// Every character is half as wide as the text is high; lines are as high as the text.
class MonoMeasure : public engine::ui::TextMeasure {
 public:
  // At 20 px a character is 10 px wide, so "Play" takes 4 * 20 * 0.5 = 40. Widths grow in
  // proportion to the size, so the largest size that fits can be solved exactly.
  float Width(std::string_view text, float pixels) override { return static_cast<float>(text.size()) * pixels * 0.5f; }
  float LineHeight(float pixels) override { return pixels; }
};

// The rows are filled by position, so a field added or moved here shifts the meaning of their
// numbers. wantPixels and wantLines are checked even when wantFits is false, since FitText still
// returns a layout then.
struct FitCase {
  const char* why;
  const char* text;
  float boxWidth, boxHeight, pixels, minPixels;
  float wantPixels;
  std::vector<std::string> wantLines;
  bool wantFits;
};

// "Our Other Game" has 14 characters and fits 105 px at 105 / (14 * 0.5) = 15. "S / Down / Space"
// has 16 and is still 80 px wide at the minimum of 10, so it must wrap in a 60 px box. At 20 px a
// line holds 6 characters, which gives three lines and 60 px of height. With 40 px of height, 16
// px would still need three lines (48 px), while at 15 px a line holds 8 characters and two lines
// take 30.
TEST(TextFitting, ShrinksToItsMinimumBeforeItWrapsAndSaysWhenNothingFits) {
  const FitCase cases[] = {
      {"fits as it is", "Play", 100, 40, 20, 10, 20, {"Play"}, true},
      {"shrinks on one line", "Our Other Game", 105, 40, 20, 10, 15, {"Our Other Game"}, true},
      {"keeps its own line breaks", "Level\nFailed", 60, 60, 20, 10, 20, {"Level", "Failed"}, true},
      {"wraps at the largest size that fits once shrinking is not enough",
       "S / Down / Space",
       60,
       60,
       20,
       10,
       20,
       {"S /", "Down /", "Space"},
       true},
      {"wraps smaller when the lines would not fit in height",
       "S / Down / Space",
       60,
       40,
       20,
       10,
       15,
       {"S / Down", "/ Space"},
       true},
      {"wraps at its minimum and says so when even that leaves the box",
       "a b c d e f g h",
       20,
       20,
       20,
       10,
       10,
       {"a b", "c d", "e f", "g h"},
       false},
      {"a word wider than the box keeps its line", "Unbreakable", 20, 100, 20, 10, 10, {"Unbreakable"}, false},
      {"a minimum above the size counts as the size", "Hello", 10, 10, 20, 40, 20, {"Hello"}, false},
  };
  for (const FitCase& c : cases) {
    MonoMeasure measure;
    const engine::ui::FittedText f = FitText(measure, c.text, c.boxWidth, c.boxHeight, c.pixels, c.minPixels);
    EXPECT_FLOAT_EQ(f.pixels, c.wantPixels) << c.why;
    EXPECT_EQ(f.lines, c.wantLines) << c.why;
    EXPECT_EQ(f.fits, c.wantFits) << c.why;
    // The size is held against the box only for a fit, as the other rows are meant to run past it:
    // eight letters at 10 px make four lines, 40 px high in a box of 20.
    if (f.fits) {
      EXPECT_LE(f.width, c.boxWidth + 0.5f) << c.why;
      EXPECT_LE(f.height, c.boxHeight + 0.5f) << c.why;
    }
  }
}

// The label is a single word, so wrapping cannot help and the smallest allowed size decides. The
// theme's share gives 20 * 0.9 = 18 px, which is 90 px wide in a box of 60; a minimum of 12 gives
// exactly 60.
TEST(TextFitting, ALabelsOwnMinimumOverridesTheThemesShare) {
  MonoMeasure measure;
  engine::ui::Theme theme = engine::ui::Theme::Defaults();
  theme.minTextScale = 0.9f;
  // Low enough that the theme's share, not its pixel minimum, sets the floor.
  theme.minTextPixels = 1;
  engine::ui::Label label("abcdefghij", 20);  // 100 px wide at 20
  const Rect box{0, 0, 60, 20};
  EXPECT_FALSE(engine::ui::FitLabel(measure, theme, label, box, 1).fits) << "18 px is the theme's floor";
  label.SetMinFontSize(12);
  const engine::ui::FittedText f = engine::ui::FitLabel(measure, theme, label, box, 1);
  EXPECT_TRUE(f.fits);
  EXPECT_FLOAT_EQ(f.pixels, 12);
  // The layer's scale applies to the minimum as to the size.
  EXPECT_FLOAT_EQ(engine::ui::FitLabel(measure, theme, label, {0, 0, 120, 40}, 2).pixels, 24);
}

// A look names its colour instead of holding one: "glass" points at #FFFFFF80, whose last pair
// 0x80 becomes an alpha of 128 / 255. A colour without that pair, such as #102030, gets an alpha
// of 1.
TEST(ThemeDocument, OverridesTheBuiltInValuesAndResolvesLookColours) {
  std::string error;
  const std::optional<engine::ui::Theme> t = engine::ui::ReadTheme(
      R"({"colors": {"button": "#102030", "glass": "#FFFFFF80"},
          "looks": {"button": {"sprite": "ui/button", "border": 12, "color": "button"},
                    "glass": {"radius": 9, "color": "glass"}},
          "text": {"minScale": 0.5, "minPixels": 9}, "fontSizes": {"title": 70}})",
      &error);
  ASSERT_TRUE(t) << error;
  EXPECT_EQ(t->ColorOf("button"), (Color{0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 1}));
  // A null has to end the test here, as the next lines read through the pointer.
  ASSERT_NE(t->FindLook("glass"), nullptr);
  EXPECT_FLOAT_EQ(t->FindLook("glass")->radius, 9);
  EXPECT_FLOAT_EQ(t->FindLook("glass")->color.a, 128 / 255.0f);
  EXPECT_EQ(t->FindLook("button")->sprite, "ui/button");
  EXPECT_FLOAT_EQ(t->minTextScale, 0.5f);
  EXPECT_FLOAT_EQ(t->FontSize("title", 0), 70);
  // What the document leaves out keeps the built-in value.
  EXPECT_FLOAT_EQ(t->FontSize("body", 0), engine::ui::Theme::Defaults().FontSize("body", -1));
  // The document lists looks of its own, yet "panel" is still found: looks are merged by name and
  // do not replace the built-in set.
  EXPECT_NE(t->FindLook("panel"), nullptr);
}

// The where text is a part of the message, not the whole, so the wording around the key path or
// name may change. Unknown keys are refused rather than skipped, so a misspelt "colours" cannot
// pass unnoticed.
TEST(ThemeDocument, RefusesABrokenDocumentAndSaysWhere) {
  struct Bad {
    const char* text;
    const char* where;
  };
  for (const Bad& b :
       {Bad{"{", "not JSON"}, Bad{R"({"colours": {}})", "unknown key \"colours\""},
        Bad{R"({"colors": {"text": "white"}})", "colors.text"},
        Bad{R"({"colors": {"text": "#12345G"}})", "colors.text"},
        Bad{R"({"looks": {"x": {"color": "nosuch"}}})", "no colour named \"nosuch\""},
        Bad{R"({"looks": {"x": {"sprite": "../etc/passwd", "color": "text"}}})", "looks.x.sprite"},
        Bad{R"({"text": {"minScale": 2, "minPixels": 10}})", "text.minScale"}, Bad{R"({"fonts": []})", "fonts"}}) {
    std::string error;
    EXPECT_FALSE(engine::ui::ReadTheme(b.text, &error)) << b.text;
    EXPECT_NE(error.find(b.where), std::string::npos) << b.text << " -> " << error;
  }
}

// The addresses are compared, not the contents, since an equal copy would mean that the theme had
// been built again.
TEST(ThemeDocument, AMissingDocumentFallsBackToTheBuiltInSkin) {
  Runtime::Options options;
  options.contentDir = "/nonexistent-content";
  Runtime rt(std::move(options));
  const engine::ui::Theme& theme = engine::ui::ThemeOf(rt);
  EXPECT_NE(theme.FindLook("button"), nullptr);
  EXPECT_EQ(&engine::ui::ThemeOf(rt), &theme) << "read once";
}

struct BandCase {
  const char* why;
  std::vector<ShownAd> ads;
  Vec2 window;
  Rect safe;
};

// Bands scale with the window's height: 50 dp is 50 * 720 / 360 = 100 px at 720 and 50 * 480 / 360
// = 66.7 px at 480. A top banner cuts the height alone, while a bottom one also lifts y. The
// corner box touches two edges; it takes a column from the left, which leaves 1280 - 600 = 680 px.
TEST(AdBands, EachShownAdTakesTheThinnestStripFromTheEdgeItSitsOn) {
  // An ad's place is a fraction of the window with y from the top, the opposite of the safe
  // rectangle's y, so {0.5, 0} is the top middle. The flag is true for the medium rectangle and
  // false for a banner.
  const ShownAd topBanner{false, {0.5f, 0}}, bottomBanner{false, {0.5f, 1}};
  const ShownAd leftBox{true, {0, 1}}, middleBox{true, {0.5f, 0.5f}};
  const BandCase cases[] = {
      {"no ad", {}, {1280, 720}, {0, 0, 1280, 720}},
      {"a banner at the top takes 50 dp", {topBanner}, {1280, 720}, {0, 0, 1280, 620}},
      {"a banner at the bottom", {bottomBanner}, {800, 480}, {0, 66.7f, 800, 413.3f}},
      {"a medium rectangle at the bottom left takes a column", {leftBox}, {1280, 720}, {600, 0, 680, 720}},
      {"both", {topBanner, leftBox}, {1280, 720}, {600, 0, 680, 620}},
      {"one in the middle reserves nothing", {middleBox}, {1280, 720}, {0, 0, 1280, 720}},
  };
  for (const BandCase& c : cases) {
    SCOPED_TRACE(c.why);
    ExpectRectNear(engine::ui::SafeArea(c.ads, c.window), c.safe);
  }
}

// The window equals the layer's layout size, so one unit is one pixel. The corner box sits at 720
// - 100 = 620 without an ad and 100 lower under a banner. No Frame runs between the changes, so
// ScreenRect must work from the current ads and not from an earlier layout.
TEST(AdBands, ScreensLayThemselvesOutInTheSafeAreaAndBackdropsStillCoverTheWindow) {
  Runtime rt;
  SceneObject& screen = rt.CreateObject("Screen");
  screen.AddComponent<engine::ui::ScreenLayer>(0, Vec2{1280, 720});
  SceneObject& corner = engine::ui::AddBox(rt, screen, "Corner", {1, 1}, {200, 100});
  SceneObject& backdrop = engine::ui::AddBackdrop(rt, screen);
  const Vec2 window{1280, 720};
  ExpectRectNear(corner.GetComponent<engine::ui::UiRect>()->ScreenRect(window), {1080, 620, 200, 100});

  engine::ui::SetShownAds(rt, {ShownAd{false, {0.5f, 0}}});
  ExpectRectNear(corner.GetComponent<engine::ui::UiRect>()->ScreenRect(window), {1080, 520, 200, 100});
  ExpectRectNear(backdrop.GetComponent<engine::ui::UiRect>()->ScreenRect(window), {0, 0, 1280, 720});

  // A layer that covers everything does not move.
  screen.GetComponent<engine::ui::ScreenLayer>()->SetFollowsSafeArea(false);
  ExpectRectNear(corner.GetComponent<engine::ui::UiRect>()->ScreenRect(window), {1080, 620, 200, 100});
}

// The anchor is also the point of the box that is placed there, so x = anchor * (parent - size):
// 0.97 * (1280 - 120) = 1125.2 and 0.97 * (400 - 120) = 271.6. With anchors from 0 to 1 the box
// cannot cross an edge while it is no larger than its parent.
TEST(ScreenPieces, ABoxAtAnEdgeStaysInsideItsParentHoweverNarrow) {
  Runtime rt;
  SceneObject& screen = rt.CreateObject("Screen");
  screen.AddComponent<engine::ui::ScreenLayer>(0, Vec2{0, 0});  // layout units are pixels
  struct Case {
    Vec2 anchor, size;
    Rect inWide, inNarrow;
  };
  for (const Case& c : {Case{{0.97f, 0.9f}, {120, 120}, {1125.2f, 540, 120, 120}, {271.6f, 252, 120, 120}},
                        Case{{0.5f, 0.1f}, {300, 80}, {490, 64, 300, 80}, {50, 32, 300, 80}},
                        Case{{0, 0}, {100, 50}, {0, 0, 100, 50}, {0, 0, 100, 50}}}) {
    SceneObject& box = engine::ui::AddBox(rt, screen, "Box", c.anchor, c.size);
    ExpectRectNear(box.GetComponent<engine::ui::UiRect>()->ScreenRect({1280, 720}), c.inWide);
    ExpectRectNear(box.GetComponent<engine::ui::UiRect>()->ScreenRect({400, 400}), c.inNarrow);
  }
}

TEST(ScreenPieces, ADialogsBackdropTakesEveryPressOffWhatLiesBehindIt) {
  Runtime rt;
  SceneObject& hud = rt.CreateObject("Hud");
  hud.AddComponent<engine::ui::ScreenLayer>(10, Vec2{0, 0});
  engine::ui::Button& drive = engine::ui::AddButton(rt, hud, "Drive", "Go", {0.1f, 0.1f}, {100, 100});
  // Starts inactive, so the first hit test still reaches the drive button although the dialog and
  // its backdrop already exist.
  SceneObject& dialog = rt.CreateObject("Dialog", nullptr, false);
  dialog.AddComponent<engine::ui::ScreenLayer>(30, Vec2{0, 0});
  SceneObject& panel = engine::ui::AddDialog(rt, dialog, {300, 200});
  engine::ui::Button& ok = engine::ui::AddButton(rt, panel, "Ok", "OK", {0.5f, 0.2f}, {120, 50});
  // (45, 355) from the top left is the drive button's middle in a 400x400 window.
  EXPECT_EQ(engine::ui::HitTest(rt, 45, 355, 400, 400), &drive);
  dialog.SetActive(true);
  EXPECT_EQ(engine::ui::HitTest(rt, 45, 355, 400, 400), nullptr) << "the backdrop swallows the press";
  // 240 from the top is 160 from the bottom. With the panel centred, its lower edge is at 100 and
  // the button starts 0.2 * (200 - 50) = 30 above that, so it covers 130 to 180.
  EXPECT_EQ(engine::ui::HitTest(rt, 200, 240, 400, 400), &ok);
  // Its caption is the button's theme-coloured label on the child "Label".
  const engine::ui::Label* caption = ok.Object().FindChild("Label")->GetComponent<engine::ui::Label>();
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Text(), "OK");
  EXPECT_EQ(caption->GetColor(), engine::ui::ThemeOf(rt).ColorOf("text"));
}

}  // namespace
