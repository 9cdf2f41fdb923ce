#include "scenes/main_menu_scene.h"

#include <string>

#include "frontend/garage/garage_builder.h"
#include "frontend/garage/vehicle_selection_controller.h"
#include "frontend/menu/level_selection_controller.h"
#include "frontend/menu/main_menu_controller.h"
#include "frontend/menu/menu_manager_controller.h"
#include "frontend/menu/mode_selection_handler.h"
#include "frontend/splash/loading_screen.h"
#include "frontend/widgets/backdrop_motion.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

using engine::SceneObject;
using engine::ui::AddBox;
using engine::ui::AddFill;
using engine::ui::Vec2;

// Menu screens draw under their panels; the loading overlay (its own builder) covers them all.
constexpr int kScreenLayer = 10;
constexpr int kPanelLayer = 30;

// Shared by all three level screens; the content width and the card positions follow from these
// three numbers.
constexpr int kLevelCards = 10;
constexpr float kCardWidth = 320;
constexpr float kCardGap = 40;

const engine::Color kLockColor{0.04f, 0.05f, 0.08f, 0.82f};
const engine::Color kBackdropColor{0.1f, 0.12f, 0.18f, 1};

// Without a parent the layer becomes a root object. The active state is given at creation, so a
// hidden screen is not switched on first and off again later.
SceneObject& Layer(engine::Runtime& rt, const char* name, int order, bool active, SceneObject* parent = nullptr) {
  SceneObject& o = rt.CreateObject(name, parent, active);
  o.AddComponent<engine::ui::ScreenLayer>(order);
  return o;
}

// Returns the label so that a caller can hand it to a controller that rewrites its text, as
// CoinBar's callers do.
engine::ui::Label& Text(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text,
                        Vec2 anchor, Vec2 size, int fontSize = 40) {
  auto& label = engine::ui::AddLabel(rt, parent, name, text, anchor, size, fontSize);
  label.SetColor(engine::Color::White());
  return label;
}

// A button with its caption on child "Label", bound to `operation` of `target` with `argument`.
engine::ui::Button& MakeButton(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                               const std::string& caption, Vec2 anchor, Vec2 size, engine::Component& target,
                               const std::string& operation, const engine::OpArg& argument = {},
                               const std::string& style = "button") {
  engine::ui::Button& button = engine::ui::AddButton(rt, parent, name, caption, anchor, size, style);
  button.AddBinding(target, operation, argument);
  return button;
}

// Cell `index` of `count` side by side across `parent` (from x 0.03 to 0.97), `height` layout units high at the
// height `y`: rows that share out whatever width the screen's safe area leaves.
void PlaceInRow(SceneObject& o, int index, int count, float y, float height, float gap = 24) {
  constexpr float kFrom = 0.03f, kTo = 0.97f;
  const float cell = (kTo - kFrom) / static_cast<float>(count);
  auto* rect = o.GetComponent<engine::ui::UiRect>();
  rect->SetAnchors({kFrom + cell * static_cast<float>(index), y}, {kFrom + cell * static_cast<float>(index + 1), y});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetAnchoredPosition({});
  rect->SetSize({-gap, height});
}

// The balance at the top right: a coin and the label the screen's controller writes.
engine::ui::Label& CoinBar(engine::Runtime& rt, SceneObject& screen) {
  SceneObject& bar = engine::ui::AddPanel(rt, screen, "CoinBar", {0.97f, 0.95f}, {300, 90}, "chip");
  engine::ui::AddIcon(rt, bar, "Icon", "coin", {0.04f, 0.5f}, {70, 70});
  engine::ui::Label& coins = Text(rt, bar, "Coins", "0", {0.95f, 0.5f}, {190, 76}, 44);
  coins.SetAlignment(engine::ui::TextAlignment::Right);
  coins.SetColor(engine::ui::ThemeOf(rt).ColorOr("coin", engine::Color::White()));
  return coins;
}

// A full-screen picture shown while a scene loads.
SceneObject& LoadingPicture(engine::Runtime& rt, SceneObject& screen) {
  // Created hidden. Being a child of its screen, the picture can show only while that screen is
  // active, which is why the mode screen and each level screen get one of their own.
  SceneObject& picture = AddFill(rt, screen, "LoadingPicture", false);
  picture.AddComponent<engine::ui::Image>("menu/loading", kBackdropColor);
  Text(rt, picture, "Label", "Loading...", {0.5f, 0.5f}, {600, 100}, 56);
  return picture;
}

