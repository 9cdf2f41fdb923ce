// Every screen of the game, reached the way a player reaches it (the screen walks of docs/screens/), laid out at
// the sizes a phone and a small window give: text stays in its box, no two buttons the player can reach overlap,
// and no ad the package shows covers a button or a text of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mediation/package_commands.h"
#include "platform/launch/run.h"
#include "platform/launch/script.h"
#include "platform/render/font_atlas.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/ad_bands.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/text_fit.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_walk.h"
#include "scenes/game_commands.h"
#include "scenes/game_scenes.h"

namespace {

namespace ui = engine::ui;
namespace fs = std::filesystem;

// The source tree's root, fixed when compiling, so the walk list, theme and scripts are found from
// any working directory.
const fs::path kRoot = TAXI_SOURCE_DIR;

struct Walk {
  std::string script;
  std::vector<std::string> args;
};

// gtest calls it to name the walk in a failure message.
void PrintTo(const Walk& walk, std::ostream* os) { *os << walk.script; }

std::vector<Walk> ReadWalks() {
  std::ifstream in(kRoot / "docs/screens/walks.txt");
  std::vector<Walk> walks;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Walk walk;
    words >> walk.script;
    for (std::string w; words >> w;) walk.args.push_back(w);
    walks.push_back(walk);
  }
  return walks;
}

