// Closest-hit raycasts over the broadphase, with exact tests of boxes and spheres (the common shapes, and most of
// what the vehicles' wheels meet) and Bullet's own tests for the rest.
#include <algorithm>
#include <cmath>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/physics/physics_internal.h"

namespace engine::physics_detail {
namespace {

// Where a ray from `from` to `to` enters a box of half extents `he` placed at `t`; false when it misses or starts
// inside.
bool RayBox(const btVector3& from, const btVector3& to, const btTransform& t, const btTransform& inverse,
            const btVector3& he, btScalar& fraction, btVector3& normal) {
  // Moving the ray into the box's frame turns the test into three axis-aligned slabs. `d` keeps
  // the ray's full length, so the parameters below are fractions of the ray and hold in world
  // space too.
  const btVector3 a = inverse(from);
  const btVector3 d = inverse(to) - a;
  // Touching a face counts as inside, so a ray that starts exactly on the surface reports no hit.
  if (std::fabs(a.x()) <= he.x() && std::fabs(a.y()) <= he.y() && std::fabs(a.z()) <= he.z()) return false;
  btScalar tmin = 0, tmax = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // Nearly parallel to this pair of faces: dividing by `d[i]` would blow up, and the ray can
    // meet the box only if its start already lies between them.
    if (std::fabs(d[i]) < btScalar(1e-12)) {
      if (a[i] < -he[i] || a[i] > he[i]) return false;
      continue;
    }
    const btScalar inv = btScalar(1) / d[i];
    // With a half extent of 1, a start at -3 and a `d` of 4, the faces are crossed at 0.5 and 1,
    // so the ray enters halfway along through the negative face.
    btScalar t1 = (-he[i] - a[i]) * inv;
    btScalar t2 = (he[i] - a[i]) * inv;
    btScalar s = -1;
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1;
    }
    // The ray is inside the box once it is inside all three slabs, so the latest entry is the hit
    // and its axis and sign give the face's normal.
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
      sign = s;
    }
    if (t2 < tmax) tmax = t2;
    if (tmin > tmax) return false;
  }
  // No face was entered after the start, so there is no normal to give, and `local` must not be
  // indexed with -1.
  if (axis < 0) return false;
  btVector3 local(0, 0, 0);
  local[axis] = sign;
  fraction = tmin;
  normal = t.getBasis() * local;
  return true;
}

// Where a ray enters a sphere; false when it misses or starts inside.
bool RaySphere(const btVector3& from, const btVector3& to, const btVector3& center, btScalar radius, btScalar& fraction,
               btVector3& normal) {
  const btVector3 a = from - center;
  const btVector3 d = to - from;
  // Squared distance from the centre less the squared radius: zero or below means the start is on
  // or in the sphere.
  const btScalar c = a.length2() - radius * radius;
  if (c <= 0) return false;
  const btScalar qa = d.length2();
  if (qa <= 0) return false;
  const btScalar qb = 2 * a.dot(d);
  const btScalar disc = qb * qb - 4 * qa * c;
  if (disc < 0) return false;
  // The smaller root is the entry point. From 5 away, heading for the centre of a radius 1 sphere
  // with a ray 8 long: qa = 64, qb = -80, c = 24, disc = 256, so t = (80 - 16) / 128 = 0.5.
  const btScalar t = (-qb - std::sqrt(disc)) / (2 * qa);
  if (t < 0 || t > 1) return false;
  fraction = t;
  normal = (a + d * t).normalized();
  return true;
}

// Bullet's test for the other shapes, keeping the closest result.
struct ClosestResult final : btCollisionWorld::RayResultCallback {
  // Must be set before the test: it turns normals reported in the shape's frame to world space.
  btTransform shapePose;
  btVector3 normal{0, 1, 0};
  bool got = false;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    // The returned fraction is the limit Bullet goes on testing with, so a farther or equal hit
    // leaves the limit as it was.
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : shapePose.getBasis() * r.m_hitNormalLocal;
    got = true;
    return r.m_hitFraction;
  }
};