// The menus' picture behind everything, over the ad bands too, drifting slowly, with cars' lights driving along its
// road: two lanes, the near one to the left.
void Backdrop(engine::Runtime& rt, SceneObject& screen) {
  SceneObject& backdrop = AddFill(rt, screen, "Backdrop");
  backdrop.GetComponent<engine::ui::UiRect>()->SetOutsideSafeArea(true);
  backdrop.AddComponent<engine::ui::Image>("ui/menu_backdrop", engine::Color::White());
  SceneObject& traffic = AddFill(rt, screen, "Traffic");
  traffic.GetComponent<engine::ui::UiRect>()->SetOutsideSafeArea(true);
  auto& motion = screen.AddComponent<BackdropMotion>();
  motion.picture = &backdrop;
  struct Lane {
    float y, speed, front;  // front: the x anchor of the headlights on the car, 0..1
  };
  constexpr Lane kLanes[] = {{0.105f, 0.045f, 0.92f}, {0.035f, -0.06f, 0.08f}};
  constexpr float kStarts[] = {0.05f, 0.42f, 0.77f};
  int n = 0;
  for (const Lane& lane : kLanes)
    for (float start : kStarts) {
      const float x = lane.speed > 0 ? start : 1 - start;
      SceneObject& car = AddBox(rt, traffic, "Car" + std::to_string(++n), {x, lane.y}, {96, 26});
      car.AddComponent<engine::ui::Image>("", engine::Color{0.05f, 0.06f, 0.09f, 0.9f}).SetRaycastTarget(false);
      AddBox(rt, car, "Headlight", {lane.front, 0.5f}, {16, 12})
          .AddComponent<engine::ui::Image>("", engine::Color{1, 0.93f, 0.62f, 1})
          .SetRaycastTarget(false);
      AddBox(rt, car, "Taillight", {1 - lane.front, 0.5f}, {12, 10})
          .AddComponent<engine::ui::Image>("", engine::Color{0.95f, 0.18f, 0.16f, 1})
          .SetRaycastTarget(false);
      motion.cars.push_back({&car, lane.speed});
    }
}

// Back at the bottom left, clear of the row of cards and of the play button.
void BackButton(engine::Runtime& rt, SceneObject& screen, engine::Component& target) {
  engine::ui::Button& back = engine::ui::AddIconButton(rt, screen, "BackButton", "back", {0, 0}, 110, "secondary");
  back.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({30, 30});
  back.AddBinding(target, "BackButtonClicked");
}

engine::Ref<engine::media::AudioSource> ClickSound(engine::Runtime& rt) {
  SceneObject& sounds = rt.CreateObject("MenuSounds");
  auto& source = rt.CreateObject("buttonSound", &sounds).AddComponent<engine::media::AudioSource>();
  // A missing file is logged by the clip cache; the click then stays silent.
  source.SetClip(std::string("audio/button_click"));
  // The menu's theme loops under every menu screen from the scene's start.
  auto& music = rt.CreateObject("menuMusic", &sounds).AddComponent<engine::media::AudioSource>();
  music.SetGroup(engine::media::AudioSource::Group::Music);
  music.SetLoop(true);
  if (music.SetClip(std::string("audio/music_menu"))) music.Play();
  return engine::Ref<engine::media::AudioSource>(&source);
}

