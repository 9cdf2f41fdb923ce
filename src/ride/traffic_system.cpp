#include "ride/traffic_system.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/mesh_renderer.h"
#include "platform/media/animation.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_body.h"
#include "state/vehicle_delegates.h"

namespace taxi {
namespace {

constexpr double kSearchSeconds = 2.0;  // how often a missing taxi or chase car is looked for
// Pool cars take part in the physics only this near the taxi (farther ones cannot touch it or its sight zone),
// with a few metres between switching on and off so that a car at the edge does not flicker in and out.
constexpr float kPhysicsOn = 80, kPhysicsOff = 90;
constexpr float kLampsShown = 160;  // metres from the taxi within which the lights' lamps are drawn
constexpr float kPavementHeight = 0.15f;
constexpr int kLampEverySteps = 10;
constexpr const char* kWalkClip = "Walk";

// The turn about +y that faces `d` (horizontal, unit length), from half-angle identities rather than trigonometry:
// cars and people turn every step.
engine::Quat FacingAlong(const engine::Vec3& d) {
  const float c = std::sqrt(std::max(0.0f, (1 + d.z) / 2)), s = std::sqrt(std::max(0.0f, (1 - d.z) / 2));
  return {0, d.x < 0 ? -s : s, 0, c};
}

bool Live(const engine::ObjectRef& ref) {
  const engine::SceneObject* o = ref.Get();
  return o && o->ActiveInHierarchy();
}

}  // namespace

void TrafficSystem::OnFirstFrame() {
  if (VehicleDelegates* vehicles = VehicleDelegates::Instance())
    vehicles->VehicleHasSet.Add(this, &TrafficSystem::VehicleSet);
  Place();
}

void TrafficSystem::VehicleSet(engine::ObjectRef vehicle) { player = vehicle; }

engine::graphics::MaterialPtr TrafficSystem::Lit(const char* name, const engine::Color& color) {
  auto m = std::make_shared<engine::graphics::Material>(name);
  m->SetBaseColor(color);
  m->SetEmissionColor(color);
  m->EnableKeyword(engine::graphics::Material::kEmissionKeyword);
  return m;
}

void TrafficSystem::ShowLamps(const engine::Vec3* taxi) {
  for (Lamp& lamp : lamps) {
    engine::SceneObject* o = lamp.object.Get();
    if (!o) continue;
    const bool near = taxi && engine::Vec3::Distance(lamp.at, *taxi) < kLampsShown;
    if (o->ActiveSelf() != near) o->SetActive(near);
    if (!near) continue;
    const TrafficFlow::Light light = flow->LightOf(lamp.lane);
    if (light == lamp.shown) continue;
    lamp.shown = light;
    if (auto* r = o->GetComponent<engine::graphics::MeshRenderer>(); r && !r->Materials().empty())
      r->SetMaterial(0, light == TrafficFlow::Light::Green   ? lampGreen
                        : light == TrafficFlow::Light::Amber ? lampAmber
                                                             : lampRed);
  }
}

void TrafficSystem::CarHit(std::size_t slot) {
  if (!flow || slot >= flow->Cars().size() || !flow->Cars()[slot].active) return;
  // One honk per hit, not one per contact of a car already standing.
  if (flow->Cars()[slot].hitSeconds <= 0) RT().Log("Traffic car " + std::to_string(slot) + " honks");
  flow->Hit(slot);
}

void TrafficSystem::OnPhysicsStep() {
  if (!flow) return;
  const double now = RT().Time().time;
  if (now >= nextSearch_) {
    nextSearch_ = now + kSearchSeconds;
    if (!Live(player))
      if (engine::SceneObject* taxi = RT().FindWithTag("MyCar"); taxi && taxi->ActiveInHierarchy()) player = taxi;
    chasers_.clear();
    if (engine::SceneObject* chase = RT().FindWithTag("OtherCar_Col"); chase && chase->ActiveInHierarchy())
      chasers_.push_back(chase);
  }
  std::vector<engine::Vec3> obstacles;
  const engine::SceneObject* taxi = Live(player) ? player.Get() : nullptr;
  engine::Vec3 at, heading;
  if (taxi) {
    at = taxi->WorldPosition();
    heading = taxi->WorldRotation() * engine::Vec3{0, 0, 1};
    obstacles.push_back(at);
  }
  for (const auto& chase : chasers_)
    if (Live(chase)) obstacles.push_back(chase->WorldPosition());
  last_ = flow->Step(static_cast<float>(RT().Time().fixedStep), taxi ? &at : nullptr, heading, obstacles);
  Place();
  // The lights change every few seconds: their lamps are looked at a few times a second.
  if (++lampSteps_ % kLampEverySteps == 0) ShowLamps(taxi ? &at : nullptr);
  if (people) {
    people->Step(static_cast<float>(RT().Time().fixedStep), taxi ? &at : nullptr, obstacles);
    PlaceFigures();
  }
  for (std::size_t i = 0; i < cars.size() && i < flow->Cars().size(); ++i) {
    engine::SceneObject* o = cars[i].Get();
    if (!o || !flow->Cars()[i].active) continue;
    auto* body = o->GetComponent<engine::PhysicsBody>();
    auto* box = o->GetComponent<engine::BoxCollider>();
    if (!body || !box) continue;
    const float d = taxi ? engine::Vec3::Distance(o->WorldPosition(), at) : 0;
    // The collider goes with the body, so that a far car is not left behind as a static box.
    const bool on = body->Enabled() ? d <= kPhysicsOff : d < kPhysicsOn;
    if (on != body->Enabled()) {
      box->SetEnabled(on);
      body->SetEnabled(on);
    }
  }
}

void TrafficSystem::PlaceFigures() {
  const auto& walkers = people->Walkers();
  for (std::size_t i = 0; i < figures.size() && i < walkers.size(); ++i) {
    engine::SceneObject* o = figures[i].Get();
    if (!o) continue;
    const PedestrianFlow::Walker& w = walkers[i];
    if (o->ActiveSelf() != w.active) o->SetActive(w.active);
    if (!w.active) continue;
    const engine::Vec3 at = people->Position(w) + engine::Vec3{0, kPavementHeight, 0};
    const bool walking = at != o->WorldPosition();
    if (walking) {
      const engine::Vec3 d = people->Heading(w);
      o->SetWorldPosition(at);
      o->SetWorldRotation(FacingAlong(engine::Vec3{d.x, 0, d.z}.Normalized()));
    }
    // The clip is started and stopped only when the walker starts or stops.
    if (walkingShown_.size() != figures.size()) walkingShown_.assign(figures.size(), false);
    if (walking != walkingShown_[i]) {
      walkingShown_[i] = walking;
      if (auto* anim = o->GetComponent<engine::media::Animation>()) {
        if (walking)
          anim->Play(kWalkClip);
        else
          anim->Stop();
      }
    }
  }
}

void TrafficSystem::Place() {
  const auto& pool = flow ? flow->Cars() : std::vector<TrafficFlow::Car>{};
  for (std::size_t i = 0; i < cars.size() && i < pool.size(); ++i) {
    engine::SceneObject* o = cars[i].Get();
    if (!o) continue;
    const TrafficFlow::Car& car = pool[i];
    if (o->ActiveSelf() != car.active) o->SetActive(car.active);
    if (!car.active) continue;
    engine::Vec3 d;
    const engine::Vec3 at = flow->PointAt(car.segment, car.s, &d);
    if (at == o->WorldPosition()) continue;  // a standing car keeps its pose
    o->SetWorldPosition(at);
    o->SetWorldRotation(FacingAlong(engine::Vec3{d.x, 0, d.z}.Normalized()));
  }
}

}  // namespace taxi
