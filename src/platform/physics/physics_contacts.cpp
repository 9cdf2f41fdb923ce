// Contacts: which pairs may meet, what a step found touching, and the trigger and collision calls made of it.
#include <algorithm>
#include <array>
#include <span>

#include "platform/physics/physics_internal.h"
#include "platform/runtime.h"

namespace engine::physics_detail {
namespace {

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; }

PairState* FindPair(std::vector<PairState>& pairs, std::uint64_t key) {
  auto it =
      std::lower_bound(pairs.begin(), pairs.end(), key, [](const PairState& p, std::uint64_t k) { return p.key < k; });
  return it != pairs.end() && it->key == key ? &*it : nullptr;
}

// What the pair rules need to know of one Bullet object.
struct ObjectInfo {
  const BodyRec* body = nullptr;
  bool trigger = false;
  bool empty = false;  // a body with no solid collider meets nothing by itself
};

ObjectInfo InfoOf(const btCollisionObject* object) {
  if (object->getUserIndex() == kBodyObject) {
    const auto* body = static_cast<const BodyRec*>(object->getUserPointer());
    return {body, false, body->solids.empty()};
  }
  const auto* rec = static_cast<const ColliderRec*>(object->getUserPointer());
  return {rec->body, rec->trigger, false};
}

bool Dynamic(const BodyRec* body) { return body && !body->kinematic; }

}  // namespace

int WorldImpl::LayerOf(const ColliderRec* rec) const {
  const SceneObject* o = rec->body && !rec->trigger ? rec->body->object : rec->object;
  const int layer = o->Layer();
  return layer >= 0 && layer < kLayerCount ? layer : 0;
}

int WorldImpl::LayerOf(const btCollisionObject* object) const {
  if (object->getUserIndex() == kBodyObject) {
    const int layer = static_cast<const BodyRec*>(object->getUserPointer())->object->Layer();
    return layer >= 0 && layer < kLayerCount ? layer : 0;
  }
  return LayerOf(static_cast<const ColliderRec*>(object->getUserPointer()));
}

bool WorldImpl::PairAllowed(const btCollisionObject* a, const btCollisionObject* b) const {
  const ObjectInfo ia = InfoOf(a);
  const ObjectInfo ib = InfoOf(b);
  if (ia.body && ia.body == ib.body) return false;
  if (!ia.body && !ib.body) return false;
  if (ia.empty || ib.empty) return false;
  if (ia.trigger || ib.trigger) return true;
  return Dynamic(ia.body) || Dynamic(ib.body);
}

bool WorldImpl::LayersMeet(const btCollisionObject* a, const btCollisionObject* b) const {
  return (layerMasks[LayerOf(a)] >> LayerOf(b)) & 1u;
}

ColliderRec* WorldImpl::RecOf(const btCollisionObject* object, int index) const {
  if (object->getUserIndex() == kBodyObject) {
    const auto* body = static_cast<const BodyRec*>(object->getUserPointer());
    if (index < 0 || index >= static_cast<int>(body->solids.size()))
      return body->solids.size() == 1 ? body->solids[0] : nullptr;
    return body->solids[index];
  }
  if (object->getUserIndex() == kColliderObject)
    return static_cast<ColliderRec*>(const_cast<void*>(object->getUserPointer()));
  return nullptr;
}

ContactSide WorldImpl::SideOf(const ColliderRec* rec) const {
  ContactSide side;
  side.rec = rec->Handle();
  side.collider = Ref<Collider>(rec->collider);
  side.object = ObjectRef(rec->object);
  if (rec->body) {
    side.bodyObject = ObjectRef(rec->body->object);
    side.body = Ref<PhysicsBody>(rec->body->component);
  }
  return side;
}

bool WorldImpl::IsTrigger(const btCollisionObject* object) const {
  return object->getUserIndex() == kColliderObject &&
         static_cast<const ColliderRec*>(object->getUserPointer())->trigger;
}

