// The world's records: colliders, bodies and vehicles joining and leaving, and their Bullet side being (re)built.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/physics/physics_internal.h"
#include "platform/runtime.h"

namespace engine::physics_detail {
namespace {

// Lets layers decide, every step, which overlapping pairs get a narrow phase; drops the contacts of pairs whose
// layers stopped meeting. A pair with a trigger gets an overlap test instead, and never a contact manifold.
class Dispatcher final : public btCollisionDispatcher {
 public:
  Dispatcher(btCollisionConfiguration* config, WorldImpl* impl) : btCollisionDispatcher(config), impl_(impl) {
    // Bullet takes a plain function here, so Near gets back to the world through the dispatcher it
    // is handed.
    setNearCallback(&Near);
  }

 private:
  static void Near(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto& self = static_cast<Dispatcher&>(dispatcher);
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!self.impl_->LayersMeet(a, b)) {
      if (pair.m_algorithm) {
        pair.m_algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
        pair.m_algorithm = nullptr;
      }
      return;
    }
    if (self.impl_->IsTrigger(a) || self.impl_->IsTrigger(b)) {
      self.impl_->TestTriggerPair(a, b);
      return;
    }
    defaultNearCallback(pair, dispatcher, info);
  }

  WorldImpl* impl_;
};

// Which pairs of Bullet objects may meet at all (PhysicsWorld's table); layers are checked every step instead.
class Filter final : public btOverlapFilterCallback {
 public:
  explicit Filter(const WorldImpl* impl) : impl_(impl) {}
  // Bullet asks this when it is about to store an overlapping pair. A pair already stored is not
  // dropped because the answer has changed since.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    return impl_->PairAllowed(static_cast<const btCollisionObject*>(p0->m_clientObject),
                              static_cast<const btCollisionObject*>(p1->m_clientObject));
  }

 private:
  const WorldImpl* impl_;
};

// Bullet predicts every dynamic body's next pose at each step, sleeping ones included (damping its velocities, then
// integrating them). A sleeping body has no velocity, so its prediction comes out the same at every step until
// something moves or wakes it: a body whose inputs are what they were at its last prediction, bit for bit, keeps it.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

 protected:
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject()) continue;
      RestingPrediction* resting = nullptr;
      // The user index tells what the user pointer refers to: a collider's object carries
      // kColliderObject and a ColliderRec, so the cast is valid for kBodyObject alone.
      if (body->getUserIndex() == kBodyObject) resting = &static_cast<BodyRec*>(body->getUserPointer())->resting;
      if (resting && resting->Matches(*body, timeStep)) continue;
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
      // Recorded after the prediction, so that the stored inputs and the interpolation transform
      // they produced belong together.
      if (resting) resting->Record(*body, timeStep);
    }
  }

  // Bullet predicts every awake body's pose here only to compare its motion with the body's continuous-collision
  // threshold; with no threshold set (none is, here) that prediction is thrown away, and only the hit fractions are
  // reset.
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      // One body with a threshold is enough to need Bullet's full pass for the whole world.
      if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
      }
    }
    // Contacts left by an earlier step that took the full pass would otherwise linger.
    releasePredictiveContacts();
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) m_nonStaticRigidBodies[i]->setHitFraction(1);
  }
};

// Compares the three coordinates and leaves out the fourth, unused float. This is stricter than
// ==: 0.0 and -0.0 differ here, which costs one more prediction at worst.
bool SameBits(const btVector3& a, const btVector3& b) {
  return std::memcmp(a.m_floats, b.m_floats, 3 * sizeof(btScalar)) == 0;
}

bool SameBits(const btTransform& a, const btTransform& b) {
  for (int i = 0; i < 3; ++i)
    if (!SameBits(a.getBasis()[i], b.getBasis()[i])) return false;
  return SameBits(a.getOrigin(), b.getOrigin());
}

// Compares by value, unlike SameBits, so a velocity of -0.0 counts as still.
bool Still(const btRigidBody& rb) {
  const btVector3 zero(0, 0, 0);
  return rb.getLinearVelocity() == zero && rb.getAngularVelocity() == zero;
}

// Removes the first match and keeps the order of the rest; an item that is not there is no error.
template <class T>
void EraseOne(std::vector<T*>& v, T* item) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) v.erase(it);
}

}  // namespace

