#pragma once
// Internal to the physics target: the world's records of colliders, bodies and vehicles, and its Bullet objects.

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/handle.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_body.h"
#include "platform/scene_object.h"

namespace engine::physics_detail {

// Bullet objects carry their record in the user pointer, and which kind of record in the user index.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// Placements. ObjectPose is the object's world position and rotation (a degenerate rotation reads as none);
// RelativePose is `object`'s frame in `ancestor`'s unscaled frame, from local placements only, so that it stays the
// same, bit for bit, while the ancestor moves; Offset is a shape's centre offset at a scale.
btQuaternion SafeRotation(const Quat& q);
btTransform ObjectPose(const SceneObject& o);
btTransform RelativePose(const SceneObject& object, const SceneObject& ancestor);
btTransform Offset(const Vec3& scale, const Vec3& center);
Vec3 Abs(const Vec3& v);
// A vehicle's steering limit in degrees at a speed.
float MaxSteerDeg(const VehicleHandling& h, float kmh);

struct BodyRec;
struct VehicleRec;

// Trigger overlap tests. Separation is at most 0 when the two placed shapes touch or overlap, their gap when it is
// below `reach` metres, and `reach` or more when they are farther apart. BothSpheres: Bullet drops a pair of
// spheres as soon as they part, where other shapes hold for a contact breaking threshold.
btScalar Separation(const btCollisionShape& a, const btTransform& poseA, const btCollisionShape& b,
                    const btTransform& poseB, btScalar reach);
bool BothSpheres(const btCollisionShape& a, const btCollisionShape& b);

// What Bullet's prediction of a sleeping body's pose started from and gave, so that a step whose inputs are the same,
// bit for bit, can keep the result instead of working it out again (see DynamicsWorld).
struct RestingPrediction {
  bool valid = false;
  btScalar step = 0;
  btTransform pose;
  btVector3 velocity, angularVelocity;
  btTransform predicted;

  bool Matches(const btRigidBody& rb, btScalar timeStep) const;
  void Record(const btRigidBody& rb, btScalar timeStep);
};

// Names a collider record across its removal: the slot may be reused, the serial never is.
struct RecHandle {
  std::uint32_t slot = 0;
  std::uint32_t serial = 0;
};

struct ColliderRec {
  std::uint32_t slot = 0;
  std::uint32_t serial = 0;  // order of joining; pairs and events are keyed by it
  Collider* collider = nullptr;
  SceneObject* object = nullptr;
  BodyRec* body = nullptr;  // the body it belongs to; null when static (or parked)
  bool parked = false;      // out of the simulation: its body is, or it is a mesh below a body
  bool needsBuild = true;   // Bullet side to (re)build at the next flush
  bool queued = false;      // in WorldImpl::dirtyColliders_
  bool trigger = false;     // as built
  bool failed = false;      // its shape could not be made (logged once)
  std::unique_ptr<btCollisionShape> shape;
  std::shared_ptr<const void> shapeData;         // what the shape refers to (a mesh)
  std::unique_ptr<btCollisionObject> own;        // static colliders and triggers: their own Bullet object
  int childIndex = -1;                           // solid body colliders: index in the body's compound
  btTransform rel = btTransform::getIdentity();  // body colliders: shape pose in the body's frame
  Vec3 builtScale;
  std::uint32_t seenVersion = 0;
  int staticIndex = -1;  // in WorldImpl's static lists while static and built
  int pairCount = 0;     // trigger and collision pairs it is part of

  RecHandle Handle() const { return {slot, serial}; }
  bool Solid() const { return !trigger; }
};

struct BodyRec {
  PhysicsBody* component = nullptr;
  SceneObject* object = nullptr;
  int index = -1;  // in WorldImpl::bodies_
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> members;  // every collider that belongs to it, built or not
  std::vector<ColliderRec*> solids;   // as built, in compound child order
  std::vector<ColliderRec*> triggers;
  bool inWorld = false;
  bool needsBuild = true;
  bool queued = false;
  bool kinematic = false;  // as built
  bool wasActive = false;  // awake before the step under way
  bool placed = false;     // its pose was taken from its object at least once
  std::uint32_t seenVersion = 0;
  btVector3 preVelocity{0, 0, 0};
  VehicleRec* vehicle = nullptr;
  RestingPrediction resting;
};

struct WorldImpl;

// The wheels' rays: the closest solid collider on a layer the chassis meets, the chassis itself left out.
class WheelRaycaster final : public btVehicleRaycaster {
 public:
  WheelRaycaster(WorldImpl& impl, VehicleRec& vehicle) : impl_(impl), vehicle_(vehicle) {}
  void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;

