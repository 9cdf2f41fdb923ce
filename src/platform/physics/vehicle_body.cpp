/*
 * Keeps one car's handling and driver inputs, and reads its state back from the Bullet vehicle
 * that the physics world runs for it. Handling flows one way: a record or a set value fills
 * baseHandling_, then Adjust copies that to handling_, applies the runtime-wide adjustment, passes
 * the mass to the PhysicsBody and tells the world. Before creation the setters only store, and
 * OnCreated makes the first pass. OnActivated registers the car with the world; rec_ is the link
 * to the simulated vehicle, and the wheel queries give default answers while it is null.
 */
#include "platform/physics/vehicle_body.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_internal.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// NaN needs its own test because std::clamp does not catch it.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? 0.0f : std::clamp(v, lo, hi); }

// Gives the function a type of its own, by which the runtime's Statics finds it.
struct HandlingAdjustmentSlot {
  VehicleBody::HandlingAdjustment adjust;
};

}  // namespace

VehicleBody::VehicleBody(std::string handlingName) : handlingName_(std::move(handlingName)) {}

VehicleBody::VehicleBody(const VehicleHandling& handling) : baseHandling_(handling), handling_(handling) {}

// created_, rec_, world_ and the wheel angle start afresh, so the copy is unregistered and applies
// its handling in its own OnCreated.
VehicleBody::VehicleBody(const VehicleBody& other)
    : ComponentOf<VehicleBody>(other),
      handlingName_(other.handlingName_),
      baseHandling_(other.baseHandling_),
      handling_(other.handling_),
      throttle_(other.throttle_),
      brake_(other.brake_),
      steering_(other.steering_) {}

VehicleBody::~VehicleBody() {
  if (rec_ && world_) world_->impl_->RemoveVehicle(*this);
}

void VehicleBody::SetHandlingName(std::string name) {
  handlingName_ = std::move(name);
  if (created_) LoadHandling();
}

void VehicleBody::SetHandling(const VehicleHandling& handling) {
  baseHandling_ = handling;
  handling_ = handling;
  // With a name left here, OnCreated would load that record over the values just set.
  handlingName_.clear();
  if (created_) Adjust();
}

void VehicleBody::LoadHandling() {
  std::vector<std::string> problems;
  baseHandling_ =
      handlingName_.empty() ? VehicleHandling{} : VehicleHandling::Load(RT().Content(), handlingName_, &problems);
  for (const std::string& p : problems) RT().Log("VehicleBody on \"" + Object().Name() + "\": " + p);
  Adjust();
}

void VehicleBody::Adjust() {
  // Starting from the base each time keeps adjustments from piling up: one that doubles a mass of
  // 1300 gives 2600 however often this runs.
  handling_ = baseHandling_;
  if (const auto& adjust = RT().Statics<HandlingAdjustmentSlot>().adjust) adjust(handling_);
  ApplyMass();
  if (rec_ && world_) world_->impl_->VehicleChanged(*this);
}

void VehicleBody::SetHandlingAdjustment(Runtime& rt, HandlingAdjustment adjust) {
  // Stored before the walk, since Adjust reads it from the slot. Cars not yet created are skipped
  // and pick it up in OnCreated.
  rt.Statics<HandlingAdjustmentSlot>().adjust = std::move(adjust);
  for (SceneObject* object : rt.LiveObjects())
    for (VehicleBody* vehicle : object->GetComponents<VehicleBody>())
      if (vehicle->created_) vehicle->Adjust();
}

void VehicleBody::ApplyMass() {
  if (PhysicsBody* body = Object().GetComponent<PhysicsBody>()) body->SetMass(handling_.massKg);
}

void VehicleBody::SetInputs(float throttle, float brake, float steering) {
  SetThrottle(throttle);
  SetBrake(brake);
  SetSteering(steering);
}

void VehicleBody::SetThrottle(float throttle) { throttle_ = Clamp(throttle, -1, 1); }
void VehicleBody::SetBrake(float brake) { brake_ = Clamp(brake, 0, 1); }
void VehicleBody::SetSteering(float steering) { steering_ = Clamp(steering, -1, 1); }

Vec3 VehicleBody::Velocity() const {
  const PhysicsBody* body = Object().GetComponent<PhysicsBody>();
  return body ? body->Velocity() : Vec3{};
}

