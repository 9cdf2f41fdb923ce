// Raycast vehicles: binding a VehicleBody to its chassis body, its wheels' rays and its controls at each step.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {

void* WheelRaycaster::castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
  // Counts the rays of one vehicle update: DriveVehicle sets castIndex to 0 just before
  // updateVehicle, which casts one ray per wheel in wheel order. It advances on a miss too, or
  // later hits would be stored under the wrong wheel.
  const int wheel = vehicle_.castIndex++;
  RayHit hit;
  const bool ok = impl_.RayAmong(vehicle_.shapes, from, to, hit);
  // A miss stores an empty handle, so a wheel in the air does not keep the ground of an earlier
  // step.
  if (wheel >= 0 && wheel < VehicleBody::kWheelCount) vehicle_.ground[wheel] = ok ? hit.rec->Handle() : RecHandle{};
  if (!ok) return nullptr;
  result.m_hitPointInWorld = hit.point;
  result.m_hitNormalInWorld = hit.normal;
  result.m_distFraction = hit.fraction;
  return hit.rec;  // Bullet only asks whether something was hit
}

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// The engine's share near top speed: full below the last tenth of it, none at it.
float Taper(float kmh, float topKmh) {
  // A top speed of 0 or less means no engine force, and returning here keeps the next line from
  // dividing by zero.
  if (topKmh <= 0) return 0;
  // With topKmh 100, 90 km/h and below gives 1, 95 gives 5 / 10 = 0.5, and 100 and above gives 0.
  return std::clamp((topKmh - kmh) / (0.1f * topKmh), 0.0f, 1.0f);
}

}  // namespace

// The steering limit in degrees, blended linearly by absolute speed, so reversing narrows it as
// well. With maxSteerDeg 30, steerAtTopSpeedDeg 10 and a top speed of 120, 60 km/h gives 20. Past
// top speed it stays at 10.
float MaxSteerDeg(const VehicleHandling& h, float kmh) {
  const float t = h.topSpeedKmh > 0 ? std::clamp(std::fabs(kmh) / h.topSpeedKmh, 0.0f, 1.0f) : 0.0f;
  return h.maxSteerDeg + (h.steerAtTopSpeedDeg - h.maxSteerDeg) * t;
}

void WorldImpl::AddVehicle(VehicleBody& v) {
  if (v.rec_) return;
  auto rec = std::make_unique<VehicleRec>();
  rec->component = &v;
  v.rec_ = rec.get();
  vehicles.push_back(std::move(rec));
  vehiclesDirty = true;
}

// The record is unbound and the pointers to it in the body and the component are cleared before
// erase_if frees it. The body's pointer is cleared only when it names this record, since another
// vehicle may hold that body.
void WorldImpl::RemoveVehicle(VehicleBody& v) {
  VehicleRec* rec = v.rec_;
  if (!rec) return;
  UnbindVehicle(rec);
  if (rec->body && rec->body->vehicle == rec) rec->body->vehicle = nullptr;
  v.rec_ = nullptr;
  std::erase_if(vehicles, [rec](const std::unique_ptr<VehicleRec>& p) { return p.get() == rec; });
}

// BindVehicle copies the suspension, grip and wheel layout into Bullet, so a change drops the
// Bullet vehicle and asks for a new binding.
void WorldImpl::VehicleChanged(VehicleBody& v) {
  VehicleRec* rec = v.rec_;
  if (!rec) return;
  UnbindVehicle(rec);
  rec->needsBind = true;
  vehiclesDirty = true;
}

void WorldImpl::UnbindVehicle(VehicleRec* v) {
  // The Bullet vehicle holds a plain pointer to the raycaster, so it goes first.
  v->vehicle.reset();
  v->raycaster.reset();
  v->ground.fill({});
  v->nearValid = false;
}

void WorldImpl::BindVehicle(VehicleRec* v) {
  VehicleBody& c = *v->component;
  PhysicsBody* chassis = c.Object().GetComponent<PhysicsBody>();
  if (!chassis || !chassis->rec_) return;  // bound when a body joins (AddBody asks again)
  v->needsBind = false;
  BodyRec* body = chassis->rec_;
  // On a change of chassis the old body is released, so that another vehicle can claim it.
  if (v->body && v->body != body && v->body->vehicle == v) v->body->vehicle = nullptr;
  if (body->vehicle && body->vehicle != v) {
    Log("VehicleBody on \"" + c.Object().Name() + "\": its PhysicsBody already drives another VehicleBody; ignored");
    return;
  }
  UnbindVehicle(v);
  v->body = body;
  body->vehicle = v;
  v->raycaster = std::make_unique<WheelRaycaster>(*this, *v);
  const VehicleHandling& h = c.handling_;
  btRaycastVehicle::btVehicleTuning tuning;
  tuning.m_suspensionStiffness = h.suspensionStiffness;
  tuning.m_suspensionCompression = h.dampingCompression;
  tuning.m_suspensionDamping = h.dampingRelaxation;
  tuning.m_maxSuspensionTravelCm = h.suspensionTravelCm;
  tuning.m_frictionSlip = h.grip;
  tuning.m_maxSuspensionForce = h.maxSuspensionForceN;
  v->vehicle = std::make_unique<btRaycastVehicle>(tuning, body->rb.get(), v->raycaster.get());
  // Right is x, up is y and forward is z; DriveVehicle reads its forward direction from column 2
  // to match.
  v->vehicle->setCoordinateSystem(0, 1, 2);
  // Wheels are numbered front left, front right, rear left, rear right, with left at -x.
  // DriveVehicle steers wheels 0 and 1 and splits the driven axles by this order.
  for (int i = 0; i < VehicleBody::kWheelCount; ++i) {
    const bool front = i < 2;
    const bool left = i % 2 == 0;
    const btVector3 mount((left ? -1.0f : 1.0f) * h.halfTrack, h.connectionHeight, front ? h.frontAxleZ : h.rearAxleZ);
    // The axle points to -x so that Bullet's forward (contact normal cross axle) is +z and steering +x is positive.
    btWheelInfo& wheel = v->vehicle->addWheel(mount, btVector3(0, -1, 0), btVector3(-1, 0, 0), h.suspensionRestLength,
                                              h.wheelRadius, tuning, front);
    wheel.m_rollInfluence = h.rollInfluence;
  }
  v->vehicle->resetSuspension();
}