MainMenuController& BuildMainScreen(engine::Runtime& rt, engine::Ref<engine::media::AudioSource> click) {
  SceneObject& screen = Layer(rt, "MainMenuCanvas", kScreenLayer, true);
  Backdrop(rt, screen);
  auto& menu = screen.AddComponent<MainMenuController>();
  menu.buttonSound = click;
  engine::ui::AddTitle(rt, screen, "Title", "Taxi", {0.5f, 0.8f}, {900, 180}, 120);
  menu.myCoinsTxt = &CoinBar(rt, screen);

  MakeButton(rt, screen, "PlayButton", "Play", {0.5f, 0.52f}, {460, 140}, menu, "PlayButtonClicked", {}, "primary");
  MakeButton(rt, screen, "CoinsButton", "+1,000 coins (video)", {0.5f, 0.36f}, {460, 100}, menu,
             "GetThousandCoinsButton");
  struct Small {
    const char* name;
    const char* caption;
    const char* operation;
  };
  constexpr Small kRow[] = {{"AboutUsButton", "About Us", "AboutUsButtonClicked"},
                            {"RateUsButton", "Rate Us", "RateUsButtonClicked"},
                            {"MoreAppsButton", "More Apps", "MoreApps"},
                            {"PrivacyButton", "Privacy", "Privacy"},
                            {"CrossPromoButton", "Our Other Game", "CPButton"}};
  for (int i = 0; i < 5; ++i) {
    engine::ui::Button& b = MakeButton(rt, screen, kRow[i].name, kRow[i].caption, {0.5f, 0.1f}, {0, 90}, menu,
                                       kRow[i].operation, {}, "secondary");
    PlaceInRow(b.Object(), i, 5, 0.1f, 90);
    if (i == 1) menu.btnRateUs = &b.Object();
  }

  // The about-us panel lies over the menu, with its own layer so that it covers the menu's buttons.
  SceneObject& about = Layer(rt, "AboutUsPanel", kPanelLayer, false, &screen);
  SceneObject& panel = engine::ui::AddDialog(rt, about, {1100, 640});
  engine::ui::AddTitle(rt, panel, "Title", "About Us", {0.5f, 0.85f}, {800, 100});
  Text(rt, panel, "Body", "A taxi-driving game: fares, parking, free driving and offroad tracks.", {0.5f, 0.55f},
       {980, 200}, 36);
  MakeButton(rt, panel, "CloseButton", "Close", {0.5f, 0.14f}, {300, 100}, menu, "CloseAboutUs");
  menu.aboutUsScreen = &about;
  return menu;
}

// Modes in "CurrentMode" order; locks are scene data: only offroad carries one.
struct ModeEntry {
  const char* name;
  const char* caption;
  const char* operation;
  bool locked;
  const char* picture;
};
constexpr ModeEntry kModes[] = {
    {"RideModeButton", "Taxi Rides", "RideModeSelected", false, "mode_ride"},
    {"ParkingModeButton", "Parking", "ParkingModeSelected", false, "mode_parking"},
    {"FreeModeButton", "Free Drive", "FreeMode", false, "mode_free"},
    {"OffroadModeButton", "Offroad", "OffroadModeSelected", true, "mode_offroad"},
};

ModeSelectionHandler& BuildModeScreen(engine::Runtime& rt, engine::Ref<engine::media::AudioSource> click) {
  SceneObject& screen = Layer(rt, "ModeSelectionCanvas", kScreenLayer, false);
  Backdrop(rt, screen);
  auto& modes = screen.AddComponent<ModeSelectionHandler>();
  modes.buttonSound = click;
  modes.ModeScreen = &screen;
  engine::ui::AddTitle(rt, screen, "Title", "Choose a Mode", {0.5f, 0.86f}, {900, 120}, 72);
  modes.myCoinsTxt = &CoinBar(rt, screen);
  for (int i = 0; i < 4; ++i) {
    const ModeEntry& entry = kModes[i];
    engine::ui::Button& button =
        MakeButton(rt, screen, entry.name, entry.caption, {0.5f, 0.5f}, {0, 420}, modes, entry.operation);
    PlaceInRow(button.Object(), i, 4, 0.5f, 420, 40);
    // The mode's picture above its caption, which moves to the card's foot.
    engine::ui::AddIcon(rt, button.Object(), "Picture", entry.picture, {0.5f, 0.64f}, {210, 210});
    auto* caption = button.Object().FindChild("Label")->GetComponent<engine::ui::UiRect>();
    caption->SetAnchors({0, 0.04f}, {1, 0.3f});
    if (!entry.locked) {
      modes.locked_Mode_Images.emplace_back();
      continue;
    }
    SceneObject& lock = AddFill(rt, button.Object(), "Lock");
    lock.AddComponent<engine::ui::Image>("", kLockColor.WithAlpha(0.97f)).SetLook("button");
    lock.AddComponent<engine::ui::Button>().AddBinding(modes, "Unlock_Mode_By_Watching_Ad", i);
    engine::ui::AddIcon(rt, lock, "LockIcon", "lock", {0.5f, 0.62f}, {110, 110});
    Text(rt, lock, "Label", "Unlock (video)", {0.5f, 0.2f}, {300, 80}, 32);
    modes.locked_Mode_Images.emplace_back(&lock);
  }
  BackButton(rt, screen, modes);
  modes.LoadingScreen = &LoadingPicture(rt, screen);
  return modes;
}