 private:
  WorldImpl& impl_;
  VehicleRec& vehicle_;
};

// A shape a car's wheel rays may hit, placed once per step for the four of them.
struct WheelShape {
  ColliderRec* rec;
  btCollisionObject* object;
  btTransform pose;
  btTransform inverse;  // of pose, for boxes
};

struct VehicleRec {
  VehicleBody* component = nullptr;
  BodyRec* body = nullptr;
  bool needsBind = true;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  std::array<RecHandle, VehicleBody::kWheelCount> ground{};
  int castIndex = 0;               // wheel whose ray is cast next
  std::vector<WheelShape> shapes;  // what this step's wheel rays may hit
  // The solid static colliders whose broadphase bounds met `region`, a box around the wheels' rays with room to
  // move in: the static tree is walked again only when the rays leave the box or a static collider near it changes.
  bool nearValid = false;
  btDbvtVolume region;
  std::vector<btCollisionObject*> nearStatics;
};

// A body's broadphase bounds, copied once per step for the wheel rays of every car.
struct BodyBounds {
  btDbvtVolume volume;
  BodyRec* body;
};

// One side of a contact, as delivered: resolvable after its record is gone.
struct ContactSide {
  RecHandle rec;
  Ref<Collider> collider;
  ObjectRef object;
  ObjectRef bodyObject;  // empty for a static collider
  Ref<PhysicsBody> body;
};

struct ContactEvent {
  enum class Kind : std::uint8_t { Enter, Stay, Exit, CollisionStarted };  // in PhysicsWorld::Hears' order
  Kind kind = Kind::Enter;
  std::uint64_t key = 0;
  ContactSide a, b;  // a joined the simulation first
  Vec3 point;
  Vec3 normalOnA;  // from b towards a
  Vec3 relVelA;    // a's body velocity minus b's
  float impulse = 0;
};

struct PairState {
  std::uint64_t key = 0;
  RecHandle a, b;
  bool entered = false;  // its entry was delivered (trigger pairs)
};

// A pair of colliders found touching in the last step.
struct FoundPair {
  std::uint64_t key;
  ColliderRec* a;
  ColliderRec* b;
  bool trigger;
  float distance;  // smallest over its contact points; negative when overlapping
  btVector3 point;
  btVector3 normalOnA;
  float impulse;
};

struct Owner {
  BodyRec* body = nullptr;
  bool parked = false;
  bool meshBelowBody = false;
  bool operator==(const Owner& o) const { return body == o.body && parked == o.parked; }
};

struct RayHit {
  ColliderRec* rec = nullptr;
  btScalar fraction = 1;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
};

struct WorldImpl {
  WorldImpl(PhysicsWorld& owner, Runtime& rt);
  ~WorldImpl();

  // Components joining and leaving (called from their lifecycle).
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void ColliderChanged(Collider& c);
  void AddBody(PhysicsBody& b);
  void RemoveBody(PhysicsBody& b);
  void BodyChanged(PhysicsBody& b);
  void AddVehicle(VehicleBody& v);
  void RemoveVehicle(VehicleBody& v);
  void VehicleChanged(VehicleBody& v);

  void Step(double seconds);
  void DispatchContacts();
  void Flush();
  void SyncFromScene();
  bool RayClosest(const btVector3& from, const btVector3& to, std::uint32_t layerMask, bool hitTriggers,
                  const BodyRec* ignore, RayHit& out);
  // The solid colliders on layers in `layerMask` whose broadphase bounds meet a box, the car's own left out (statics
  // first, then bodies in their order); and the closest hit among such a list. A car gathers its wheels' candidates
  // once per step and casts its four rays among them.
  void WheelCandidates(VehicleRec* v, const btVector3& aabbMin, const btVector3& aabbMax, std::uint32_t layerMask);
  // Keep the cars' static colliders current: one that appears or moves drops the caches whose region its new bounds
  // meet (one that moved away may stay listed: its bounds are tested at every step); one that goes drops every cache
  // that lists it.
  void NearStaticPlaced(const btCollisionObject* object);
  void ForgetNearStatic(const btCollisionObject* object);
  bool RayAmong(const std::vector<WheelShape>& shapes, const btVector3& from, const btVector3& to, RayHit& out);