// `predicted` is the result of the recorded prediction. Comparing it with the body's current
// interpolation transform catches code that has overwritten that result since, such as a teleport,
// after which it can't be kept.
bool RestingPrediction::Matches(const btRigidBody& rb, btScalar timeStep) const {
  // With no velocity, damping changes nothing; the same pose, velocities and step give the same prediction.
  return valid && timeStep == step && SameBits(rb.getLinearVelocity(), velocity) &&
         SameBits(rb.getAngularVelocity(), angularVelocity) && SameBits(rb.getWorldTransform(), pose) &&
         SameBits(rb.getInterpolationWorldTransform(), predicted);
}

void RestingPrediction::Record(const btRigidBody& rb, btScalar timeStep) {
  // A body that is awake or has any velocity clears the record, so its next Matches fails and it
  // is predicted again.
  valid = rb.getActivationState() == ISLAND_SLEEPING && Still(rb);
  if (!valid) return;
  step = timeStep;
  pose = rb.getWorldTransform();
  velocity = rb.getLinearVelocity();
  angularVelocity = rb.getAngularVelocity();
  predicted = rb.getInterpolationWorldTransform();
}

// The squared length must exceed 1e-12, a length of about 1e-6. An all-zero quaternion gives 0 and
// fails, identity gives 1 and passes, and a NaN fails because the comparison is false.
static bool UsableRotation(const Quat& q) { return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w > 1e-12f; }

// Turning a quaternion into a matrix divides by its squared length, so one with almost no length
// is replaced by no rotation.
btQuaternion SafeRotation(const Quat& q) { return UsableRotation(q) ? ToBt(q) : btQuaternion::getIdentity(); }

// Scale is left out, since a btTransform is taken to be rigid; it goes into the shapes and into
// Offset instead.
btTransform ObjectPose(const SceneObject& o) {
  return btTransform(SafeRotation(o.WorldRotation()), ToBt(o.WorldPosition()));
}

// The pose of `object`'s frame in `ancestor`'s (unscaled) frame, from local placements only, so that it stays the
// same, bit for bit, while the ancestor moves.
btTransform RelativePose(const SceneObject& object, const SceneObject& ancestor) {
  btTransform t = btTransform::getIdentity();
  // Walks from the object up to the ancestor, putting one parent's frame in front at each turn.
  // When both are the same object the loop doesn't run and the result is identity.
  for (const SceneObject* o = &object; o != &ancestor; o = o->Parent()) {
    const SceneObject* parent = o->Parent();
    // The top of the hierarchy was reached without meeting the ancestor, so the answer has to come
    // from the two world poses.
    if (!parent) return ObjectPose(ancestor).inverse() * ObjectPose(object);
    const Transform& local = o->Local();
    // The frames are unscaled, so the parent's world scale has to be applied to the local
    // position: a child at x = 1 under a parent of scale 2 is 2 units away.
    const btTransform step(SafeRotation(local.localRotation),
                           ToBt(Vec3::Scale(parent->WorldScale(), local.localPosition)));
    t = step * t;
  }
  return t;
}

// Shape sizes must not be negative: a mirrored scale of (-2, 1, 1) gives a shape scaled by (2, 1,
// 1). Offset still gets the signed scale, so a centre at x = 1 ends up at x = -2.
Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

btTransform Offset(const Vec3& scale, const Vec3& center) {
  return btTransform(btQuaternion::getIdentity(), ToBt(Vec3::Scale(scale, center)));
}

WorldImpl::WorldImpl(PhysicsWorld& owner_, Runtime& rt_) : owner(owner_), rt(rt_) {
  config = std::make_unique<btDefaultCollisionConfiguration>();
  // The order matters from here on: the world is handed raw pointers to the dispatcher,
  // broadphase, solver and configuration, so they must exist first and outlive it.
  dispatcher = std::make_unique<Dispatcher>(config.get(), this);
  // One contact breaking threshold (2 cm) for every pair, rather than one that grows with the shapes' sizes, so that
  // how far apart two colliders must get before their pair ends is the same everywhere.
  dispatcher->setDispatcherFlags(0);
  broadphase = std::make_unique<btDbvtBroadphase>();
  // Moving bounds are fattened along their motion by half their size, so that a car crossing the city updates its
  // place in the tree every few steps rather than at every one.
  broadphase->setVelocityPrediction(0.5f);
  filter = std::make_unique<Filter>(this);
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
  // Only what is awake gets new bounds each step; static objects are not even in Bullet's list (see AddHidden).
  world->setForceUpdateAllAabbs(false);
  world->setGravity(ToBt(gravity));
  layerMasks.fill(0xffffffffu);
}

