#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/ui.h"

namespace {

using engine::Color;
using engine::Runtime;
using engine::SceneObject;
using engine::ui::Button;
using engine::ui::HitTest;
using engine::ui::Image;
using engine::ui::ScreenLayer;
using engine::ui::ScrollView;
using engine::ui::UiRect;
using engine::ui::Vec2;

constexpr int kWidth = 1920, kHeight = 1080;

// UI pieces placed by their bottom-left corner in layout units, as the builders lay them out.
class HitTestScene : public ::testing::Test {
 protected:
  ScreenLayer& Layer(const std::string& name, int sortOrder, Vec2 reference = {1920, 1080}) {
    return rt.CreateObject(name).AddComponent<ScreenLayer>(sortOrder, reference);
  }
  SceneObject& Box(SceneObject& parent, const std::string& name, Vec2 corner, Vec2 size) {
    SceneObject& o = rt.CreateObject(name, &parent);
    o.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0}, Vec2{0, 0}, corner, size);
    return o;
  }
  // A button with its background image, as the game's buttons are made.
  Button& MakeButton(SceneObject& parent, const std::string& name, Vec2 corner, Vec2 size) {
    SceneObject& o = Box(parent, name, corner, size);
    o.AddComponent<Image>("", Color{0.2f, 0.2f, 0.2f, 1});
    return o.AddComponent<Button>();
  }
  // The name of the button hit at a window point (origin top left), "" for none.
  std::string Hit(float x, float y, int width = kWidth, int height = kHeight) {
    const Button* b = HitTest(rt, x, y, width, height);
    return b ? b->Object().Name() : "";
  }

  Runtime rt;
};