  // Records.
  ColliderRec* NewRec(Collider& c);
  void FreeRec(ColliderRec* rec);
  ColliderRec* Lookup(const RecHandle& h) const;
  Owner FindOwner(const Collider& c) const;
  void Reassign(ColliderRec* rec, const Owner& owner);
  void ReResolveSubtree(SceneObject& root);
  void MarkColliderDirty(ColliderRec* rec);
  void MarkBodyDirty(BodyRec* body);
  void ReleaseBulletSide(ColliderRec* rec);
  void BuildCollider(ColliderRec* rec);
  void BuildBody(BodyRec* body);
  void BindVehicle(VehicleRec* v);
  void UnbindVehicle(VehicleRec* v);
  void AddHidden(btCollisionObject* object);
  void RemoveHidden(btCollisionObject* object);
  void WakeAround(const btVector3& aabbMin, const btVector3& aabbMax);
  void WakeAround(btCollisionObject* object);

  // Sync.
  void StaticMoved(ColliderRec* rec);
  void BodyMoved(BodyRec* body);
  void MemberMoved(BodyRec* body, ColliderRec* rec);
  void UpdateBodyTriggers(BodyRec* body);
  void WriteBack(BodyRec* body);
  void DriveVehicle(VehicleRec* v, btScalar dt);

  // Contacts.
  // A broadphase pair with a trigger in it, met during the step's collision detection in place of a narrow phase:
  // its collider pairs that touch or are close enough to hold join triggerFound.
  bool IsTrigger(const btCollisionObject* object) const;
  void TestTriggerPair(const btCollisionObject* a, const btCollisionObject* b);
  void Gather();
  void EndPairs(ColliderRec* rec);
  ContactSide SideOf(const ColliderRec* rec) const;
  void Enqueue(ContactEvent event);
  void Drain();
  void DrainIfIdle();
  void Deliver(const ContactEvent& event);

  // Rules.
  int LayerOf(const ColliderRec* rec) const;
  int LayerOf(const btCollisionObject* object) const;
  bool PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const;
  bool LayersMeet(const btCollisionObject* a, const btCollisionObject* b) const;
  ColliderRec* RecOf(const btCollisionObject* object, int index) const;

  void Log(const std::string& text) const;

  PhysicsWorld& owner;
  Runtime& rt;

  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;
  btEmptyShape emptyShape;

  Vec3 gravity{0, -9.81f, 0};
  std::array<std::uint32_t, kLayerCount> layerMasks{};

  std::vector<std::unique_ptr<ColliderRec>> slots;
  std::vector<std::uint32_t> freeSlots;
  std::uint32_t nextSerial = 1;
  std::size_t liveColliders = 0;
  // Static colliders, as three parallel lists so that the per-step scan reads little.
  std::vector<const SceneObject*> staticObjects;
  std::vector<std::uint32_t> staticVersions;
  std::vector<ColliderRec*> staticRecs;
  std::vector<ColliderRec*> moved;  // scratch for the scan
  std::vector<std::unique_ptr<BodyRec>> bodies;
  std::vector<std::unique_ptr<VehicleRec>> vehicles;
  std::vector<ColliderRec*> dirtyColliders;
  std::vector<BodyRec*> dirtyBodies;
  bool vehiclesDirty = false;

  std::vector<PairState> triggerPairs;    // sorted by key
  std::vector<PairState> collisionPairs;  // sorted by key
  std::vector<FoundPair> found;           // by key, one per pair
  std::vector<FoundPair> foundPoints;     // one per pair and manifold, in Bullet's manifold order
  std::vector<FoundPair> triggerFound;    // trigger pairs the step's overlap tests found, in broadphase order
  std::vector<std::uint32_t> foundOrder;
  std::array<std::vector<PairState>, 2> pairScratch;  // the next step's pairs, while Gather makes them
  std::vector<ContactEvent> stepEvents;               // gathered by Step, delivered by DispatchContacts
  std::vector<ContactEvent> queue;                    // being delivered
  bool delivering = false;
  std::vector<ComponentRefBase> recipientScratch;
  bool inStep = false;
  std::uint64_t stepCount = 0;
  std::vector<const btDbvtNode*> rayStack;  // scratch for raycasts
  std::vector<BodyBounds> bodyBounds;       // as of the step bodyBoundsStep
  std::uint64_t bodyBoundsStep = ~std::uint64_t{0};
};

}  // namespace engine::physics_detail