// One ray and its closest hit so far. Walk finds leaves, Process filters them by owner, trigger
// and layer, and Test does the exact check and keeps the nearer hit. Walk needs PrepareWalk first;
// Test can be called alone with shapes that are already filtered.
class RayQuery {
 public:
  RayQuery(const WorldImpl& impl, const btVector3& from, const btVector3& to, std::uint32_t mask, bool triggers,
           const BodyRec* ignore)
      : impl_(impl), from_(from), to_(to), mask_(mask), triggers_(triggers), ignore_(ignore) {}

  // What the tree walks need of the ray (the wheels' tests among their shapes need none of it).
  void PrepareWalk() {
    btVector3 dir = to_ - from_;
    // The length must not be zero, since the direction is divided by it; RayClosest turns such
    // rays away beforehand.
    length_ = dir.length();
    dir /= length_;
    for (int i = 0; i < 3; ++i) {
      // A zero component gets a huge inverse in place of a division by zero. The signs pick which
      // of a node's two corners the ray reaches first on each axis.
      inverse_[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
      signs_[i] = inverse_[i] < 0;
    }
  }

  // Walks one of the broadphase's trees, leaving out the nodes the ray misses and those beyond the closest hit so
  // far. (Bullet's own walk takes a fresh stack for every ray, which costs more than the walk itself for the
  // wheels' short rays.)
  void Walk(const btDbvt& tree, std::vector<const btDbvtNode*>& stack) {
    if (!tree.m_root) return;
    stack.clear();
    stack.push_back(tree.m_root);
    btVector3 bounds[2];
    while (!stack.empty()) {
      const btDbvtNode* node = stack.back();
      stack.pop_back();
      bounds[0] = node->volume.Mins();
      bounds[1] = node->volume.Maxs();
      btScalar tmin = 1;
      // The direction has unit length, so the limit is a distance: after a hit at fraction 0.25 of
      // a 40 long ray, nodes that begin beyond 10 are skipped.
      const btScalar reach = got ? hit.fraction * length_ : length_;
      if (!btRayAabb2(from_, inverse_, signs_, bounds, tmin, 0, reach)) continue;
      if (node->isinternal()) {
        stack.push_back(node->childs[0]);
        stack.push_back(node->childs[1]);
      } else {
        Process(static_cast<btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject));
      }
    }
  }

  void Process(btCollisionObject* object) {
    // The user index has to be read before the cast, as it says which record type the user pointer
    // holds.
    if (object->getUserIndex() == kColliderObject) {
      auto* rec = static_cast<ColliderRec*>(object->getUserPointer());
      // The null check matters: a static collider has no body, and would otherwise equal a null
      // `ignore_` and be skipped.
      if (rec->body && rec->body == ignore_) return;
      if (rec->trigger && !triggers_) return;
      // Bit n of the mask stands for layer n: a mask of 8 admits layer 3 alone.
      if (!((mask_ >> impl_.LayerOf(rec)) & 1u) || rec->collider->IsDestroyed()) return;
      Test(rec, object, object->getWorldTransform(), nullptr);
    } else if (object->getUserIndex() == kBodyObject) {
      auto* body = static_cast<BodyRec*>(object->getUserPointer());
      if (body == ignore_ || body->solids.empty()) return;
      if (!((mask_ >> impl_.LayerOf(object)) & 1u)) return;
      const btTransform& pose = object->getWorldTransform();
      // A body's solids are tested one by one, each at its own pose, so that the hit names the
      // collider and not just the body.
      for (ColliderRec* s : body->solids)
        if (!s->collider->IsDestroyed()) Test(s, object, pose * s->rel, nullptr);
    }
  }

