/*
 * Fronts the simulation held in WorldImpl: steps, contact delivery and most queries pass straight
 * through to it. The world sits in a slot of the runtime's statics, which Of fills on first use
 * and Find only reads. Settings are written into the implementation directly, while Raycast and
 * SyncTransforms flush pending changes before they do their work.
 */
#include "platform/physics/physics_world.h"

#include <cmath>

#include "platform/physics/physics_internal.h"

namespace engine {
namespace {

// Holds the runtime's world in its statics, so that it goes with the runtime.
struct WorldSlot {
  std::unique_ptr<PhysicsWorld> world;
};

bool ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }
int LayerOrZero(int layer) { return ValidLayer(layer) ? layer : 0; }

}  // namespace

PhysicsWorld& PhysicsWorld::Of(Runtime& rt) {
  WorldSlot& slot = rt.Statics<WorldSlot>();
  if (!slot.world) {
    slot.world = std::make_unique<PhysicsWorld>(rt);
    // Installed only when the world is made, so later calls of Of just return it.
    rt.SetPhysics(slot.world.get());
  }
  return *slot.world;
}

PhysicsWorld* PhysicsWorld::Find(Runtime& rt) { return rt.Statics<WorldSlot>().world.get(); }

PhysicsWorld::PhysicsWorld(Runtime& rt) : impl_(std::make_unique<physics_detail::WorldImpl>(*this, rt)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::Step(double seconds) { impl_->Step(seconds); }

void PhysicsWorld::DispatchContacts() { impl_->DispatchContacts(); }

Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
  impl_->gravity = gravity;
  // Bullet keeps gravity per body, so each body is marked to take up the new value.
  for (const auto& body : impl_->bodies) impl_->MarkBodyDirty(body.get());
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  // Each layer has a row of 32 bits: a row of binary 101 meets layers 0 and 2 only.
  return (impl_->layerMasks[LayerOrZero(a)] >> LayerOrZero(b)) & 1u;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
  if (!ValidLayer(a) || !ValidLayer(b)) return;
  if (collide) {
    // Both rows are written to keep the matrix symmetric, since LayersCollide reads just the row
    // of its first argument.
    impl_->layerMasks[a] |= 1u << b;
    impl_->layerMasks[b] |= 1u << a;
  } else {
    impl_->layerMasks[a] &= ~(1u << b);
    impl_->layerMasks[b] &= ~(1u << a);
  }
}

std::uint32_t PhysicsWorld::LayerMask(int layer) const { return impl_->layerMasks[LayerOrZero(layer)]; }

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
  const float length = direction.Length();
  // The negated comparisons also turn away NaN, which would pass a plain test for <= 0.
  if (!(length > 0) || !(maxDistance > 0) || !std::isfinite(length) || !std::isfinite(maxDistance)) return {};
  impl_->Flush();
  // Dividing by the length lets the direction have any size: (0, 0, 2) with maxDistance 10 ends 10
  // m along z, and a hit at fraction 0.25 is then 2.5 m away.
  const Vec3 end = origin + direction * (maxDistance / length);
  physics_detail::RayHit hit;
  if (!impl_->RayClosest(physics_detail::ToBt(origin), physics_detail::ToBt(end), layerMask, hitTriggers, nullptr, hit))
    return {};
  RaycastHit out;
  out.collider = hit.rec->collider;
  out.body = hit.rec->body ? hit.rec->body->component : nullptr;
  out.point = physics_detail::FromBt(hit.point);
  out.normal = physics_detail::FromBt(hit.normal);
  out.distance = static_cast<float>(hit.fraction) * maxDistance;
  return out;
}

void PhysicsWorld::SyncTransforms() {
  impl_->Flush();
  impl_->SyncFromScene();
}

std::size_t PhysicsWorld::ColliderCount() const {
  std::size_t n = 0;
  // Slots may be empty, and parked or failed colliders hold one without being counted.
  for (const auto& rec : impl_->slots)
    if (rec && !rec->parked && !rec->failed) ++n;
  return n;
}

std::size_t PhysicsWorld::BodyCount() const {
  std::size_t n = 0;
  for (const auto& body : impl_->bodies) n += body->inWorld ? 1 : 0;
  return n;
}

std::uint64_t PhysicsWorld::StepCount() const { return impl_->stepCount; }

}  // namespace engine
