#pragma once

#include <memory>

#include "platform/component.h"
#include "platform/math.h"

class btCollisionShape;

namespace engine {

class PhysicsWorld;
class PhysicsBody;
namespace physics_detail {
struct ColliderRec;
struct WorldImpl;
}  // namespace physics_detail

// Base of the collider components (BoxCollider, SphereCollider, CapsuleCollider, TriangleMeshCollider). A collider is
// in the simulation while it is active and enabled on an object active in the hierarchy (see PhysicsWorld for what it
// belongs to and what it reports). Its shape takes its object's world scale (absolute values); `center` is an offset
// in the object's local space, scaled with it. Settings may change at any time; they reach the simulation at the
// next step or raycast.
class Collider : public Component {
 public:
  // Triggers report overlaps and push nothing. Default false.
  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  // Offset of the shape from the object's origin, in the object's local space, metres. Default (0, 0, 0).
  const Vec3& Center() const { return center_; }
  void SetCenter(const Vec3& center);

  // True while it takes part in the simulation.
  bool InSimulation() const;
  // The body it moves with while in the simulation; null when it is static or out of the simulation.
  PhysicsBody* AttachedBody() const;

 protected:
  Collider() = default;
  // Copies carry settings only.
  Collider(const Collider& other) : Component(other), isTrigger_(other.isTrigger_), center_(other.center_) {}
  ~Collider() override;

  void OnActivated() final;
  void OnDeactivated() final;
  // A subclass calls this when its shape's size changed.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct physics_detail::WorldImpl;

  // A new shape at the given world scale (absolute values); the caller owns it. Null when there is nothing to build
  // (the reason is logged by the world).
  virtual btCollisionShape* CreateShape(const Vec3& scale) const = 0;
  // What the shape refers to and must outlive it (a mesh's triangles).
  virtual std::shared_ptr<const void> ShapeData() const { return {}; }
  // Mesh colliders are never part of a body.
  virtual bool StaticOnly() const { return false; }

  bool isTrigger_ = false;
  Vec3 center_;
  physics_detail::ColliderRec* rec_ = nullptr;  // set while registered with the world; never copied
  PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