  // `inverse`, of `pose`, when the caller has it already.
  void Test(ColliderRec* rec, btCollisionObject* object, const btTransform& pose, const btTransform* inverse) {
    // The shape comes from the record, because a body's Bullet object stands for all of its solids
    // together.
    const btCollisionShape* shape = rec->shape.get();
    btScalar fraction = 1;
    btVector3 normal(0, 1, 0);
    bool hitIt = false;
    switch (shape->getShapeType()) {
      case BOX_SHAPE_PROXYTYPE:
        hitIt = RayBox(from_, to_, pose, inverse ? *inverse : pose.inverse(),
                       static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), fraction, normal);
        break;
      case SPHERE_SHAPE_PROXYTYPE:
        hitIt = RaySphere(from_, to_, pose.getOrigin(), static_cast<const btSphereShape*>(shape)->getRadius(), fraction,
                          normal);
        break;
      default: {
        ClosestResult result;
        result.shapePose = pose;
        // Starting from the best hit so far lets Bullet discard anything farther without reporting
        // it.
        result.m_closestHitFraction = got ? hit.fraction : btScalar(1);
        btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from_),
                                        btTransform(btQuaternion::getIdentity(), to_), object, shape, pose, result);
        if (result.got) {
          hitIt = true;
          fraction = result.m_closestHitFraction;
          normal = result.normal;
        }
        break;
      }
    }
    // On equal fractions the shape tested first stays, so the order of a candidate list decides
    // ties.
    if (!hitIt || (got && fraction >= hit.fraction)) return;
    got = true;
    hit.rec = rec;
    hit.fraction = fraction;
    hit.point = from_.lerp(to_, fraction);
    // A zero normal cannot be normalized, so it is replaced by straight up.
    hit.normal = normal.fuzzyZero() ? btVector3(0, 1, 0) : normal.normalized();
  }

  // Meaningful only while `got` is true.
  RayHit hit;
  bool got = false;

 private:
  const WorldImpl& impl_;
  btVector3 from_, to_;
  // This, `signs_` and `length_` stay unset until PrepareWalk runs.
  btVector3 inverse_;
  unsigned int signs_[3];
  btScalar length_;
  std::uint32_t mask_;
  bool triggers_;
  const BodyRec* ignore_;
};

}  // namespace

// Works in two stages: a list of statics around the car, kept across steps, is narrowed to the box
// on each call, then other bodies are added from bounds that all cars share. The result replaces
// `v->shapes`.
void WorldImpl::WheelCandidates(VehicleRec* v, const btVector3& aabbMin, const btVector3& aabbMax,
                                std::uint32_t layerMask) {
  std::vector<WheelShape>& out = v->shapes;
  out.clear();
  const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
  if (!v->nearValid || !v->region.Contain(box)) {
    // Room for the next half second of driving at the car's speed, and a metre around, before the tree is walked
    // again.
    const btVector3 ahead = v->body->rb->getLinearVelocity() * btScalar(0.5);
    const btVector3 room(1, 1, 1);
    // The region covers the box both here and where it would be half a second on. At 20 m/s along
    // x, a box from 0 to 4 gives a region from -1 to 15.
    btVector3 lo = aabbMin - room, hi = aabbMax + room;
    lo.setMin(aabbMin + ahead - room);
    hi.setMax(aabbMax + ahead + room);
    v->region = btDbvtVolume::FromMM(lo, hi);
    v->nearStatics.clear();
    // Bullet keeps recently moved proxies in one tree and settled ones in the other, and a static
    // collider can be in either.
    for (const btDbvt* tree : {&broadphase->m_sets[0], &broadphase->m_sets[1]}) {
      if (!tree->m_root) continue;
      rayStack.clear();
      rayStack.push_back(tree->m_root);
      while (!rayStack.empty()) {
        const btDbvtNode* node = rayStack.back();
        rayStack.pop_back();
        if (!Intersect(node->volume, v->region)) continue;
        if (node->isinternal()) {
          rayStack.push_back(node->childs[0]);
          rayStack.push_back(node->childs[1]);
          continue;
        }
        auto* object =
            static_cast<btCollisionObject*>(static_cast<const btBroadphaseProxy*>(node->data)->m_clientObject);
        if (object->getUserIndex() != kColliderObject) continue;
        const auto* rec = static_cast<const ColliderRec*>(object->getUserPointer());
        // Layers are left out of this choice and tested on each use below, so the list stays good
        // when the mask changes.
        if (!rec->body && !rec->trigger) v->nearStatics.push_back(object);
      }
    }
    v->nearValid = true;
  }
  // A static's bounds only shrink between the changes that drop the cache (Bullet moves a resting proxy to its fixed
  // tree with its exact bounds), so the ones that meet the box now are all in the list.
  for (btCollisionObject* object : v->nearStatics) {
    const auto* proxy = static_cast<const btDbvtProxy*>(object->getBroadphaseHandle());
    // The list was made for the wider region, so each entry's current bounds are tested against
    // this step's box.
    if (!Intersect(proxy->leaf->volume, box) || !((layerMask >> LayerOf(object)) & 1u)) continue;
    auto* rec = static_cast<ColliderRec*>(object->getUserPointer());
    if (rec->collider->IsDestroyed()) continue;
    const btTransform& pose = object->getWorldTransform();
    // The inverse is worked out once here and reused by each ray cast among the shapes.
    out.push_back({rec, object, pose, pose.inverse()});
  }
  // The first car to ask in a step copies the bounds and the others reuse them. The initial step
  // value is the largest possible, so the first call makes the copy.
  if (bodyBoundsStep != stepCount) {
    bodyBoundsStep = stepCount;
    bodyBounds.clear();
    for (const auto& b : bodies) {
      if (!b->inWorld || b->solids.empty()) continue;
      const auto* proxy = static_cast<const btDbvtProxy*>(b->rb->getBroadphaseHandle());
      if (proxy) bodyBounds.push_back({proxy->leaf->volume, b.get()});
    }
  }
  for (const BodyBounds& b : bodyBounds) {
    if (!Intersect(b.volume, box) || b.body == v->body) continue;
    btRigidBody* rb = b.body->rb.get();
    if (!((layerMask >> LayerOf(rb)) & 1u)) continue;
    const btTransform& pose = rb->getWorldTransform();
    for (ColliderRec* s : b.body->solids) {
      if (s->collider->IsDestroyed()) continue;
      const btTransform shapePose = pose * s->rel;
      out.push_back({s, rb, shapePose, shapePose.inverse()});
    }
  }
}

