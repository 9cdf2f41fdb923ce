#include "frontend/garage/garage_builder.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "frontend/garage/auto_rotation.h"
#include "frontend/garage/cars_stats.h"
#include "frontend/garage/garage_document.h"
#include "frontend/garage/vehicle_anim_handler.h"
#include "frontend/garage/vehicle_selection_controller.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/directional_light.h"
#include "platform/graphics/mesh_renderer.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/theme.h"
#include "platform/ui/ui_build.h"
#include "platform/ui/ui_rect.h"

namespace taxi {
namespace {

using engine::SceneObject;
using engine::ui::Vec2;

// Above the menu screens, below the loading overlay.
constexpr int kGarageLayer = 20;
// The taxi meshes' origin sits at the wheels' axle height, as on the road.
constexpr float kMeshBelowOrigin = -0.3f;
// Off-screen and on-screen anchored x of the arrows, from their screen edge.
constexpr float kArrowOut = 160;
// Both are distances, and the sign depends on the side: the left arrow slides from x = -160 to
// 110, the right one from 160 to -110.
constexpr float kArrowIn = 110;

// The error_code overload makes a failed lookup read as "not there" instead of throwing.
bool ContentHas(const engine::Runtime& rt, const std::string& relative) {
  std::error_code ec;
  return std::filesystem::is_regular_file(rt.Content().Dir() / relative, ec);
}

// The unit cube on `o`, in `color`: the showroom's floor, walls and turntables.
void Slab(engine::Runtime& rt, SceneObject& o, const engine::Color& color) {
  if (!ContentHas(rt, "meshes/cube.glb")) return;
  auto& renderer = o.AddComponent<engine::graphics::MeshRenderer>();
  renderer.SetMesh("meshes/cube");
  if (auto material = renderer.OwnMaterial(0)) material->SetBaseColor(color);
}

// A box at `position` from the point `anchor` of its parent.
SceneObject& Box(engine::Runtime& rt, SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                 Vec2 size, bool active = true) {
  // AddBox takes the size before the position, the reverse of this helper. Both are Vec2, so a
  // mix-up would compile.
  return engine::ui::AddBox(rt, parent, name, anchor, size, active, position);
}

engine::ui::Label& Text(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& text,
                        Vec2 anchor, Vec2 position, Vec2 size, int fontSize = 40) {
  auto& label = Box(rt, parent, name, anchor, position, size).AddComponent<engine::ui::Label>(text, fontSize);
  label.SetColor(engine::Color::White());
  return label;
}

// A button in the theme's `style` whose first child is its caption label, bound to `operation` of `target`.
SceneObject& MakeButton(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& caption,
                        Vec2 anchor, Vec2 position, Vec2 size, engine::Component& target, const std::string& operation,
                        bool active = true, const std::string& style = "button") {
  engine::ui::Button& button = engine::ui::AddButton(rt, parent, name, caption, anchor, size, style, active);
  button.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition(position);
  button.AddBinding(target, operation);
  return button.Object();
}

// An arrow key of the showroom: the arrow picture on a round-cornered key.
SceneObject& ArrowButton(engine::Runtime& rt, SceneObject& parent, const std::string& name, const std::string& icon,
                         Vec2 anchor, Vec2 position, engine::Component& target, const std::string& operation) {
  engine::ui::Button& button = engine::ui::AddIconButton(rt, parent, name, icon, anchor, 140, "secondary");
  button.Object().GetComponent<engine::ui::UiRect>()->SetAnchoredPosition(position);
  button.AddBinding(target, operation);
  return button.Object();
}

// A stat bar: a caption, a dark track and the fill image on top of it.
SceneObject& StatBar(engine::Runtime& rt, SceneObject& parent, const std::string& name, float y) {
  SceneObject& row = Box(rt, parent, name + "Row", {0, 1}, {230, y}, {420, 40});
  Text(rt, row, "Caption", name, {0, 0.5f}, {-40, 0}, {160, 40}, 28);
  Box(rt, row, "Track", {0.5f, 0.5f}, {60, 0}, {300, 24})
      .AddComponent<engine::ui::Image>("", engine::Color{0, 0, 0, 0.5f});
  SceneObject& bar = Box(rt, row, name, {0.5f, 0.5f}, {60, 0}, {300, 24});
  auto& fill = bar.AddComponent<engine::ui::Image>("", engine::Color{1.0f, 0.8f, 0.1f, 1});
  fill.SetFillMethod(engine::ui::FillMethod::Horizontal);
  fill.SetFillAmount(0);
  return bar;
}

void BuildTaxi(engine::Runtime& rt, SceneObject& row, const GarageTaxi& data, std::size_t index, float degreesPerSecond,
               VehicleSelectionController& garage) {
  const std::string n = std::to_string(index + 1);
  SceneObject& taxi = rt.CreateObject("Taxi_" + n, &row);
  taxi.SetWorldPosition(data.position);
  taxi.SetWorldRotation(engine::Quat::FromEuler({0, data.yaw, 0}));
  auto& stats = taxi.AddComponent<CarsStats>();
  stats.FOV = data.fov;
  stats.Acceleration = data.acceleration;
  stats.Control = data.control;
  stats.Strength = data.strength;
  stats.Fuel = data.fuel;
  stats.Price = data.price;
  // Its turntable turns it (with the plate) while it is the one shown; the garage switches it on.
  auto& turning = taxi.AddComponent<AutoRotation>();
  turning.degreesPerSecond = degreesPerSecond;
  turning.SetEnabled(false);
  const std::string mesh = "meshes/taxi_" + n;
  if (ContentHas(rt, mesh + ".glb") || ContentHas(rt, mesh + ".gltf")) {
    SceneObject& body = rt.CreateObject("Body", &taxi);
    body.SetLocalPosition({0, kMeshBelowOrigin, 0});
    body.AddComponent<engine::graphics::MeshRenderer>().SetMesh(mesh);
  } else {
    rt.Log("BuildGarage: no mesh " + mesh);
  }
  // The turntable under the shown taxi: a dark deck with a lit yellow rim.
  SceneObject& plate = rt.CreateObject("Highlight", &taxi, false);
  plate.SetLocalPosition({0, kMeshBelowOrigin - 0.02f, 0});
  plate.SetLocalScale({3.6f, 0.03f, 6.0f});
  Slab(rt, plate, engine::Color{1.0f, 0.78f, 0.1f, 1});
  SceneObject& deck = rt.CreateObject("Deck", &plate);
  deck.SetLocalPosition({0, 0.6f, 0});
  deck.SetLocalScale({0.92f, 1, 0.94f});
  Slab(rt, deck, engine::Color{0.16f, 0.17f, 0.2f, 1});
  garage.Cars.push_back(&taxi);
  garage.PlaneHighLighter.push_back(&plate);
}

}  // namespace

GarageScreen BuildGarage(engine::Runtime& rt) {
  GarageDocument doc;
  std::string error;
  const std::optional<std::string> text = rt.Content().LoadText("garage/garage");
  if (!text) {
    rt.Log("BuildGarage: content garage/garage is missing; the garage has no taxis");
  } else if (std::optional<GarageDocument> parsed = ParseGarageDocument(*text, &error)) {
    doc = std::move(*parsed);
  } else {
    rt.Log("BuildGarage: " + error + "; the garage has no taxis");
  }

  SceneObject& screen = rt.CreateObject("VehicleSelection", nullptr, false);
  auto& garage = screen.AddComponent<VehicleSelectionController>();

  // The garage's own light, shown with it: the menu scene has no sun of its own.
  SceneObject& light = rt.CreateObject("GarageLight", &screen);
  light.SetLocalRotation(engine::Quat::FromEuler({50, -30, 0}));
  light.AddComponent<engine::graphics::DirectionalLight>(engine::Color{1, 0.97f, 0.92f, 1}, 1.1f);

  SceneObject& row = rt.CreateObject("Cars", &screen);
  for (std::size_t i = 0; i < doc.taxis.size(); ++i)
    BuildTaxi(rt, row, doc.taxis[i], i, doc.rotationDegreesPerSecond, garage);

  // The showroom round the row of taxis: a floor under all of them and a wall behind, lit by the garage's light.
  if (!doc.taxis.empty()) {
    engine::Vec3 first = doc.taxis.front().position, last = doc.taxis.back().position;
    const engine::Vec3 middle{(first.x + last.x) / 2, first.y, (first.z + last.z) / 2};
    const float length = std::abs(last.x - first.x) + 40;
    SceneObject& floor = rt.CreateObject("ShowroomFloor", &screen);
    floor.SetWorldPosition({middle.x, middle.y + kMeshBelowOrigin - 0.08f, middle.z});
    floor.SetLocalScale({length, 0.1f, 40});
    Slab(rt, floor, engine::Color{0.24f, 0.26f, 0.3f, 1});
    SceneObject& wall = rt.CreateObject("ShowroomWall", &screen);
    wall.SetWorldPosition({middle.x, middle.y + 4, middle.z + 9});
    wall.SetLocalScale({length, 12, 0.4f});
    Slab(rt, wall, engine::Color{0.13f, 0.16f, 0.23f, 1});
  }

  SceneObject& rig = rt.CreateObject("CarRotatorCam", &screen);
  if (!doc.taxis.empty()) rig.SetWorldPosition(doc.taxis.front().position);
  SceneObject& cameraObject = rt.CreateObject("GarageCamera", &rig);
  cameraObject.SetLocalPosition(doc.cameraOffset);
  cameraObject.LookAt(rig.WorldPosition() + engine::Vec3{0, 0.6f, 0});
  auto& camera = cameraObject.AddComponent<engine::graphics::Camera>();
  camera.SetClearColor(engine::Color{0.08f, 0.1f, 0.14f, 1});
  if (!doc.taxis.empty()) camera.SetFieldOfView(static_cast<float>(doc.taxis.front().fov));
  garage.CarRotatorCam = &rig;

  SceneObject& sound = rt.CreateObject("ButtonSound", &screen);
  auto& click = sound.AddComponent<engine::media::AudioSource>();
  if (!click.SetClip(std::string("audio/button_click"))) rt.Log("BuildGarage: no button click sound");
  garage.buttonSound = &click;

  SceneObject& canvas = rt.CreateObject("GarageCanvas", &screen);
  auto& layer = canvas.AddComponent<engine::ui::ScreenLayer>(kGarageLayer);
  garage.screenLayer = &layer;

  // The balance at the top right and the taxi's price at the top left, each on its chip with the coin.
  const engine::ui::Theme& theme = engine::ui::ThemeOf(rt);
  SceneObject& balance = engine::ui::AddPanel(rt, canvas, "Balance", {1, 1}, {320, 90}, "chip");
  balance.GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({-30, -30});
  engine::ui::AddIcon(rt, balance, "CoinsIcon", "coin", {0.04f, 0.5f}, {70, 70});
  garage.myCoinsTxt = &Text(rt, balance, "MyCoins", "0", {0.95f, 0.5f}, {}, {210, 76}, 44);
  garage.myCoinsTxt->SetAlignment(engine::ui::TextAlignment::Right);
  garage.myCoinsTxt->SetColor(theme.ColorOr("coin", engine::Color::White()));
  SceneObject& price = engine::ui::AddPanel(rt, canvas, "Price", {0, 1}, {380, 90}, "chip");
  price.GetComponent<engine::ui::UiRect>()->SetAnchoredPosition({30, -30});
  Text(rt, price, "PriceCaption", "PRICE", {0.05f, 0.5f}, {}, {130, 60}, 30);
  engine::ui::AddIcon(rt, price, "PriceIcon", "coin", {0.42f, 0.5f}, {60, 60});
  garage.taxiCoinsTxt = &Text(rt, price, "TaxiCoins", "0", {0.95f, 0.5f}, {}, {170, 76}, 44);
  garage.taxiCoinsTxt->SetAlignment(engine::ui::TextAlignment::Right);
  // Below the price, clear of the arrows.
  garage.acceleration = &StatBar(rt, canvas, "Acceleration", -160);
  garage.controls = &StatBar(rt, canvas, "Control", -205);
  garage.strength = &StatBar(rt, canvas, "Strength", -250);

  // The arrows start off-screen and slide in.
  SceneObject& left =
      ArrowButton(rt, canvas, "LeftArrow", "arrow_left", {0, 0.5f}, {-kArrowOut, 0}, garage, "LeftArrowButton");
  SceneObject& right =
      ArrowButton(rt, canvas, "RightArrow", "arrow_right", {1, 0.5f}, {kArrowOut, 0}, garage, "RightArrowButton");
  auto& slide = canvas.AddComponent<VehicleAnimHandler>();
  slide.LeftButton = &left;
  slide.RightButton = &right;
  slide.LeftButtonPos = &Box(rt, canvas, "LeftButtonPos", {0, 0.5f}, {kArrowIn, 0}, {1, 1});
  slide.RightButtonPos = &Box(rt, canvas, "RightButtonPos", {1, 0.5f}, {-kArrowIn, 0}, {1, 1});
  slide.L1 = &Box(rt, canvas, "L1", {0, 0.5f}, {-kArrowOut, 0}, {1, 1});
  slide.R1 = &Box(rt, canvas, "R1", {1, 0.5f}, {kArrowOut, 0}, {1, 1});
  slide.speed = 0.4f;

  garage.Buy = &MakeButton(rt, canvas, "Buy", "BUY", {0.5f, 0}, {-220, 50}, {380, 110}, garage, "BuyTaxi", false);
  garage.btnSelect = &MakeButton(rt, canvas, "Select", "SELECT", {0.5f, 0}, {220, 50}, {380, 110}, garage,
                                 "SelectButtonClicked", true, "primary");
  garage.Rewared_Button = &MakeButton(rt, canvas, "WatchVideo", "FREE (VIDEO)", {0.5f, 0}, {220, 50}, {380, 110},
                                      garage, "Unlock_Car_By_Rewarded", false, "primary");
  engine::ui::AddIcon(rt, *garage.Rewared_Button.Get(), "Video", "video", {0.06f, 0.5f}, {64, 64});
  MakeButton(rt, canvas, "Back", "BACK", {0, 0}, {30, 30}, {180, 90}, garage, "BackButtonClicked", true, "secondary");

  // The message lies over the showroom with its own dimmed backdrop, so nothing under it takes a press.
  SceneObject& notEnough = engine::ui::AddFill(rt, canvas, "NotEnoughCoins", false);
  engine::ui::AddBackdrop(rt, notEnough);
  engine::ui::AddPanel(rt, notEnough, "Panel", {0.5f, 0.5f}, {900, 420});
  Text(rt, notEnough, "Message", "NOT ENOUGH COINS", {0.5f, 0.5f}, {0, 70}, {800, 100}, 48);
  MakeButton(rt, notEnough, "Ok", "OK", {0.5f, 0.5f}, {0, -110}, {240, 100}, garage, "HideNotEnoughCoins");
  garage.NotEnoughCoins = &notEnough;

  return {&screen, &garage};
}

}  // namespace taxi
