// One simulation step: what moved in the scene goes into the simulation, the simulation runs, dynamic bodies come
// back out.
#include <algorithm>

#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {

// Three kinds of movers are handled in turn: static colliders, then bodies, then the members of
// each body. Flush comes last, after the handlers have marked colliders dirty or given them new
// owners.
void WorldImpl::SyncFromScene() {
  // Statics: one version read each, the cheapest way to learn which of thousands moved. A tight first pass finds
  // them; handling them (which may reorder the list) comes after.
  moved.clear();
  // staticObjects, staticVersions and staticRecs run in parallel: one index means the same
  // collider in all three. The raw pointers are used only by the scan, before StaticMoved gets a
  // chance to change the lists.
  const std::size_t count = staticObjects.size();
  const SceneObject* const* objects = staticObjects.data();
  const std::uint32_t* versions = staticVersions.data();
  // Blocks of eight with their differences OR-ed, so that the loop has no branch to mispredict and keeps many reads
  // in flight; a block is looked at closely only when something in it moved.
  constexpr std::size_t kBlock = 8;
  std::size_t at = 0;
  for (; at + kBlock <= count; at += kBlock) {
    // Equal versions XOR to 0, different ones do not (5 ^ 6 = 3), and OR never loses a set bit, so
    // diff stays 0 only if all eight match.
    std::uint32_t diff = 0;
    for (std::size_t k = 0; k < kBlock; ++k) diff |= objects[at + k]->TransformVersion() ^ versions[at + k];
    if (diff == 0) continue;
    for (std::size_t k = 0; k < kBlock; ++k)
      if (objects[at + k]->TransformVersion() != versions[at + k]) moved.push_back(staticRecs[at + k]);
  }
  // The remainder that fills no block: with 19 statics the blocks cover 0 to 15 and this loop 16
  // to 18.
  for (; at < count; ++at)
    if (objects[at]->TransformVersion() != versions[at]) moved.push_back(staticRecs[at]);
  for (ColliderRec* rec : moved) StaticMoved(rec);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    BodyRec* body = bodies[i].get();
    if (!body->inWorld) continue;
    if (body->object->TransformVersion() != body->seenVersion) BodyMoved(body);
    if (!body->inWorld) continue;
    bool memberMoved = false;
    for (const ColliderRec* m : body->members) memberMoved |= m->object->TransformVersion() != m->seenVersion;
    if (!memberMoved) continue;
    // Walks a copy, since MemberMoved can hand a member to another owner through Reassign; the
    // m->body test skips those that no longer belong here.
    const std::vector<ColliderRec*> members = body->members;
    for (ColliderRec* m : members)
      if (m->body == body && m->object->TransformVersion() != m->seenVersion) MemberMoved(body, m);
  }
  Flush();
}

void WorldImpl::StaticMoved(ColliderRec* rec) {
  rec->seenVersion = rec->object->TransformVersion();
  // The scan compares against this array, not seenVersion; left stale, the collider would be found
  // moved again at every sync.
  if (rec->staticIndex >= 0) staticVersions[rec->staticIndex] = rec->seenVersion;
  const Owner owner_ = FindOwner(*rec->collider);
  if (!(owner_ == Owner{rec->body, rec->parked})) {
    Reassign(rec, owner_);
    return;
  }
  const Vec3 worldScale = rec->object->WorldScale();
  // The shape was built for one scale, so a new scale needs a rebuild and not just a new pose.
  if (!(worldScale == rec->builtScale)) {
    MarkColliderDirty(rec);
    return;
  }
  btCollisionObject* own = rec->own.get();
  if (!own) return;
  // Called at the old pose and again at the new one, so that bodies losing their support wake as
  // well as those now touched.
  WakeAround(own);
  const btTransform pose = ObjectPose(*rec->object) * Offset(worldScale, rec->collider->Center());
  own->setWorldTransform(pose);
  own->setInterpolationWorldTransform(pose);
  world->updateSingleAabb(own);
  if (!rec->trigger) NearStaticPlaced(own);
  WakeAround(own);
}

void WorldImpl::BodyMoved(BodyRec* body) {
  body->seenVersion = body->object->TransformVersion();
  btRigidBody& rb = *body->rb;
  const btTransform pose = ObjectPose(*body->object);
  if (body->kinematic) {
    // Bullet derives the kinematic velocity from the last pose to this one.
    rb.setWorldTransform(pose);
    return;
  }
  // A dynamic body moved by hand is teleported, velocity kept.
  rb.setWorldTransform(pose);
  // Only for dynamic bodies: on a kinematic one this would erase the old pose its velocity is
  // measured from.
  rb.setInterpolationWorldTransform(pose);
  rb.activate(true);
  world->updateSingleAabb(&rb);
}