void WorldImpl::TestTriggerPair(const btCollisionObject* a, const btCollisionObject* b) {
  // The colliders each side stands for: a body's solids as its compound places them, any other object itself.
  struct Part {
    ColliderRec* rec;
    const btCollisionShape* shape;
    btTransform pose;
    bool child;
  };
  auto partsOf = [](const btCollisionObject* object, std::array<Part, 8>& small, std::vector<Part>& large) {
    if (object->getUserIndex() != kBodyObject) {
      small[0] = {static_cast<ColliderRec*>(const_cast<void*>(object->getUserPointer())), object->getCollisionShape(),
                  object->getWorldTransform(), false};
      return std::span<const Part>(small.data(), 1);
    }
    const auto* body = static_cast<const BodyRec*>(object->getUserPointer());
    const btCompoundShape& compound = *body->compound;
    const int n = std::min(compound.getNumChildShapes(), static_cast<int>(body->solids.size()));
    Part* out = small.data();
    if (n > static_cast<int>(small.size())) {
      large.resize(static_cast<std::size_t>(n));
      out = large.data();
    }
    for (int i = 0; i < n; ++i)
      out[i] = {body->solids[i], compound.getChildShape(i), object->getWorldTransform() * compound.getChildTransform(i),
                true};
    return std::span<const Part>(out, static_cast<std::size_t>(n));
  };
  std::array<Part, 8> smallA, smallB;
  std::vector<Part> largeA, largeB;
  const std::span<const Part> partsA = partsOf(a, smallA, largeA);
  const std::span<const Part> partsB = partsOf(b, smallB, largeB);
  const btScalar reach = gContactBreakingThreshold;
  for (const Part& pa : partsA) {
    for (const Part& pb : partsB) {
      if (pa.rec == pb.rec) continue;
      // Bullet keeps a body's part in a pair only while its bounds meet the other's.
      if (pa.child || pb.child) {
        btVector3 minA, maxA, minB, maxB;
        pa.shape->getAabb(pa.pose, minA, maxA);
        pb.shape->getAabb(pb.pose, minB, maxB);
        if (!TestAabbAgainstAabb2(minA, maxA, minB, maxB)) continue;
      }
      const btScalar d = Separation(*pa.shape, pa.pose, *pb.shape, pb.pose, reach);
      if (!(d < reach) || (d > 0 && BothSpheres(*pa.shape, *pb.shape))) continue;
      FoundPair& f = triggerFound.emplace_back();
      const bool flipped = pa.rec->serial > pb.rec->serial;
      f.a = flipped ? pb.rec : pa.rec;
      f.b = flipped ? pa.rec : pb.rec;
      f.key = PairKey(f.a->serial, f.b->serial);
      f.trigger = true;
      f.distance = d;
      f.point = btVector3(0, 0, 0);
      f.normalOnA = btVector3(0, 0, 0);
      f.impulse = 0;
    }
  }
}

