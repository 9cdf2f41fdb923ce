#include "scenes/main_menu_scene.h"

#include <string>

#include "frontend/garage/garage_builder.h"
#include "frontend/garage/vehicle_selection_controller.h"
#include "frontend/menu/level_selection_controller.h"
#include "frontend/menu/main_menu_controller.h"
#include "frontend/menu/menu_manager_controller.h"
#include "frontend/menu/mode_selection_handler.h"
#include "frontend/splash/loading_screen.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/scroll_view.h"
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

constexpr int kLevelCards = 10;
constexpr float kCardWidth = 320;
constexpr float kCardGap = 40;

const engine::Color kButtonColor{0.15f, 0.15f, 0.15f, 0.8f};
const engine::Color kLockColor{0.05f, 0.05f, 0.05f, 0.85f};
const engine::Color kBackdropColor{0.1f, 0.12f, 0.18f, 1};

SceneObject& Layer(engine::Runtime& rt, const char* name, int order, bool active, SceneObject* parent = nullptr) {
  SceneObject& o = rt.CreateObject(name, parent, active);
  o.AddComponent<engine::ui::ScreenLayer>(order);
  return o;
}

engine::ui::Label& Text(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text,
                        Vec2 anchor, Vec2 size, int fontSize = 40) {
  auto& label = engine::ui::AddLabel(rt, parent, name, text, anchor, size, fontSize);
  label.SetColor(engine::Color::White());
  return label;
}

// A button with its caption on child "Label", bound to `operation` of `target` with `argument`.
engine::ui::Button& MakeButton(engine::Runtime& rt, SceneObject& parent, const std::string& name,
                               const std::string& caption, Vec2 anchor, Vec2 size, engine::Component& target,
                               const std::string& operation, const engine::OpArg& argument = {}) {
  SceneObject& o = AddBox(rt, parent, name, anchor, size);
  o.AddComponent<engine::ui::Image>("", kButtonColor);
  auto& button = o.AddComponent<engine::ui::Button>();
  Text(rt, o, "Label", caption, {0.5f, 0.5f}, size, 36);
  button.AddBinding(target, operation, argument);
  return button;
}

// The balance at the top right: an icon and the label the screen's controller writes.
engine::ui::Label& CoinBar(engine::Runtime& rt, SceneObject& screen) {
  SceneObject& bar = AddBox(rt, screen, "CoinBar", {0.88f, 0.92f}, {320, 90});
  bar.AddComponent<engine::ui::Image>("", kButtonColor);
  AddBox(rt, bar, "Icon", {0.15f, 0.5f}, {64, 64})
      .AddComponent<engine::ui::Image>("", engine::Color{1, 0.85f, 0.1f, 1});
  return Text(rt, bar, "Coins", "0", {0.6f, 0.5f}, {200, 80}, 44);
}

// A full-screen picture shown while a scene loads.
SceneObject& LoadingPicture(engine::Runtime& rt, SceneObject& screen) {
  SceneObject& picture = AddFill(rt, screen, "LoadingPicture", false);
  picture.AddComponent<engine::ui::Image>("menu/loading", kBackdropColor);
  Text(rt, picture, "Label", "Loading...", {0.5f, 0.5f}, {600, 100}, 56);
  return picture;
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
  AddFill(rt, screen, "Backdrop").AddComponent<engine::ui::Image>("menu/backdrop", kBackdropColor);
  auto& menu = screen.AddComponent<MainMenuController>();
  menu.buttonSound = click;
  Text(rt, screen, "Title", "Taxi", {0.5f, 0.8f}, {900, 180}, 120);
  menu.myCoinsTxt = &CoinBar(rt, screen);

  MakeButton(rt, screen, "PlayButton", "Play", {0.5f, 0.5f}, {460, 140}, menu, "PlayButtonClicked");
  MakeButton(rt, screen, "CoinsButton", "+1,000 coins (video)", {0.5f, 0.34f}, {460, 100}, menu,
             "GetThousandCoinsButton");
  MakeButton(rt, screen, "AboutUsButton", "About Us", {0.12f, 0.1f}, {260, 90}, menu, "AboutUsButtonClicked");
  menu.btnRateUs =
      &MakeButton(rt, screen, "RateUsButton", "Rate Us", {0.32f, 0.1f}, {260, 90}, menu, "RateUsButtonClicked")
           .Object();
  MakeButton(rt, screen, "MoreAppsButton", "More Apps", {0.52f, 0.1f}, {260, 90}, menu, "MoreApps");
  MakeButton(rt, screen, "PrivacyButton", "Privacy", {0.72f, 0.1f}, {260, 90}, menu, "Privacy");
  MakeButton(rt, screen, "CrossPromoButton", "Our Other Game", {0.9f, 0.1f}, {300, 90}, menu, "CPButton");

  // The about-us panel lies over the menu, with its own layer so that it covers the menu's buttons.
  SceneObject& about = Layer(rt, "AboutUsPanel", kPanelLayer, false, &screen);
  AddBox(rt, about, "Panel", {0.5f, 0.5f}, {1100, 640}).AddComponent<engine::ui::Image>("", kLockColor);
  Text(rt, about, "Title", "About Us", {0.5f, 0.72f}, {800, 100}, 64);
  Text(rt, about, "Body", "A taxi-driving game: fares, parking, free driving and offroad tracks.", {0.5f, 0.55f},
       {1000, 200}, 36);
  MakeButton(rt, about, "CloseButton", "Close", {0.5f, 0.32f}, {300, 100}, menu, "CloseAboutUs");
  menu.aboutUsScreen = &about;
  return menu;
}