WorldImpl::~WorldImpl() {
  // The components may outlive this world, so their rec_ pointers are cleared. Vehicles go first,
  // while the bodies they are bound to are still in the world.
  for (auto& v : vehicles) {
    if (v->component) v->component->rec_ = nullptr;
    UnbindVehicle(v.get());
  }
  for (auto& rec : slots) {
    // Freed slots stay in the table as null entries until they are used again.
    if (!rec) continue;
    if (rec->collider) rec->collider->rec_ = nullptr;
    if (rec->own) RemoveHidden(rec->own.get());
  }
  for (auto& body : bodies) {
    if (body->component) body->component->rec_ = nullptr;
    if (body->inWorld) world->removeRigidBody(body->rb.get());
  }
  // The world goes first and the parts it points to follow. The filter outlasts the broadphase,
  // whose pair cache holds a raw pointer to it.
  world.reset();
  solver.reset();
  broadphase.reset();
  dispatcher.reset();
  config.reset();
  filter.reset();
}

void WorldImpl::Log(const std::string& text) const { rt.Log(text); }

// Takes the most recently freed slot, or grows the table. The records are allocated one by one, so
// raw ColliderRec pointers stay valid when `slots` grows.
ColliderRec* WorldImpl::NewRec(Collider& c) {
  std::uint32_t slot;
  if (!freeSlots.empty()) {
    slot = freeSlots.back();
    freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[slot] = std::make_unique<ColliderRec>();
  ColliderRec* rec = slots[slot].get();
  rec->slot = slot;
  // The serial tells apart two records that used the same slot. If slot 3 held serial 7 and is
  // filled again with serial 12, a handle {3, 7} finds nothing in Lookup.
  rec->serial = nextSerial++;
  rec->collider = &c;
  rec->object = &c.Object();
  ++liveColliders;
  return rec;
}

void WorldImpl::FreeRec(ColliderRec* rec) {
  // Copied first, because the reset destroys the record that holds it.
  const std::uint32_t slot = rec->slot;
  slots[slot].reset();
  freeSlots.push_back(slot);
  --liveColliders;
}

// Returns null for a slot outside the table, an empty slot, or one since given to another
// collider.
ColliderRec* WorldImpl::Lookup(const RecHandle& h) const {
  if (h.slot >= slots.size()) return nullptr;
  ColliderRec* rec = slots[h.slot].get();
  return rec && rec->serial == h.serial ? rec : nullptr;
}

Owner WorldImpl::FindOwner(const Collider& c) const {
  // The nearest PhysicsBody on the object or an ancestor decides; destroyed ones are passed over.
  for (const SceneObject* o = &c.Object(); o; o = o->Parent()) {
    for (const auto& comp : o->Components()) {
      if (&comp->Type() != &PhysicsBody::StaticType() || comp->IsDestroyed()) continue;
      const auto& body = static_cast<const PhysicsBody&>(*comp);
      // A static-only collider can't be part of a moving body, so it is parked and flagged for the
      // log message.
      if (c.StaticOnly()) return {nullptr, true, true};
      // The body component is there but has no record yet, or no longer. The collider is parked;
      // AddBody resolves the subtree again once the record exists.
      if (!body.rec_) return {nullptr, true, false};
      return {body.rec_, false, false};
    }
  }
  // With no body above it, the collider stands alone and BuildCollider makes a static object of
  // it.
  return {};
}

void WorldImpl::AddCollider(Collider& c) {
  if (c.rec_) return;
  ColliderRec* rec = NewRec(c);
  c.rec_ = rec;
  const Owner owner_ = FindOwner(c);
  rec->body = owner_.body;
  rec->parked = owner_.parked;
  if (owner_.meshBelowBody)
    Log(c.Type().Name() + " on \"" + c.Object().Name() + "\" is below a PhysicsBody: mesh colliders are static only; " +
        "left out of the simulation");
  if (rec->body) rec->body->members.push_back(rec);
  // A parked collider keeps its record but isn't queued; Reassign queues it when it gets an owner
  // that can use it.
  if (!rec->parked) MarkColliderDirty(rec);
}

// Undoes every reference to the record before FreeRec destroys it: the pairs, the Bullet side, the
// body's member list, the build queue and the vehicles' ground handles.
void WorldImpl::RemoveCollider(Collider& c) {
  ColliderRec* rec = c.rec_;
  if (!rec) return;
  EndPairs(rec);
  ReleaseBulletSide(rec);
  if (rec->body) {
    EraseOne(rec->body->members, rec);
    // Needed even if ReleaseBulletSide has marked the body already: a trigger has no childIndex,
    // so its removal would otherwise leave it in the body's trigger list.
    MarkBodyDirty(rec->body);
  }
  if (rec->queued) EraseOne(dirtyColliders, rec);
  for (auto& v : vehicles)
    for (RecHandle& g : v->ground)
      if (g.serial == rec->serial) g = {};
  c.rec_ = nullptr;
  FreeRec(rec);
  DrainIfIdle();
}

void WorldImpl::ColliderChanged(Collider& c) {
  ColliderRec* rec = c.rec_;
  if (!rec || rec->parked) return;
  // A changed collider gets another try, even if its last CreateShape gave no shape.
  rec->failed = false;
  MarkColliderDirty(rec);
}

void WorldImpl::MarkColliderDirty(ColliderRec* rec) {
  rec->needsBuild = true;
  // `queued` keeps a record in the list once, however many changes come before the next Flush.
  if (!rec->queued) {
    rec->queued = true;
    dirtyColliders.push_back(rec);
  }
  if (rec->body) MarkBodyDirty(rec->body);
}

// Takes the body out of the simulation at once and leaves the rebuild to Flush. The btRigidBody
// itself survives, so its velocity and pose carry over.
void WorldImpl::MarkBodyDirty(BodyRec* body) {
  if (body->inWorld) {
    world->removeRigidBody(body->rb.get());
    body->inWorld = false;
  }
  // The compound lets go of its children's shapes at once, so that any of them may be freed before the rebuild.
  for (int i = body->compound->getNumChildShapes() - 1; i >= 0; --i) body->compound->removeChildShapeByIndex(i);
  // With childIndex at -1, ReleaseBulletSide no longer sees the collider as part of the compound
  // and won't mark the body again for it.
  for (ColliderRec* s : body->solids) s->childIndex = -1;
  body->solids.clear();
  body->triggers.clear();
  // Until the rebuild the body holds the shared empty shape rather than a compound without
  // children.
  body->rb->setCollisionShape(&emptyShape);
  body->needsBuild = true;
  if (!body->queued) {
    body->queued = true;
    dirtyBodies.push_back(body);
  }
}

void WorldImpl::ReleaseBulletSide(ColliderRec* rec) {
  if (rec->own) {
    // Comes before RemoveHidden, which takes away the broadphase bounds that WakeAround reads. A
    // body's own trigger carries nothing, so its going wakes no one.
    if (!rec->body) WakeAround(rec->own.get());
    RemoveHidden(rec->own.get());
    rec->own.reset();
  }
  if (rec->staticIndex >= 0) {
    // Fills the gap with the last entry, alike in the three parallel arrays. With five statics,
    // removing index 1 moves entry 4 there and sets its staticIndex to 1. If the record is itself
    // the last, it is copied onto itself, so its own index is cleared afterwards.
    const auto i = static_cast<std::size_t>(rec->staticIndex);
    staticObjects[i] = staticObjects.back();
    staticVersions[i] = staticVersions.back();
    staticRecs[i] = staticRecs.back();
    staticRecs[i]->staticIndex = rec->staticIndex;
    staticObjects.pop_back();
    staticVersions.pop_back();
    staticRecs.pop_back();
    rec->staticIndex = -1;
  }
  // The compound still points to this shape, so the body must let go of it before the shape is
  // freed below.
  if (rec->childIndex >= 0 && rec->body) MarkBodyDirty(rec->body);
  rec->childIndex = -1;
  rec->shape.reset();
  rec->shapeData.reset();
}

void WorldImpl::Reassign(ColliderRec* rec, const Owner& owner_) {
  if (owner_ == Owner{rec->body, rec->parked}) return;
  if (owner_.parked && !rec->parked) EndPairs(rec);
  // Done while rec->body is still the old owner, since that is the body whose compound may hold
  // the shape.
  ReleaseBulletSide(rec);
  if (rec->body) {
    EraseOne(rec->body->members, rec);
    MarkBodyDirty(rec->body);
  }
  rec->body = owner_.body;
  rec->parked = owner_.parked;
  if (owner_.meshBelowBody)
    Log(rec->collider->Type().Name() + " on \"" + rec->object->Name() +
        "\" is below a PhysicsBody: mesh colliders are static only; left out of the simulation");
  if (rec->body) {
    rec->body->members.push_back(rec);
    MarkBodyDirty(rec->body);
  }
  if (rec->parked)
    rec->needsBuild = false;
  else
    MarkColliderDirty(rec);
}

void WorldImpl::ReResolveSubtree(SceneObject& root) {
  // Walks the subtree with its own stack. Each collider looks for its owner from its own object
  // upwards, so colliders below a nested body stay with that nearer body.
  for (std::vector<SceneObject*> stack{&root}; !stack.empty();) {
    SceneObject* o = stack.back();
    stack.pop_back();
    for (const auto& comp : o->Components())
      if (auto* c = dynamic_cast<Collider*>(comp.get()); c && c->rec_) Reassign(c->rec_, FindOwner(*c));
    stack.insert(stack.end(), o->Children().begin(), o->Children().end());
  }
}

void WorldImpl::AddBody(PhysicsBody& b) {
  if (b.rec_) return;
  auto body = std::make_unique<BodyRec>();
  body->component = &b;
  body->object = &b.Object();
  body->index = static_cast<int>(bodies.size());
  // The inertia is a placeholder; BuildBody sets the real mass properties once the colliders are
  // known.
  btRigidBody::btRigidBodyConstructionInfo info(b.mass_, nullptr, &emptyShape, btVector3(1, 1, 1));
  body->rb = std::make_unique<btRigidBody>(info);
  body->rb->setUserIndex(kBodyObject);
  body->rb->setUserPointer(body.get());
  body->rb->setLinearVelocity(ToBt(b.velocity_));
  body->rb->setAngularVelocity(ToBt(b.angularVelocity_));
  // Cars and crates have a handful of colliders: a loop over them beats a search tree.
  body->compound = std::make_unique<btCompoundShape>(false);
  BodyRec* raw = body.get();
  // Must be set before ReResolveSubtree, because FindOwner parks colliders whose body has no
  // record.
  b.rec_ = raw;
  bodies.push_back(std::move(body));
  MarkBodyDirty(raw);
  ReResolveSubtree(b.Object());
  // Gives vehicles that are waiting for a body another try at the next Flush.
  vehiclesDirty = true;
  DrainIfIdle();
}

void WorldImpl::RemoveBody(PhysicsBody& b) {
  BodyRec* body = b.rec_;
  if (!body) return;
  // The velocities go back to the component, from which AddBody starts if the body is added again.
  b.velocity_ = FromBt(body->rb->getLinearVelocity());
  b.angularVelocity_ = FromBt(body->rb->getAngularVelocity());
  // Cleared before the members are reassigned, so that FindOwner can't hand this record out again.
  b.rec_ = nullptr;
  if (VehicleRec* v = body->vehicle) {
    UnbindVehicle(v);
    v->body = nullptr;
    v->needsBind = true;
    vehiclesDirty = true;
    body->vehicle = nullptr;
  }
  // A copy, because Reassign erases from the body's own member list while this loop runs.
  const std::vector<ColliderRec*> members = body->members;
  for (ColliderRec* rec : members) Reassign(rec, FindOwner(*rec->collider));
  if (body->inWorld) {
    WakeAround(body->rb.get());
    world->removeRigidBody(body->rb.get());
    body->inWorld = false;
  }
  // Comes after the reassignments, which put the body back in the queue through MarkBodyDirty.
  if (body->queued) EraseOne(dirtyBodies, body);
  const int i = body->index;
  // The last body takes the freed place, and the assignment destroys this record. With three
  // bodies, removing index 0 moves body 2 there and its index becomes 0.
  bodies[i] = std::move(bodies.back());
  bodies[i]->index = i;
  bodies.pop_back();
  DrainIfIdle();
}

void WorldImpl::BodyChanged(PhysicsBody& b) {
  if (b.rec_) MarkBodyDirty(b.rec_);
}

void WorldImpl::AddHidden(btCollisionObject* object) {
  // Static colliders and triggers are given to the broadphase only, not to Bullet's list of objects, whose per-step
  // passes (bounds, islands) would otherwise walk the whole city.
  btVector3 aabbMin, aabbMax;
  object->getCollisionShape()->getAabb(object->getWorldTransform(), aabbMin, aabbMax);
  // The pair filter may be asked during this call, so the object's flags, user index and user
  // pointer must be set beforehand.
  object->setBroadphaseHandle(broadphase->createProxy(aabbMin, aabbMax, object->getCollisionShape()->getShapeType(),
                                                      object, btBroadphaseProxy::DefaultFilter,
                                                      btBroadphaseProxy::AllFilter, dispatcher.get()));
  // createProxy was given the bare bounds; this call adds Bullet's contact margin to them.
  world->updateSingleAabb(object);
}

void WorldImpl::RemoveHidden(btCollisionObject* object) {
  ForgetNearStatic(object);
  if (btBroadphaseProxy* proxy = object->getBroadphaseHandle()) {
    // Frees the pairs' algorithms and contacts while the proxy still exists; destroying the proxy
    // first would leave the cache with dangling pairs.
    broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, dispatcher.get());
    broadphase->destroyProxy(proxy, dispatcher.get());
    object->setBroadphaseHandle(nullptr);
  }
}