// `pictures` names the mode's card pictures: "ui/levels/<pictures>_<level>".
LevelSelectionController& BuildLevelScreen(engine::Runtime& rt, const char* name, const std::string& title,
                                           const char* pictures, engine::Ref<engine::media::AudioSource> click) {
  SceneObject& screen = Layer(rt, name, kScreenLayer, false);
  Backdrop(rt, screen);
  auto& levels = screen.AddComponent<LevelSelectionController>();
  levels.buttonSound = click;
  levels.scrollSound = click;
  engine::ui::AddTitle(rt, screen, "Title", title, {0.5f, 0.88f}, {900, 120}, 72);
  levels.myCoinsTxt = &CoinBar(rt, screen);

  // Ten cards side by side in a viewport narrower than they are, scrolled horizontally. The viewport spans the safe
  // area between the arrows, so no card hides under a band an ad takes. The content is the viewport's width plus one
  // card step per level, so that the controller's scroll position N / 10 brings card N to the viewport's left edge
  // whatever its width, the later ones beside it: the screen opens on the level to play (and on card 1, one step in,
  // for a mode never played, whose position is 0).
  SceneObject& viewport = engine::ui::AddSpan(rt, screen, "Scroll", {0, 0.52f}, {1, 0.52f}, {100, 520});
  SceneObject& content = rt.CreateObject("Content", &viewport);
  constexpr float kStep = kCardWidth + kCardGap;
  content.AddComponent<engine::ui::UiRect>(Vec2{0, 0}, Vec2{1, 1}, Vec2{0, 0.5f}, Vec2{}, Vec2{kLevelCards * kStep, 0});
  auto& scroll = viewport.AddComponent<engine::ui::ScrollView>(content.Handle());
  scroll.SetHorizontal(true);
  scroll.SetVertical(false);
  levels.scrollRect = &scroll;
  const engine::ui::Theme& theme = engine::ui::ThemeOf(rt);
  for (int card = 0; card < kLevelCards; ++card) {
    const int level = card + 1;
    SceneObject& object = rt.CreateObject("Card_" + std::to_string(level), &content);
    object.AddComponent<engine::ui::UiRect>(Vec2{0, 0.5f}, Vec2{0, 0.5f}, Vec2{0, 0.5f},
                                            Vec2{kCardGap / 2 + static_cast<float>(level) * kStep, 0},
                                            Vec2{kCardWidth, 440});
    object.AddComponent<engine::ui::Image>("", theme.ColorOf("card")).SetLook("card");
    auto& button = object.AddComponent<engine::ui::Button>();
    button.AddBinding(levels, "SelectButtonClicked", level);
    // Level 1 is open from the start; the others open with their flags.
    button.SetInteractable(card == 0);
    // The level's picture (its streets, start, coins and fare, drawn from its data), its number on a badge over
    // the picture's corner, and the stars it has earned.
    SceneObject& picture = AddBox(rt, object, "Picture", {0.5f, 0.58f}, {280, 175});
    picture.AddComponent<engine::ui::Image>("ui/levels/" + std::string(pictures) + "_" + std::to_string(level));
    Text(rt, object, "Label", "Level " + std::to_string(level), {0.5f, 0.9f}, {280, 60}, 36);
    SceneObject& badge = engine::ui::AddPanel(rt, object, "Badge", {0.16f, 0.74f}, {84, 84}, "chip");
    engine::ui::AddTitle(rt, badge, "Number", std::to_string(level), {0.5f, 0.5f}, {76, 76}, 54);
    SceneObject& stars = AddBox(rt, object, "Stars", {0.5f, 0.2f}, {240, 70});
    for (int star = 0; star < 3; ++star)
      engine::ui::AddIcon(rt, stars, "Star" + std::to_string(star + 1), "star_empty",
                          {0.17f + 0.33f * static_cast<float>(star), 0.5f}, star == 1 ? Vec2{66, 66} : Vec2{56, 56});
    levels.levelCards.emplace_back(&object);
    levels.levelStars.emplace_back(&stars);
    if (card == 0) {
      levels.AdLevelCards.emplace_back();
      continue;
    }
    SceneObject& overlay = AddFill(rt, object, "AdOverlay");
    overlay.AddComponent<engine::ui::Image>("", kLockColor).SetLook("card");
    overlay.AddComponent<engine::ui::Button>().AddBinding(levels, "WatchVideoToUnlockLevel", card);
    engine::ui::AddIcon(rt, overlay, "Lock", "lock", {0.5f, 0.6f}, {120, 120});
    SceneObject& unlock = engine::ui::AddPanel(rt, overlay, "Unlock", {0.5f, 0.12f}, {280, 80}, "button");
    unlock.GetComponent<engine::ui::Image>()->SetColor(theme.ColorOf("primary"));
    unlock.GetComponent<engine::ui::Image>()->SetRaycastTarget(false);
    engine::ui::AddIcon(rt, unlock, "Video", "video", {0.08f, 0.5f}, {56, 56});
    Text(rt, unlock, "Label", "Unlock", {0.95f, 0.5f}, {180, 60}, 32);
    levels.AdLevelCards.emplace_back(&overlay);
  }

  // The arrows and the select button's looks; the cards themselves take the presses.
  SceneObject& left = engine::ui::AddIcon(rt, screen, "btnLeft", "arrow_left", {0.01f, 0.52f}, {80, 120});
  levels.btnLeft = &left;
  SceneObject& right = engine::ui::AddIcon(rt, screen, "btnRight", "arrow_right", {0.99f, 0.52f}, {80, 120});
  levels.btnRight = &right;
  levels.btnSelect = &MakeButton(rt, screen, "btnSelect", "Play Level 1", {0.5f, 0.1f}, {400, 100}, levels,
                                 "SelectButtonClicked", levels.currentLevelSelected, "primary")
                          .Object();
  SceneObject& disabled = AddBox(rt, screen, "btnSelect_Disabled", {0.5f, 0.1f}, {400, 100}, false);
  disabled.AddComponent<engine::ui::Image>("", kLockColor).SetLook("button");
  levels.btnSelect_Disabled = &disabled;
  SceneObject& lock = engine::ui::AddIcon(rt, disabled, "iconLock", "lock", {0.92f, 0.5f}, {70, 70});
  levels.iconLock = &lock;
  BackButton(rt, screen, levels);
  levels.loadingScreen = &LoadingPicture(rt, screen);
  return levels;
}

}  // namespace