// Call once the object has its new bounds, as they decide which caches are dropped. The lists
// themselves are rebuilt at the car's next WheelCandidates.
void WorldImpl::NearStaticPlaced(const btCollisionObject* object) {
  const auto* proxy = static_cast<const btDbvtProxy*>(object->getBroadphaseHandle());
  if (!proxy) return;
  for (const auto& v : vehicles)
    if (v->nearValid && Intersect(v->region, proxy->leaf->volume)) v->nearValid = false;
}

// The lists hold plain pointers, so a cache naming an object that goes away must be dropped before
// it is read again.
void WorldImpl::ForgetNearStatic(const btCollisionObject* object) {
  for (const auto& v : vehicles)
    if (v->nearValid && std::find(v->nearStatics.begin(), v->nearStatics.end(), object) != v->nearStatics.end())
      v->nearValid = false;
}

bool WorldImpl::RayAmong(const std::vector<WheelShape>& shapes, const btVector3& from, const btVector3& to,
                         RayHit& out) {
  if ((to - from).fuzzyZero()) return false;
  // The mask, trigger flag and ignored body have no effect here: Process applies them, and this
  // calls Test directly on shapes that WheelCandidates has filtered.
  RayQuery query(*this, from, to, kAllLayers, false, nullptr);
  for (const WheelShape& s : shapes) query.Test(s.rec, s.object, s.pose, &s.inverse);
  if (!query.got) return false;
  out = query.hit;
  return true;
}

bool WorldImpl::RayClosest(const btVector3& from, const btVector3& to, std::uint32_t layerMask, bool hitTriggers,
                           const BodyRec* ignore, RayHit& out) {
  if ((to - from).fuzzyZero()) return false;
  RayQuery query(*this, from, to, layerMask, hitTriggers, ignore);
  query.PrepareWalk();
  // Both walks share one query, so a hit in the first tree shortens the search of the second.
  query.Walk(broadphase->m_sets[0], rayStack);
  query.Walk(broadphase->m_sets[1], rayStack);
  // On a miss `out` is left untouched.
  if (!query.got) return false;
  out = query.hit;
  return true;
}

}  // namespace engine::physics_detail