void WorldImpl::Gather() {
  // One entry per pair: the deepest point's place and normal (the first Bullet lists among equally deep ones), the
  // impulses summed from the deepest point up. A pair's points all come in one manifold (Bullet keeps one per pair of
  // shapes), so each manifold's few points are ordered on their own and only the pairs are sorted. Entries are
  // written once, field by field, and ordered through indices: copying an entry just written stalls on its reload.
  foundPoints.clear();
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int points = std::min(m->getNumContacts(), int{MANIFOLD_CACHE_SIZE});
    if (points == 0) continue;
    const btCollisionObject* oa = m->getBody0();
    const btCollisionObject* ob = m->getBody1();
    struct Point {
      std::uint64_t key;
      btScalar distance;
      ColliderRec* a;
      ColliderRec* b;
      bool flipped;
      bool trigger;
    };
    std::array<Point, MANIFOLD_CACHE_SIZE> run;
    std::array<int, MANIFOLD_CACHE_SIZE> order;
    int n = 0;
    for (int j = 0; j < points; ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      Point& pt = run[j];
      pt.a = RecOf(oa, p.m_index0);
      pt.b = RecOf(ob, p.m_index1);
      if (!pt.a || !pt.b || pt.a == pt.b) continue;
      // Bullet's normal points from body 1 towards body 0; the pair's side a is the collider that joined first.
      pt.flipped = pt.a->serial > pt.b->serial;
      if (pt.flipped) std::swap(pt.a, pt.b);
      pt.trigger = pt.a->trigger || pt.b->trigger;
      if (!pt.trigger && !Dynamic(pt.a->body) && !Dynamic(pt.b->body)) continue;
      pt.key = PairKey(pt.a->serial, pt.b->serial);
      pt.distance = p.getDistance();
      int k = n++;
      for (; k > 0; --k) {
        const Point& q = run[order[k - 1]];
        if (!(q.key != pt.key ? pt.key < q.key : pt.distance < q.distance)) break;
        order[k] = order[k - 1];
      }
      order[k] = j;
    }
    for (int k = 0; k < n; ++k) {
      const Point& pt = run[order[k]];
      const btManifoldPoint& p = m->getContactPoint(order[k]);
      if (k > 0 && pt.key == run[order[k - 1]].key) {
        foundPoints.back().impulse += p.getAppliedImpulse();
        continue;
      }
      FoundPair& f = foundPoints.emplace_back();
      f.key = pt.key;
      f.a = pt.a;
      f.b = pt.b;
      f.trigger = pt.trigger;
      f.distance = pt.distance;
      f.point = p.getPositionWorldOnB();
      f.normalOnA = pt.flipped ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
      f.impulse = p.getAppliedImpulse();
    }
  }
  foundPoints.insert(foundPoints.end(), triggerFound.begin(), triggerFound.end());
  // In key order; a pair met in two manifolds would keep the deeper point.
  foundOrder.resize(foundPoints.size());
  for (std::size_t i = 0; i < foundOrder.size(); ++i) foundOrder[i] = static_cast<std::uint32_t>(i);
  std::sort(foundOrder.begin(), foundOrder.end(), [this](std::uint32_t x, std::uint32_t y) {
    const FoundPair& a = foundPoints[x];
    const FoundPair& b = foundPoints[y];
    return a.key != b.key ? a.key < b.key : a.distance < b.distance;
  });
  found.clear();
  for (const std::uint32_t i : foundOrder) {
    if (!found.empty() && found.back().key == foundPoints[i].key) {
      found.back().impulse += foundPoints[i].impulse;
      continue;
    }
    found.push_back(foundPoints[i]);
  }

  std::vector<PairState>& nextTriggers = pairScratch[0];
  std::vector<PairState>& nextCollisions = pairScratch[1];
  nextTriggers.clear();
  nextCollisions.clear();
  auto event = [&](ContactEvent::Kind kind, const FoundPair& f) {
    ContactEvent e;
    e.kind = kind;
    e.key = f.key;
    e.a = SideOf(f.a);
    e.b = SideOf(f.b);
    e.point = FromBt(f.point);
    e.normalOnA = FromBt(f.normalOnA);
    const btVector3 va = f.a->body ? f.a->body->preVelocity : btVector3(0, 0, 0);
    const btVector3 vb = f.b->body ? f.b->body->preVelocity : btVector3(0, 0, 0);
    e.relVelA = FromBt(va - vb);
    e.impulse = f.impulse;
    stepEvents.push_back(std::move(e));
  };
  // A pair no step finds any more: its colliders hold one pair fewer, and a trigger pair whose entry was delivered
  // exits (unless a side has left the simulation, which sent its exit then).
  auto endPair = [&](const PairState& gone, bool triggers) {
    ColliderRec* a = Lookup(gone.a);
    ColliderRec* b = Lookup(gone.b);
    if (a) --a->pairCount;
    if (b) --b->pairCount;
    if (triggers && gone.entered && a && b) {
      ContactEvent e;
      e.kind = ContactEvent::Kind::Exit;
      e.key = gone.key;
      e.a = SideOf(a);
      e.b = SideOf(b);
      stepEvents.push_back(std::move(e));
    }
  };
  // Merge of the sorted pairs of the last step with the sorted pairs found now.
  for (int pass = 0; pass < 2; ++pass) {
    const bool triggers = pass == 0;
    std::vector<PairState>& previous = triggers ? triggerPairs : collisionPairs;
    std::vector<PairState>& next = triggers ? nextTriggers : nextCollisions;
    std::size_t p = 0;
    for (const FoundPair& f : found) {
      if (f.trigger != triggers) continue;
      // Gone since the last step: apart now.
      for (; p < previous.size() && previous[p].key < f.key; ++p) endPair(previous[p], triggers);
      const bool known = p < previous.size() && previous[p].key == f.key;
      // A collider destroyed this frame is skipped by the frame's later calls: its pair goes on silently until the
      // destruction takes it out (with an exit), and it makes no new pair.
      const bool silent = f.a->collider->IsDestroyed() || f.b->collider->IsDestroyed();
      if (known) {
        next.push_back(previous[p]);
        ++p;
        if (triggers && !silent) event(ContactEvent::Kind::Stay, f);
      } else if (!silent && f.distance <= 0) {
        next.push_back({f.key, f.a->Handle(), f.b->Handle(), false});
        ++f.a->pairCount;
        ++f.b->pairCount;
        event(triggers ? ContactEvent::Kind::Enter : ContactEvent::Kind::CollisionStarted, f);
      }
    }
    for (; p < previous.size(); ++p) endPair(previous[p], triggers);
  }
  triggerPairs.swap(nextTriggers);
  collisionPairs.swap(nextCollisions);
}