MainMenuParts BuildMainMenu(engine::Runtime& rt) {
  MainMenuParts parts;
  rt.CreateObject("MenuManager").AddComponent<MenuManagerController>();
  const engine::Ref<engine::media::AudioSource> click = ClickSound(rt);

  MainMenuController& menu = BuildMainScreen(rt, click);
  const GarageScreen garage = BuildGarage(rt);
  ModeSelectionHandler& modes = BuildModeScreen(rt, click);
  LevelSelectionController& ride = BuildLevelScreen(rt, "RideMode_Selection", "Taxi Rides", "ride", click);
  LevelSelectionController& parking = BuildLevelScreen(rt, "ParkingMode_Selection", "Parking", "parking", click);
  LevelSelectionController& offroad = BuildLevelScreen(rt, "Offroad_Levels_selection", "Offroad", "offroad", click);

  menu.vehicleSelectionCanvas = garage.screen;
  if (garage.controller) {
    garage.controller->mainMenuCanvas = &menu.Object();
    garage.controller->ModeSelectionCanvas = &modes.Object();
  }
  modes.VehicleScreen = garage.screen;
  modes.RideMode_Selection = &ride.Object();
  modes.ParkingMode_Selection = &parking.Object();
  modes.Offroad_Levels_selection = &offroad.Object();
  for (LevelSelectionController* levels : {&ride, &parking, &offroad}) {
    levels->vehicleSelectionCanvas = garage.screen;
    levels->ModeSelectionScreen = &modes.Object();
  }

  // One overlay serves the whole run; a menu built again finds the one that persists.
  if (!Loading_Screen::Instance()) BuildLoadingOverlay(rt);

  parts.menu = &menu;
  parts.modes = &modes;
  parts.ride = &ride;
  parts.parking = &parking;
  parts.offroad = &offroad;
  return parts;
}

}  // namespace taxi