TEST_F(HitTestScene, PointsFindTheFrontmostPressableButtonOfALayer) {
  SceneObject& hud = Layer("hud", 0).Object();
  MakeButton(hud, "pause", {100, 100}, {200, 100});  // window x 100..300, y 880..980
  Button& menu = MakeButton(hud, "menu", {400, 100}, {200, 100});
  SceneObject& icon = Box(menu.Object(), "icon", {50, 25}, {50, 50});  // relative to the menu button
  icon.AddComponent<Image>("", Color::White());
  MakeButton(hud, "locked", {700, 100}, {200, 100}).SetInteractable(false);
  MakeButton(hud, "switchedOff", {1000, 100}, {200, 100}).SetEnabled(false);
  MakeButton(hud, "hidden", {1300, 100}, {200, 100}).Object().SetActive(false);
  Button& outer = MakeButton(hud, "outer", {100, 400}, {400, 200});  // window y 480..680
  MakeButton(outer.Object(), "inner", {100, 50}, {100, 100});
  MakeButton(hud, "first", {700, 400}, {200, 200});
  MakeButton(hud, "second", {800, 400}, {200, 200});  // a later sibling lies in front
  // A plain button without an image behind which a locked one without an image lets the point through.
  Box(hud, "bare", {1000, 400}, {200, 200}).AddComponent<Button>();
  Box(hud, "bareLocked", {1000, 400}, {100, 100}).AddComponent<Button>().SetInteractable(false);

  struct Case {
    const char* what;
    float x, y;
    const char* expected;
  };
  const Case cases[] = {
      {"inside a button", 150, 930, "pause"},
      {"on its top-left edge", 100, 880, "pause"},
      {"just outside it", 99, 930, ""},
      {"on a child image of a button", 470, 930, "menu"},
      {"on a non-interactable button's image: blocked", 800, 930, ""},
      {"on a disabled button", 1100, 930, ""},
      {"on an inactive button", 1400, 930, ""},
      {"on a child button inside its parent", 250, 570, "inner"},
      {"on the parent around its child", 120, 570, "outer"},
      {"where two siblings overlap", 850, 500, "second"},
      {"on the first sibling alone", 750, 500, "first"},
      {"through a locked button without an image", 1050, 650, "bare"},
      {"on nothing", 1800, 100, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Hit(c.x, c.y), c.expected) << c.what;

  // No window: nothing is under any point.
  EXPECT_EQ(HitTest(rt, 150, 930, 0, 0), nullptr);
}

TEST_F(HitTestScene, LayersAreTakenBySortOrderAndScaledFromTheirReferenceResolution) {
  // Created front first, so that creation order alone would give the wrong answer.
  ScreenLayer& front = Layer("front", 5);
  ScreenLayer& back = Layer("back", 2);
  MakeButton(front.Object(), "frontButton", {100, 100}, {200, 100});
  MakeButton(back.Object(), "backButton", {100, 100}, {400, 100});
  EXPECT_EQ(Hit(150, 930), "frontButton");
  EXPECT_EQ(Hit(450, 930), "backButton");  // only the back one reaches there

  front.SetSortOrder(1);
  EXPECT_EQ(Hit(150, 930), "backButton");
  front.SetSortOrder(5);
  front.SetVisible(false);
  EXPECT_EQ(Hit(150, 930), "backButton");
  front.SetVisible(true);
  front.SetEnabled(false);
  EXPECT_EQ(Hit(150, 930), "backButton");
  front.SetEnabled(true);

  // Half the reference resolution: layout units are two pixels. The button is then at x 200..600, y 760..960.
  front.SetReferenceResolution({960, 540});
  EXPECT_EQ(Hit(550, 800), "frontButton");
  EXPECT_EQ(Hit(150, 930), "backButton");

  // A wide window: matching the width scales by 2 (x 200..600, y 200..400 from the bottom), matching the height
  // by 1 (x 100..300, y 100..200).
  front.SetMatchWidthOrHeight(0);
  EXPECT_EQ(Hit(550, 540 - 300, 1920, 540), "frontButton");
  front.SetMatchWidthOrHeight(1);
  EXPECT_EQ(Hit(550, 540 - 300, 1920, 540), "");
  EXPECT_EQ(Hit(250, 540 - 150, 1920, 540), "frontButton");
}

TEST_F(HitTestScene, AFullScreenDialogBlocksTheHudBehindIt) {
  SceneObject& hud = Layer("hud", 0).Object();
  MakeButton(hud, "pause", {100, 100}, {200, 100});
  MakeButton(hud, "horn", {1600, 900}, {200, 100});
  SceneObject& dialog = Layer("dialog", 10).Object();
  SceneObject& backdrop = rt.CreateObject("backdrop", &dialog);
  backdrop.AddComponent<UiRect>(Vec2{0, 0}, Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{0, 0}, Vec2{0, 0});
  Image& shade = backdrop.AddComponent<Image>("", Color{0, 0, 0, 0.6f});
  MakeButton(backdrop, "close", {860, 490}, {200, 100});

  EXPECT_EQ(Hit(150, 930), "");
  EXPECT_EQ(Hit(1700, 150), "");
  EXPECT_EQ(Hit(900, 540), "close");

  // A backdrop that lets presses through, then a dialog that is gone.
  shade.SetRaycastTarget(false);
  EXPECT_EQ(Hit(150, 930), "pause");
  shade.SetRaycastTarget(true);
  shade.SetEnabled(false);
  EXPECT_EQ(Hit(150, 930), "pause");
  shade.SetEnabled(true);
  dialog.SetActive(false);
  EXPECT_EQ(Hit(150, 930), "pause");
  EXPECT_EQ(Hit(900, 540), "");
}

TEST_F(HitTestScene, AScrollViewsContentIsReachedOnlyInsideItsViewportAndWhereItIsScrolled) {
  SceneObject& menu = Layer("menu", 0).Object();
  SceneObject& viewport = Box(menu, "viewport", {100, 100}, {300, 200});   // window y 780..980
  SceneObject& content = Box(viewport, "content", {0, -400}, {300, 600});  // laid out; the view places it
  auto& view = viewport.AddComponent<ScrollView>(content.Handle());
  MakeButton(content, "topRow", {0, 500}, {300, 100});
  MakeButton(content, "bottomRow", {0, 0}, {300, 100});

  // At the top: the top row fills the viewport's upper half, the bottom row lies 400 below the viewport.
  EXPECT_EQ(Hit(200, 800), "topRow");
  EXPECT_EQ(Hit(200, 1300), "");  // where the bottom row is laid out, clipped away

  view.SetVerticalPosition(0);
  EXPECT_EQ(Hit(200, 950), "bottomRow");
  EXPECT_EQ(Hit(200, 800), "");
  EXPECT_EQ(Hit(200, 450), "");  // the top row, now above the viewport
}

}  // namespace