void WorldImpl::EndPairs(ColliderRec* rec) {
  if (rec->pairCount == 0) return;
  const std::uint32_t serial = rec->serial;
  for (int pass = 0; pass < 2; ++pass) {
    const bool triggers = pass == 0;
    std::vector<PairState>& pairs = triggers ? triggerPairs : collisionPairs;
    std::erase_if(pairs, [&](const PairState& pair) {
      if (pair.a.serial != serial && pair.b.serial != serial) return false;
      ColliderRec* a = Lookup(pair.a);
      ColliderRec* b = Lookup(pair.b);
      if (a) --a->pairCount;
      if (b) --b->pairCount;
      if (triggers && pair.entered && a && b) {
        ContactEvent e;
        e.kind = ContactEvent::Kind::Exit;
        e.key = pair.key;
        e.a = SideOf(a);
        e.b = SideOf(b);
        queue.push_back(std::move(e));
      }
      return true;
    });
  }
}

void WorldImpl::Enqueue(ContactEvent event) { queue.push_back(std::move(event)); }

void WorldImpl::DrainIfIdle() {
  if (!inStep) Drain();
}

void WorldImpl::Drain() {
  // Calls made inside a contact call (a collider switched off in a handler) join the queue under way instead of
  // nesting, so that no component is called again while its contact call runs.
  if (delivering) return;
  delivering = true;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const ContactEvent event = queue[i];
    Deliver(event);
  }
  queue.clear();
  delivering = false;
}

void WorldImpl::Deliver(const ContactEvent& e) {
  if (!e.a.collider || !e.b.collider) return;
  switch (e.kind) {
    case ContactEvent::Kind::Enter: {
      PairState* pair = FindPair(triggerPairs, e.key);
      if (!pair || pair->entered) return;
      pair->entered = true;
      break;
    }
    case ContactEvent::Kind::Stay: {
      const PairState* pair = FindPair(triggerPairs, e.key);
      if (!pair || !pair->entered) return;
      break;
    }
    case ContactEvent::Kind::CollisionStarted:
      if (!FindPair(collisionPairs, e.key)) return;
      break;
    case ContactEvent::Kind::Exit:
      break;
  }
  const char* name = e.kind == ContactEvent::Kind::Enter  ? "OnTriggerEntered"
                     : e.kind == ContactEvent::Kind::Stay ? "OnTriggerStayed"
                     : e.kind == ContactEvent::Kind::Exit ? "OnTriggerExited"
                                                          : "OnCollisionStarted";
  // Components whose type leaves the call to the empty default are passed over.
  const int heard = static_cast<int>(e.kind);
  // Deliveries never nest (Drain holds the ones asked for meanwhile), so one list serves them all.
  std::vector<ComponentRefBase>& recipients = recipientScratch;
  for (int side = 0; side < 2; ++side) {
    const ContactSide& self = side == 0 ? e.a : e.b;
    const ContactSide& other = side == 0 ? e.b : e.a;
    recipients.clear();
    const SceneObject* own = self.object.Get();
    const SceneObject* bodyObject = self.bodyObject.Get();
    for (const SceneObject* o : {own, bodyObject == own ? nullptr : bodyObject})
      if (o)
        for (const auto& c : o->Components())
          if (PhysicsWorld::Hears(*c, heard)) recipients.emplace_back(c.get());
    for (const ComponentRefBase& ref : recipients) {
      Component* c = ref.GetComponent();
      Collider* otherCollider = other.collider.Get();
      Collider* selfCollider = self.collider.Get();
      if (!c || !otherCollider || !selfCollider || !c->IsActiveAndEnabled()) continue;
      switch (e.kind) {
        case ContactEvent::Kind::Enter:
          rt.Dispatch(c, name, [&] { PhysicsWorld::CallTriggerEntered(*c, *otherCollider); });
          break;
        case ContactEvent::Kind::Stay:
          rt.Dispatch(c, name, [&] { PhysicsWorld::CallTriggerStayed(*c, *otherCollider); });
          break;
        case ContactEvent::Kind::Exit:
          rt.Dispatch(c, name, [&] { PhysicsWorld::CallTriggerExited(*c, *otherCollider); });
          break;
        case ContactEvent::Kind::CollisionStarted: {
          Collision collision;
          collision.collider = otherCollider;
          collision.thisCollider = selfCollider;
          collision.body = other.body.Get();
          collision.point = e.point;
          collision.normal = side == 0 ? e.normalOnA : -e.normalOnA;
          collision.relativeVelocity = side == 0 ? e.relVelA : -e.relVelA;
          collision.impulse = e.impulse;
          rt.Dispatch(c, name, [&] { PhysicsWorld::CallCollisionStarted(*c, collision); });
          break;
        }
      }
    }
  }
}

}  // namespace engine::physics_detail