std::string PathOf(const engine::SceneObject& o) {
  std::string path = o.Name();
  for (const engine::SceneObject* p = o.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

// A rectangle with negative sides counts as empty; without the test, -2 by -3 would count as 6.
float Area(const ui::Rect& r) { return r.width > 0 && r.height > 0 ? r.width * r.height : 0; }

bool Within(const ui::Rect& inner, const ui::Rect& outer) {
  // One pixel of slack on each side lets a slightly overshooting edge, such as 1280.6 in a window
  // of 1280, pass.
  constexpr float kSlack = 1;
  return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
         inner.x + inner.width <= outer.x + outer.width + kSlack &&
         inner.y + inner.height <= outer.y + outer.height + kSlack;
}

// An object is not its own ancestor, so the text check in ScreenChecker compares for equality as
// well.
bool IsAncestor(const engine::SceneObject* a, const engine::SceneObject* b) {
  for (const engine::SceneObject* o = b->Parent(); o; o = o->Parent())
    if (o == a) return true;
  return false;
}

// Checks one screen at one window size; what is wrong goes to `problems`.
class ScreenChecker {
 public:
  ScreenChecker(engine::render::FontAtlas& atlas, std::vector<std::string>& problems)
      : measure_(atlas), problems_(problems) {}

  // Gathers texts, covering images and reachable buttons in one walk from back to front, and
  // compares them only afterwards, because what covers or overlaps a text may be drawn later.
  // Problems of a label by itself (too long, off the screen, under an ad) are reported during the
  // walk.
  void Check(engine::Runtime& rt, const std::string& screen, ui::Vec2 window) {
    ++screens_;
    const ui::Theme& theme = ui::ThemeOf(rt);
    const ui::Rect whole{0, 0, window.x, window.y};
    std::vector<ui::Rect> ads;
    for (const ui::ShownAd& ad : ui::ShownAds(rt)) ads.push_back(ui::AdRectOf(ad, window));
    const std::string where = screen + " at " + std::to_string(static_cast<int>(window.x)) + "x" +
                              std::to_string(static_cast<int>(window.y)) + ": ";

    struct Reached {
      const ui::Button* button;
      ui::Rect rect;
    };
    std::vector<Reached> reached;
    struct Shown {
      const engine::SceneObject* object;
      std::string name;
      ui::Rect rect;
      int order;  // drawing order
    };
    std::vector<Shown> texts;
    struct Cover {
      ui::Rect rect;
      int order;
    };
    std::vector<Cover> covers;  // images drawn mostly opaque
    int order = 0;
    for (const ui::ScreenLayer* layer : ui::LayersBackToFront(rt)) {
      ui::WalkLayer(*layer, window, [&](const ui::UiNode& node) {
        const ui::Rect visible = ui::Intersect(node.rect, node.clip);
        if (Area(visible) <= 0) return;
        // One number per visible node, shared by its images and its labels, so the strict
        // comparison below never lets a node's own background hide its text.
        ++order;
        for (const ui::Image* image : node.object->GetComponents<ui::Image>())
          if (image->IsActiveAndEnabled() && image->GetColor().a >= 0.6f) covers.push_back({visible, order});
        for (const ui::Label* label : node.object->GetComponents<ui::Label>()) {
          if (!label->IsActiveAndEnabled() || label->Text().empty() || label->GetColor().a <= 0) continue;
          ++labels_;
          const std::string name = "label " + PathOf(*node.object) + " \"" + label->Text() + "\"";
          // Measured against the whole box and not the visible part, so text scrolled half out of
          // view is no failure.
          const ui::FittedText fit = ui::FitLabel(measure_, theme, *label, node.rect, node.scale);
          if (!fit.fits)
            problems_.push_back(where + name + " leaves its box (" + std::to_string(fit.width) + " x " +
                                std::to_string(fit.height) + " px of text in " + std::to_string(node.rect.width) +
                                " x " + std::to_string(node.rect.height) + ")");
          // Only nodes clipped by nothing but the window are held to it; what sits in a narrower
          // clip may reach past it.
          if (node.clip == whole && !Within(node.rect, whole)) problems_.push_back(where + name + " leaves the screen");
          // Text on other layers may lie under an ad; buttons are checked against ads on every
          // layer further down.
          if (layer->FollowsSafeArea())
            for (const ui::Rect& ad : ads)
              if (Area(ui::Intersect(visible, ad)) > 4) problems_.push_back(where + "an ad covers " + name);
          texts.push_back({node.object, name, visible, order});
        }
        const ui::Button* button = node.object->GetComponent<ui::Button>();
        if (!button || !button->Pressable()) return;
        // A button counts when a press on the middle of what shows of it reaches it.
        const ui::Vec2 c = visible.Center();
        // HitTest counts y from the other edge than the walk's rectangles, so in a window 720 high
        // 100 becomes 620.
        if (ui::HitTest(rt, c.x, window.y - c.y, static_cast<int>(window.x), static_cast<int>(window.y)) != button)
          return;
        reached.push_back({button, visible});
      });
    }
    // Text of one thing lying on a button of another reads as neither; text that a panel drawn later hides
    // altogether (a dialog's backdrop, a lock over a card) is not on show.
    for (const Shown& text : texts) {
      // One image has to hide the whole text; a text half hidden, or hidden by two images
      // together, still counts as shown.
      const bool covered = std::any_of(covers.begin(), covers.end(), [&](const Cover& c) {
        return c.order > text.order && Within(text.rect, c.rect);
      });
      if (covered) continue;
      for (const Reached& r : reached) {
        const engine::SceneObject* b = &r.button->Object();
        // A button's own caption, or a button inside the text's object, overlaps by design.
        if (b == text.object || IsAncestor(b, text.object) || IsAncestor(text.object, b)) continue;
        // Overlaps up to 4 square pixels are let through: 2 x 2 passes, 3 x 2 is reported.
        if (Area(ui::Intersect(text.rect, r.rect)) > 4)
          problems_.push_back(where + text.name + " overlaps button " + PathOf(*b));
      }
    }
    for (std::size_t i = 0; i < reached.size(); ++i) {
      const std::string name = "button " + PathOf(reached[i].button->Object());
      for (const ui::Rect& ad : ads)
        if (Area(ui::Intersect(reached[i].rect, ad)) > 4) problems_.push_back(where + "an ad covers " + name);
      for (std::size_t k = i + 1; k < reached.size(); ++k) {
        const engine::SceneObject* a = &reached[i].button->Object();
        const engine::SceneObject* b = &reached[k].button->Object();
        if (IsAncestor(a, b) || IsAncestor(b, a)) continue;
        if (Area(ui::Intersect(reached[i].rect, reached[k].rect)) > 4)
          problems_.push_back(where + name + " overlaps button " + PathOf(*b));
      }
    }
  }

  int Screens() const { return screens_; }
  int Labels() const { return labels_; }

 private:
  engine::render::AtlasTextMeasure measure_;
  // Belongs to the caller and must outlive the checker.
  std::vector<std::string>& problems_;
  // Counts checks, so one screenshot at two sizes adds 2.
  int screens_ = 0;
  int labels_ = 0;
};

class ScreenLayout : public ::testing::TestWithParam<Walk> {};

// Plays one walk through the game's launcher and checks the layout at each screenshot command. The
// checker collects problems instead of failing at the first, so one run lists them together.
TEST_P(ScreenLayout, KeepsTextInItsBoxButtonsApartAndAdsOffThemAt1280x720And800x480) {
  const Walk& walk = GetParam();
  // The font the game draws with: the theme document's first that can be read.
  std::ifstream themeFile(kRoot / "content/ui/theme.json");
  std::ostringstream themeText;
  themeText << themeFile.rdbuf();
  std::string themeError;
  const std::optional<ui::Theme> theme = ui::ReadTheme(themeText.str(), &themeError);
  ASSERT_TRUE(theme) << themeError;
  engine::render::FontAtlas atlas;
  bool loaded = false;
  // Once a font has loaded, || skips the rest, so the order in the theme decides.
  for (const std::string& font : theme->fonts) loaded = loaded || atlas.Load(font, nullptr);
  ASSERT_TRUE(loaded) << "no UI font installed (scripts/setup.sh installs it)";

  std::vector<std::string> args = walk.args;
  args.push_back("--script");
  args.push_back((kRoot / "docs/screens" / walk.script).string());
  const fs::path cwd = fs::current_path();
  fs::current_path(kRoot);  // the walks name their files from the repository's root
  engine::launch::CommandLine cl = engine::launch::ParseCommandLine(args);
  ASSERT_TRUE(cl.error.empty()) << cl.error;

  std::vector<std::string> problems;
  ScreenChecker checker(atlas, problems);
  engine::launch::RunHooks hooks;
  hooks.discardTrace = true;
  hooks.window = [&](engine::Runtime& rt, const engine::launch::ScriptCommand& cmd) -> std::string {
    if (cmd.kind != engine::launch::ScriptCommand::Kind::Screenshot) return "a screen walk only takes screenshots";
    // Both sizes look at the same moment of the game, since no frame runs between them.
    for (ui::Vec2 size : {ui::Vec2{1280, 720}, ui::Vec2{800, 480}}) checker.Check(rt, cmd.path, size);
    return "";
  };
  engine::launch::GameEntry game{taxi::RegisterGameScenes, taxi::kFirstScene, quantora::RunPackageCommand,
                                 taxi::RunGameCommand};
  std::ostringstream err;
  const int code = engine::launch::Run(cl.options, game, err, hooks);
  // Put back before the checks below, which can leave the test early; the directory is shared by
  // the whole process.
  fs::current_path(cwd);

  ASSERT_EQ(code, engine::launch::kExitOk) << err.str();
  // A walk without screenshots or text would otherwise pass with an empty problem list.
  EXPECT_GT(checker.Screens(), 0) << walk.script << " reached no screen";
  EXPECT_GT(checker.Labels(), 0) << walk.script << " showed no text";
  std::string all;
  for (const std::string& p : problems) all += "\n  " + p;
  EXPECT_TRUE(problems.empty()) << walk.script << ":" << all;
}

INSTANTIATE_TEST_SUITE_P(EveryWalk, ScreenLayout, ::testing::ValuesIn(ReadWalks()),
                         [](const ::testing::TestParamInfo<Walk>& info) {
                           // gtest allows only letters, digits and underscores here and wants each
                           // name once: a-b.txt becomes a_b. Two walks must therefore differ in
                           // the part before the first dot.
                           std::string name = info.param.script.substr(0, info.param.script.find('.'));
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