void WorldImpl::MemberMoved(BodyRec* body, ColliderRec* rec) {
  rec->seenVersion = rec->object->TransformVersion();
  const Owner owner_ = FindOwner(*rec->collider);
  if (!(owner_ == Owner{body, false})) {
    Reassign(rec, owner_);
    return;
  }
  if (!(rec->object->WorldScale() == rec->builtScale)) {
    MarkColliderDirty(rec);
    return;
  }
  if (!rec->shape) return;
  const btTransform rel = RelativePose(*rec->object, *body->object) * Offset(rec->builtScale, rec->collider->Center());
  // A member carried along by its body gets a new version but the same relative pose, and needs no
  // compound update.
  if (rel == rec->rel) return;
  rec->rel = rel;
  // A negative index means no child in the compound; for a body's trigger, UpdateBodyTriggers
  // applies the stored rel before the step.
  if (rec->childIndex >= 0) {
    body->compound->updateChildTransform(rec->childIndex, rel, true);
    body->rb->activate(true);
  }
}

void WorldImpl::UpdateBodyTriggers(BodyRec* body) {
  if (body->triggers.empty()) return;
  const btTransform& pose = body->rb->getWorldTransform();
  for (ColliderRec* t : body->triggers) {
    if (!t->own) continue;
    t->own->setWorldTransform(pose * t->rel);
    world->updateSingleAabb(t->own.get());
  }
}

void WorldImpl::WriteBack(BodyRec* body) {
  const btTransform& t = body->rb->getWorldTransform();
  const Vec3 position = FromBt(t.getOrigin());
  const Quat rotation = FromBt(t.getRotation());
  SceneObject& o = *body->object;
  Transform local = o.Local();
  if (const SceneObject* parent = o.Parent()) {
    const Quat inverse = parent->WorldRotation().Inverse();
    local.localRotation = inverse * rotation;
    const Vec3 rel = inverse * (position - parent->WorldPosition());
    const Vec3 s = parent->WorldScale();
    // Undoes the parent's scale: parent at x = 10 with scale 2 and body at x = 16 give rel 6,
    // local 3. A zero scale axis yields 0 instead of a division by zero.
    local.localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
  } else {
    local.localPosition = position;
    local.localRotation = rotation;
  }
  if (local.localPosition == o.Local().localPosition && local.localRotation == o.Local().localRotation) return;
  o.SetLocal(local);
  // Records our own write as seen; otherwise the next sync would take it for a move by hand,
  // teleport the body and keep it awake.
  body->seenVersion = o.TransformVersion();
  for (ColliderRec* m : body->members) m->seenVersion = m->object->TransformVersion();
}

void WorldImpl::Step(double seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative times.
  if (!(seconds > 0)) return;
  inStep = true;
  const auto dt = static_cast<btScalar>(seconds);
  Flush();
  SyncFromScene();
  for (const auto& b : bodies) {
    BodyRec* body = b.get();
    if (!body->inWorld) continue;
    btRigidBody& rb = *body->rb;
    PhysicsBody& c = *body->component;
    if (!body->kinematic) {
      // Zero force and torque are skipped because activate would otherwise wake every sleeping
      // body at each step.
      if (!(c.pendingForce_ == Vec3{}) || !(c.pendingTorque_ == Vec3{})) {
        rb.applyCentralForce(ToBt(c.pendingForce_));
        rb.applyTorque(ToBt(c.pendingTorque_));
        rb.activate(true);
      }
      body->preVelocity = rb.getLinearVelocity();
    }
    // Cleared for kinematic bodies too, so that unused forces don't pile up.
    c.pendingForce_ = {};
    c.pendingTorque_ = {};
  }
  for (const auto& v : vehicles) DriveVehicle(v.get(), dt);
  for (const auto& b : bodies) {
    BodyRec* body = b.get();
    if (!body->inWorld) continue;
    body->wasActive = body->rb->isActive();
    if (body->wasActive || body->kinematic) UpdateBodyTriggers(body);
  }
  triggerFound.clear();
  // Zero substeps makes Bullet advance once by exactly dt, with no leftover time carried over.
  world->stepSimulation(dt, 0, dt);
  for (const auto& b : bodies) {
    BodyRec* body = b.get();
    if (!body->inWorld) continue;
    if (body->kinematic) {
      // Read after the step, since Bullet works out a kinematic body's velocity during it.
      body->preVelocity = body->rb->getLinearVelocity();
      continue;
    }
    // Testing both sides of the step also catches a body that moved and then fell asleep, or was
    // woken, within it.
    if (body->wasActive || body->rb->isActive()) WriteBack(body);
  }
  Gather();
  ++stepCount;
  inStep = false;
}

void WorldImpl::DispatchContacts() {
  for (ContactEvent& e : stepEvents) queue.push_back(std::move(e));
  stepEvents.clear();
  Drain();
}

}  // namespace engine::physics_detail