void WorldImpl::DriveVehicle(VehicleRec* v, btScalar dt) {
  if (!v->vehicle || !v->body || !v->body->inWorld || v->body->kinematic) return;
  VehicleBody& c = *v->component;
  const VehicleHandling& h = c.handling_;
  btRigidBody& rb = *v->body->rb;
  // Any input wakes a sleeping chassis; without input a sleeping one is left alone by the next
  // line.
  if (c.throttle_ != 0 || c.brake_ != 0 || c.steering_ != 0) rb.activate(true);
  if (!rb.isActive()) return;
  const btVector3 forward = rb.getWorldTransform().getBasis().getColumn(2);
  const btVector3 velocity = rb.getLinearVelocity();
  // Only the speed along the chassis counts, so a sideways slide reads as 0 and reversing as
  // negative. 10 m/s forward is 36 km/h.
  const float kmh = static_cast<float>(velocity.dot(forward)) * 3.6f;

  const float limit = MaxSteerDeg(h, kmh);
  const float target = c.steering_ * limit;
  const float maxDelta = h.steerRateDegPerSec * static_cast<float>(dt);
  float angle = c.steerAngleDeg_ + std::clamp(target - c.steerAngleDeg_, -maxDelta, maxDelta);
  // The limit shrinks as speed rises, so the held angle can lie outside it; this clamp pulls it in
  // at once, even faster than the steer rate.
  angle = std::clamp(angle, -limit, limit);
  c.steerAngleDeg_ = angle;
  v->vehicle->setSteeringValue(angle * kDegToRad, 0);
  v->vehicle->setSteeringValue(angle * kDegToRad, 1);

  float engine = 0;
  float brake = 0;
  // The brake wins over the throttle. With neither, rolling resistance acts as a light brake.
  if (c.brake_ > 0) {
    brake = c.brake_ * h.brakeForceN;
  } else if (c.throttle_ > 0) {
    engine = c.throttle_ * h.engineForceN * Taper(kmh, h.topSpeedKmh);
  } else if (c.throttle_ < 0) {
    // Reverse throttle brakes while the car still rolls forward faster than 1 km/h, and drives it
    // backwards below that.
    if (kmh > 1)
      brake = -c.throttle_ * h.brakeForceN;
    else
      engine = c.throttle_ * h.engineForceN * Taper(-kmh, h.reverseTopSpeedKmh);
  } else {
    brake = h.rollingResistanceN;
  }
  const bool frontDriven = h.drive != VehicleHandling::Drive::Rear;
  const bool rearDriven = h.drive != VehicleHandling::Drive::Front;
  // The engine force is shared by the driven wheels: 6000 N gives 3000 N each on one axle, or 1500
  // N each on two.
  const int driven = (frontDriven ? 2 : 0) + (rearDriven ? 2 : 0);
  for (int i = 0; i < VehicleBody::kWheelCount; ++i) {
    const bool isDriven = i < 2 ? frontDriven : rearDriven;
    v->vehicle->applyEngineForce(isDriven ? engine / static_cast<float>(driven) : 0.0f, i);
    // Bullet's brake is the most impulse the wheel may take per step.
    v->vehicle->setBrake(brake / VehicleBody::kWheelCount * static_cast<float>(dt), i);
  }
  // Drag grows with the square of speed: at 20 m/s a coefficient of 0.4 gives 160 N against the
  // motion.
  if (h.dragCoefficient > 0) rb.applyCentralForce(-velocity * velocity.length() * h.dragCoefficient);
  // Every wheel's ray lies in the box from its mount down to its reach.
  const btTransform& chassis = rb.getWorldTransform();
  // The box starts inverted, so the first wheel's points replace both corners.
  btVector3 aabbMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  btVector3 aabbMax = -aabbMin;
  for (int i = 0; i < v->vehicle->getNumWheels(); ++i) {
    const btWheelInfo& wheel = v->vehicle->getWheelInfo(i);
    const btVector3 mount = chassis(wheel.m_chassisConnectionPointCS);
    const btVector3 reach = mount + chassis.getBasis() * wheel.m_wheelDirectionCS *
                                        (wheel.getSuspensionRestLength() + wheel.m_wheelsRadius);
    aabbMin.setMin(mount);
    aabbMin.setMin(reach);
    aabbMax.setMax(mount);
    aabbMax.setMax(reach);
  }
  const btVector3 slack(0.01f, 0.01f, 0.01f);
  // Must run before updateVehicle, whose rays are tested only against the vehicle's gathered
  // shapes.
  WheelCandidates(v, aabbMin - slack, aabbMax + slack, layerMasks[LayerOf(&rb)]);
  v->castIndex = 0;
  v->vehicle->updateVehicle(dt);
}

}  // namespace engine::physics_detail