void WorldImpl::WakeAround(btCollisionObject* object) {
  btVector3 aabbMin, aabbMax;
  // The stored bounds are those of the last update, so for a static that has just moved they still
  // cover the place it is leaving.
  if (btBroadphaseProxy* proxy = object->getBroadphaseHandle()) {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
  } else {
    object->getCollisionShape()->getAabb(object->getWorldTransform(), aabbMin, aabbMax);
  }
  WakeAround(aabbMin, aabbMax);
}

void WorldImpl::WakeAround(const btVector3& aabbMin, const btVector3& aabbMax) {
  // Bullet leaves sleeping bodies alone when what they rest on (or are in) appears, moves or goes.
  const btVector3 margin(0.05f, 0.05f, 0.05f);
  for (const auto& body : bodies) {
    if (!body->inWorld || body->kinematic || body->rb->isActive()) continue;
    btVector3 bMin, bMax;
    body->rb->getAabb(bMin, bMax);
    if (TestAabbAgainstAabb2(aabbMin - margin, aabbMax + margin, bMin, bMax)) body->rb->activate(true);
  }
}

void WorldImpl::BuildCollider(ColliderRec* rec) {
  ReleaseBulletSide(rec);
  rec->needsBuild = false;
  Collider& c = *rec->collider;
  const Vec3 worldScale = rec->object->WorldScale();
  rec->builtScale = worldScale;
  rec->trigger = c.IsTrigger();
  rec->seenVersion = rec->object->TransformVersion();
  // The shape gets sizes without sign, while builtScale keeps the signed scale for comparing and
  // for the centre offset.
  btCollisionShape* shape = c.CreateShape(Abs(worldScale));
  // Without a shape the record stays, but has no Bullet object and isn't in the static lists.
  if (!shape) {
    rec->failed = true;
    return;
  }
  rec->failed = false;
  rec->shape.reset(shape);
  rec->shapeData = c.ShapeData();
  if (rec->body) {
    // A body's solid colliders get no object of their own: BuildBody puts their shapes into the
    // compound. A trigger needs one, which UpdateBodyTriggers moves along with the body.
    if (rec->trigger) {
      rec->own = std::make_unique<btCollisionObject>();
      rec->own->setCollisionShape(shape);
      rec->own->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // Bullet skips the narrow phase when both objects of a pair are inactive, so the trigger is
      // kept awake to go on meeting sleeping bodies.
      rec->own->forceActivationState(DISABLE_DEACTIVATION);
      rec->own->setUserIndex(kColliderObject);
      rec->own->setUserPointer(rec);
      rec->own->setWorldTransform(ObjectPose(*rec->object) * Offset(worldScale, c.Center()));
      AddHidden(rec->own.get());
    }
    MarkBodyDirty(rec->body);
    return;
  }
  rec->own = std::make_unique<btCollisionObject>();
  rec->own->setCollisionShape(shape);
  rec->own->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (rec->trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  // A static counts as inactive, so its pair with a sleeping body costs no narrow phase.
  rec->own->forceActivationState(ISLAND_SLEEPING);
  rec->own->setUserIndex(kColliderObject);
  rec->own->setUserPointer(rec);
  const btTransform pose = ObjectPose(*rec->object) * Offset(worldScale, c.Center());
  rec->own->setWorldTransform(pose);
  rec->own->setInterpolationWorldTransform(pose);
  AddHidden(rec->own.get());
  if (!rec->trigger) NearStaticPlaced(rec->own.get());
  // The index is taken before the three pushes, which must stay together: SyncFromScene relies on
  // the arrays matching entry for entry.
  rec->staticIndex = static_cast<int>(staticRecs.size());
  staticObjects.push_back(rec->object);
  staticVersions.push_back(rec->seenVersion);
  staticRecs.push_back(rec);
  WakeAround(rec->own.get());
}

void WorldImpl::BuildBody(BodyRec* body) {
  body->needsBuild = false;
  PhysicsBody& c = *body->component;
  btRigidBody& rb = *body->rb;
  if (body->inWorld) {
    world->removeRigidBody(&rb);
    body->inWorld = false;
  }
  for (int i = body->compound->getNumChildShapes() - 1; i >= 0; --i) body->compound->removeChildShapeByIndex(i);
  body->solids.clear();
  body->triggers.clear();
  for (ColliderRec* m : body->members) {
    m->childIndex = -1;
    if (!m->shape) continue;
    m->rel = RelativePose(*m->object, *body->object) * Offset(m->builtScale, m->collider->Center());
    m->seenVersion = m->object->TransformVersion();
    if (m->trigger) {
      body->triggers.push_back(m);
    } else {
      m->childIndex = static_cast<int>(body->solids.size());
      body->compound->addChildShape(m->rel, m->shape.get());
      body->solids.push_back(m);
    }
  }
  const bool kinematic = c.kinematic_;
  const btScalar mass = c.mass_;
  btVector3 inertia(0, 0, 0);
  if (!kinematic) {
    if (body->solids.empty())
      inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a solid ball of half a metre
    else
      body->compound->calculateLocalInertia(mass, inertia);
  }
  rb.setCollisionShape(body->solids.empty() ? static_cast<btCollisionShape*>(&emptyShape) : body->compound.get());
  rb.setMassProps(kinematic ? 0 : mass, inertia);
  rb.updateInertiaTensor();
  int flags = rb.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rb.setCollisionFlags(flags);
  rb.setDamping(c.linearDamping_, c.angularDamping_);
  rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rb.setGravity(c.useGravity_ && !kinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  const std::uint32_t version = body->object->TransformVersion();
  if (!body->placed || version != body->seenVersion || kinematic != body->kinematic) {
    const btTransform pose = ObjectPose(*body->object);
    rb.setWorldTransform(pose);
    rb.setInterpolationWorldTransform(pose);
    body->placed = true;
  }
  if (kinematic) {
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
  }
  // Before it joins: the broadphase pairs it with what it overlaps at once, and the pair rules read this.
  body->kinematic = kinematic;
  world->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  rb.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
  rb.setDeactivationTime(0);
  body->inWorld = true;
  body->seenVersion = version;
  world->updateSingleAabb(&rb);
  UpdateBodyTriggers(body);
  if (!body->solids.empty()) WakeAround(&rb);
}

void WorldImpl::Flush() {
  if (dirtyColliders.empty() && dirtyBodies.empty() && !vehiclesDirty) return;
  // Colliders first: building a body's member marks the body for its own rebuild.
  while (!dirtyColliders.empty() || !dirtyBodies.empty()) {
    // The lists are moved out first, so that anything marked during the builds lands in the member
    // lists and is taken by the next round.
    const std::vector<ColliderRec*> colliders = std::move(dirtyColliders);
    dirtyColliders.clear();
    for (ColliderRec* rec : colliders) {
      // Cleared before the build, so that the record can be queued again while it is being built.
      rec->queued = false;
      if (rec->needsBuild && !rec->parked) BuildCollider(rec);
    }
    const std::vector<BodyRec*> toBuild = std::move(dirtyBodies);
    dirtyBodies.clear();
    for (BodyRec* body : toBuild) {
      body->queued = false;
      if (body->needsBuild) BuildBody(body);
    }
  }
  // Vehicles come last, when the bodies they bind to have been rebuilt.
  if (vehiclesDirty) {
    vehiclesDirty = false;
    for (auto& v : vehicles)
      if (v->needsBind) BindVehicle(v.get());
  }
}

}  // namespace engine::physics_detail