// Modes in "CurrentMode" order; locks are scene data: only offroad carries one.
struct ModeEntry {
  const char* name;
  const char* caption;
  const char* operation;
  bool locked;
};
constexpr ModeEntry kModes[] = {
    {"RideModeButton", "Taxi Rides", "RideModeSelected", false},
    {"ParkingModeButton", "Parking", "ParkingModeSelected", false},
    {"FreeModeButton", "Free Drive", "FreeMode", false},
    {"OffroadModeButton", "Offroad", "OffroadModeSelected", true},
};

ModeSelectionHandler& BuildModeScreen(engine::Runtime& rt, engine::Ref<engine::media::AudioSource> click) {
  SceneObject& screen = Layer(rt, "ModeSelectionCanvas", kScreenLayer, false);
  AddFill(rt, screen, "Backdrop").AddComponent<engine::ui::Image>("menu/backdrop", kBackdropColor);
  auto& modes = screen.AddComponent<ModeSelectionHandler>();
  modes.buttonSound = click;
  modes.ModeScreen = &screen;
  Text(rt, screen, "Title", "Choose a Mode", {0.5f, 0.85f}, {900, 120}, 72);
  modes.myCoinsTxt = &CoinBar(rt, screen);
  for (int i = 0; i < 4; ++i) {
    const ModeEntry& entry = kModes[i];
    engine::ui::Button& button = MakeButton(rt, screen, entry.name, entry.caption, {0.14f + 0.24f * i, 0.5f},
                                            {380, 420}, modes, entry.operation);
    if (!entry.locked) {
      modes.locked_Mode_Images.emplace_back();
      continue;
    }
    SceneObject& lock = AddFill(rt, button.Object(), "Lock");
    lock.AddComponent<engine::ui::Image>("menu/lock", kLockColor);
    lock.AddComponent<engine::ui::Button>().AddBinding(modes, "Unlock_Mode_By_Watching_Ad", i);
    Text(rt, lock, "Label", "Unlock (video)", {0.5f, 0.2f}, {360, 80}, 32);
    modes.locked_Mode_Images.emplace_back(&lock);
  }
  MakeButton(rt, screen, "BackButton", "Back", {0.1f, 0.1f}, {240, 90}, modes, "BackButtonClicked");
  modes.LoadingScreen = &LoadingPicture(rt, screen);
  return modes;
}