// Only the part along the car's nose counts: 10 m/s straight ahead gives 36, a purely sideways
// slide 0.
float VehicleBody::SpeedKmh() const { return Vec3::Dot(Velocity(), Forward()) * 3.6f; }
Vec3 VehicleBody::Position() const { return Object().WorldPosition(); }
Quat VehicleBody::Rotation() const { return Object().WorldRotation(); }
Vec3 VehicleBody::Forward() const { return Rotation() * Vec3{0, 0, 1}; }
Vec3 VehicleBody::Right() const { return Rotation() * Vec3{1, 0, 0}; }
Vec3 VehicleBody::Up() const { return Rotation() * Vec3{0, 1, 0}; }

float VehicleBody::MaxSteeringAngleDeg() const { return physics_detail::MaxSteerDeg(handling_, SpeedKmh()); }

VehicleBody::WheelState VehicleBody::Wheel(int index) const {
  WheelState state;
  if (index < 0 || index >= kWheelCount) return state;
  state.front = index < 2;
  if (!rec_ || !rec_->vehicle) return state;
  btRaycastVehicle& vehicle = *rec_->vehicle;
  btWheelInfo& wheel = vehicle.getWheelInfo(index);
  // Bullet's pose update forgets the contact; the step's contact is kept.
  const bool inContact = wheel.m_raycastInfo.m_isInContact;
  vehicle.updateWheelTransform(index, false);
  wheel.m_raycastInfo.m_isInContact = inContact;
  const btTransform& pose = wheel.m_worldTransform;
  state.position = physics_detail::FromBt(pose.getOrigin());
  state.rotation = physics_detail::FromBt(pose.getRotation());
  state.onGround = inContact;
  state.suspensionLength = wheel.m_raycastInfo.m_suspensionLength;
  state.grip = wheel.m_skidInfo;
  if (inContact) {
    state.contactPoint = physics_detail::FromBt(wheel.m_raycastInfo.m_contactPointWS);
    state.contactNormal = physics_detail::FromBt(wheel.m_raycastInfo.m_contactNormalWS);
    // The lookup can come back null, and ground then stays null although onGround is true.
    if (world_)
      if (const physics_detail::ColliderRec* g = world_->impl_->Lookup(rec_->ground[index])) state.ground = g->collider;
  }
  return state;
}

bool VehicleBody::WheelOnGround(int index) const {
  if (index < 0 || index >= kWheelCount || !rec_ || !rec_->vehicle) return false;
  return rec_->vehicle->getWheelInfo(index).m_raycastInfo.m_isInContact;
}

int VehicleBody::WheelsOnGround() const {
  int n = 0;
  for (int i = 0; i < kWheelCount; ++i) n += WheelOnGround(i) ? 1 : 0;
  return n;
}

bool VehicleBody::IsDriving() const {
  return rec_ && rec_->vehicle && rec_->body && rec_->body->inWorld && !rec_->body->kinematic;
}

void VehicleBody::Teleport(const Vec3& position, const Quat& rotation) {
  Object().SetWorldPosition(position);
  Object().SetWorldRotation(rotation);
  Stop();
  // The reported angle and each wheel's own steering are cleared together, so that they agree
  // before the next step.
  steerAngleDeg_ = 0;
  if (rec_ && rec_->vehicle) {
    rec_->vehicle->resetSuspension();
    for (int i = 0; i < kWheelCount; ++i) {
      btWheelInfo& wheel = rec_->vehicle->getWheelInfo(i);
      wheel.m_steering = 0;
      wheel.m_deltaRotation = 0;
    }
  }
}

void VehicleBody::Stop() {
  if (PhysicsBody* body = Object().GetComponent<PhysicsBody>()) {
    body->SetVelocity({});
    body->SetAngularVelocity({});
    body->WakeUp();
  }
}

void VehicleBody::OnCreated() {
  created_ = true;
  // The body has to exist before the handling is applied, because ApplyMass does nothing without
  // one.
  if (!Object().GetComponent<PhysicsBody>()) Object().AddComponent<PhysicsBody>();
  if (!handlingName_.empty()) {
    LoadHandling();
  } else {
    Adjust();
  }
}

void VehicleBody::OnActivated() {
  world_ = &PhysicsWorld::Of(RT());
  world_->impl_->AddVehicle(*this);
}

void VehicleBody::OnDeactivated() {
  if (world_) world_->impl_->RemoveVehicle(*this);
}

}  // namespace engine