LevelSelectionController& BuildLevelScreen(engine::Runtime& rt, const char* name, const std::string& title,
                                           engine::Ref<engine::media::AudioSource> click) {
  SceneObject& screen = Layer(rt, name, kScreenLayer, false);
  AddFill(rt, screen, "Backdrop").AddComponent<engine::ui::Image>("menu/backdrop", kBackdropColor);
  auto& levels = screen.AddComponent<LevelSelectionController>();
  levels.buttonSound = click;
  levels.scrollSound = click;
  Text(rt, screen, "Title", title, {0.5f, 0.88f}, {900, 120}, 72);
  levels.myCoinsTxt = &CoinBar(rt, screen);

  // Ten cards side by side in a viewport narrower than they are, scrolled horizontally.
  SceneObject& viewport = AddBox(rt, screen, "Scroll", {0.5f, 0.5f}, {1600, 520});
  SceneObject& content = rt.CreateObject("Content", &viewport);
  const float contentWidth = kLevelCards * kCardWidth + (kLevelCards + 1) * kCardGap;
  content.AddComponent<engine::ui::UiRect>(Vec2{0, 0.5f}, Vec2{0, 0.5f}, Vec2{0, 0.5f}, Vec2{},
                                           Vec2{contentWidth, 480});
  auto& scroll = viewport.AddComponent<engine::ui::ScrollView>(content.Handle());
  scroll.SetHorizontal(true);
  scroll.SetVertical(false);
  levels.scrollRect = &scroll;
  for (int card = 0; card < kLevelCards; ++card) {
    const int level = card + 1;
    SceneObject& object = rt.CreateObject("Card_" + std::to_string(level), &content);
    const float x = kCardGap + card * (kCardWidth + kCardGap);
    object.AddComponent<engine::ui::UiRect>(Vec2{0, 0.5f}, Vec2{0, 0.5f}, Vec2{0, 0.5f}, Vec2{x, 0},
                                            Vec2{kCardWidth, 440});
    object.AddComponent<engine::ui::Image>("menu/level_card", kButtonColor);
    auto& button = object.AddComponent<engine::ui::Button>();
    button.AddBinding(levels, "SelectButtonClicked", level);
    // Level 1 is open from the start; the others open with their flags.
    button.SetInteractable(card == 0);
    Text(rt, object, "Label", "Level " + std::to_string(level), {0.5f, 0.75f}, {300, 80}, 44);
    levels.levelCards.emplace_back(&object);
    if (card == 0) {
      levels.AdLevelCards.emplace_back();
      continue;
    }
    SceneObject& overlay = AddFill(rt, object, "AdOverlay");
    overlay.AddComponent<engine::ui::Image>("menu/lock", kLockColor);
    overlay.AddComponent<engine::ui::Button>().AddBinding(levels, "WatchVideoToUnlockLevel", card);
    Text(rt, overlay, "Label", "Unlock (video)", {0.5f, 0.25f}, {300, 80}, 32);
    levels.AdLevelCards.emplace_back(&overlay);
  }

  // The arrows and the select button's looks; the cards themselves take the presses.
  SceneObject& left = AddBox(rt, screen, "btnLeft", {0.04f, 0.5f}, {100, 160});
  left.AddComponent<engine::ui::Image>("menu/arrow_left", kButtonColor);
  levels.btnLeft = &left;
  SceneObject& right = AddBox(rt, screen, "btnRight", {0.96f, 0.5f}, {100, 160});
  right.AddComponent<engine::ui::Image>("menu/arrow_right", kButtonColor);
  levels.btnRight = &right;
  levels.btnSelect = &MakeButton(rt, screen, "btnSelect", "Play Level 1", {0.5f, 0.12f}, {400, 100}, levels,
                                 "SelectButtonClicked", levels.currentLevelSelected)
                          .Object();
  SceneObject& disabled = AddBox(rt, screen, "btnSelect_Disabled", {0.5f, 0.12f}, {400, 100}, false);
  disabled.AddComponent<engine::ui::Image>("", kLockColor);
  levels.btnSelect_Disabled = &disabled;
  SceneObject& lock = AddBox(rt, screen, "iconLock", {0.62f, 0.12f}, {80, 80}, false);
  lock.AddComponent<engine::ui::Image>("menu/lock", engine::Color::White());
  levels.iconLock = &lock;
  MakeButton(rt, screen, "BackButton", "Back", {0.1f, 0.1f}, {240, 90}, levels, "BackButtonClicked");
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
  LevelSelectionController& ride = BuildLevelScreen(rt, "RideMode_Selection", "Taxi Rides", click);
  LevelSelectionController& parking = BuildLevelScreen(rt, "ParkingMode_Selection", "Parking", click);
  LevelSelectionController& offroad = BuildLevelScreen(rt, "Offroad_Levels_selection", "Offroad", click);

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
