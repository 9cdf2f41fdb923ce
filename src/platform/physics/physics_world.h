#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/math.h"
#include "platform/runtime.h"

namespace engine {

class Collider;
class PhysicsBody;
class VehicleBody;
namespace physics_detail {
struct WorldImpl;
}

// A contact that started in a physics step, as one of its two sides sees it. Handed to OnCollisionStarted by
// reference; its pointers are valid during that call (keep a Ref to hold a collider or body longer).
struct Collision {
  Collider* collider = nullptr;      // the other collider
  Collider* thisCollider = nullptr;  // the receiver's own collider in the contact
  PhysicsBody* body = nullptr;       // the other collider's body; null when the other collider is static
  Vec3 point;                        // world position of the deepest contact point, metres
  Vec3 normal;                       // world unit vector from the other collider towards this one
  Vec3 relativeVelocity;             // this side's body velocity minus the other's, before the step, m/s
  float impulse = 0;                 // normal impulse the step's solver applied at `point`, N·s
};

// The closest hit of a raycast.
struct RaycastHit {
  Collider* collider = nullptr;  // valid until the end of the frame; keep a Ref to hold it longer
  PhysicsBody* body = nullptr;   // the collider's body; null for a static collider
  Vec3 point;                    // world position, metres
  Vec3 normal;                   // world unit surface normal at the point
  float distance = 0;            // from the ray's origin to the point, metres
};

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;
inline constexpr int kLayerCount = 32;

// The runtime's physics: a Bullet dynamics world holding the colliders and bodies of its scene objects, stepped at
// frame step 4 (the runtime calls Step, then DispatchContacts, once per fixed step).
//
// Lifetime. There is one per runtime, made on first use by PhysicsWorld::Of(rt) (every collider, body and vehicle
// calls it when it first joins the simulation), kept in rt.Statics and installed with rt.SetPhysics at once. It is
// freed with the runtime's statics, after the runtime has torn its world down (every collider and body has left it
// by then) and after its last frame; it is never uninstalled before, and nothing reads the runtime's physics pointer
// after that point.
//
// What is simulated. A collider takes part while its component is active and enabled on an object active in the
// hierarchy. It belongs to the nearest PhysicsBody on its object or an ancestor, and moves with it (the body's
// colliders form one compound); with no PhysicsBody above it, it is static. A PhysicsBody that is disabled, or whose
// object is inactive, takes its colliders out with it; a destroyed PhysicsBody leaves its colliders static (or to the
// next body above). A TriangleMeshCollider is static only: below a PhysicsBody it is left out, with a log line.
//
// Transforms. Static colliders and kinematic bodies follow their objects: before each step every object whose
// SceneObject::TransformVersion changed since the last sync is read again. Dynamic bodies write their pose back into
// their objects after each step (only the ones that moved); moving a dynamic body's object by hand teleports it and
// keeps its velocity. A moved static collider wakes the sleeping bodies that touch it.
//
// Layers. A collider's layer is its object's Layer() (0..31; anything else reads as 0); the solid colliders of a body
// collide on the layer of the body's object. Two colliders meet only when the collision matrix lets their layers
// meet (default: every pair). Layer changes take effect at the next step.
//
// Which pairs report what (a "body" is a PhysicsBody, dynamic or kinematic):
//
// | pair                                            | reports                                      |
// |-------------------------------------------------|----------------------------------------------|
// | a trigger and any collider, one of them on a body | OnTriggerEntered / OnTriggerStayed / OnTriggerExited |
// | two solid colliders, one of them on a dynamic body | OnCollisionStarted (and a physical response) |
// | two colliders of the same body, two static ones | nothing                                      |
//
// Contact calls reach every running component (enabled, on an active object, not destroyed) of the collider's object
// and, when different, of its body's object, with the other collider as the argument: first the side of the collider
// that joined the simulation first, then the other. Calls of one kind come in an order fixed by the simulation (the
// same on every run).
//
// When trigger calls come:
//
// | what happens                                         | calls                                                |
// |------------------------------------------------------|------------------------------------------------------|
// | a step finds the two overlapping, not before         | OnTriggerEntered, after that step                    |
// | each later step that still finds them overlapping    | OnTriggerStayed, after that step (one per step; no   |
// |                                                      | step runs at time scale 0, so none is delivered then)|
// | a step finds them apart (moved, teleported, layers   | OnTriggerExited, after that step                     |
// | changed, isTrigger switched off so that neither is a |                                                      |
// | trigger any more)                                    |                                                      |
// | either collider leaves the simulation: its component | OnTriggerExited at once (inside SetEnabled, SetActive |
// | is disabled or destroyed, its object (or an ancestor)| or the frame's destruction at step 11, while the      |
// | is deactivated or destroyed, its body is disabled    | leaving collider can still be read); when that happens |
// |                                                      | inside a contact call, right after that call         |
// | Destroy on a collider or object, until step 11       | nothing: the pair goes on silently (no stays) until   |
// |                                                      | the destruction removes it with an exit               |
// | the pair ends before its entry was delivered         | nothing: an exit only follows a delivered entry       |
//
// A pair enters when a step finds the shapes touching or overlapping, and ends when a step finds no contact between
// them: Bullet keeps a contact while the shapes are less than 2 cm apart (for a body's colliders, only while their
// bounding boxes still overlap; two spheres part at once), so that a resting contact does not flicker. Collision
// starts follow the same rule, with no call while the contact lasts or when it ends. Trigger pairs are found by an
// overlap test made for each pair of shape kinds, with no contact points, following that rule: a box's edges are
// rounded by its collision margin (at most 4 cm) against anything but another box, as Bullet's own tests see them.
// Trigger and collision calls gathered in Step are delivered only by DispatchContacts, never during the step; a
// gathered call whose pair ended meanwhile (a collider left the simulation) is skipped, and a call that has started
// reaches both sides. Contact calls may do anything game code may: destroy, deactivate, disable, add or remove bodies
// and colliders, teleport objects.
class PhysicsWorld final : public PhysicsSimulation {
 public:
  // The runtime's world, made and installed on first use.
  static PhysicsWorld& Of(Runtime& rt);
  // The runtime's world when one was made, else null.
  static PhysicsWorld* Find(Runtime& rt);

  explicit PhysicsWorld(Runtime& rt);
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  ~PhysicsWorld() override;

  // One simulation step of `seconds`: syncs what moved, steps the vehicles and bodies, writes dynamic bodies back and
  // gathers the contacts. Runs no game code.
  void Step(double seconds) override;
  // Delivers what the steps since the last call gathered.
  void DispatchContacts() override;

  // World gravity in m/s², default (0, -9.81, 0).
  Vec3 Gravity() const;
  void SetGravity(const Vec3& gravity);

  // The collision matrix: whether colliders on layers a and b meet. Symmetric; default true for every pair. Layers
  // outside 0..31 read as 0; setting them does nothing.
  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);
  // Bit i set when `layer` meets layer i.
  std::uint32_t LayerMask(int layer) const;

  // The closest collider hit by the ray from `origin` along `direction` (any length; a zero one hits nothing) within
  // `maxDistance` metres, among the colliders whose layer is in `layerMask`; triggers only when `hitTriggers`. A ray
  // starting inside a box, sphere or capsule does not hit it. Sees colliders where the last step (or the last
  // SyncTransforms) left them; colliders added since then are seen where they were added, and colliders that left
  // the simulation or were destroyed are never hit.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                    std::uint32_t layerMask = kAllLayers, bool hitTriggers = false);
  // Reads every moved object into the simulation now, as the next step would, so that raycasts see the moves made
  // since the last step. Runs no game code.
  void SyncTransforms();

  // Inspection: colliders and bodies in the simulation, steps run.
  std::size_t ColliderCount() const;
  std::size_t BodyCount() const;
  std::uint64_t StepCount() const;

 private:
  friend class Collider;
  friend class PhysicsBody;
  friend class VehicleBody;
  friend struct physics_detail::WorldImpl;

  // Calls into components (this class is the one Component lets make them).
  static void CallTriggerEntered(Component& c, Collider& other) { c.OnTriggerEntered(other); }
  static void CallTriggerStayed(Component& c, Collider& other) { c.OnTriggerStayed(other); }
  static void CallTriggerExited(Component& c, Collider& other) { c.OnTriggerExited(other); }
  static void CallCollisionStarted(Component& c, const Collision& collision) { c.OnCollisionStarted(collision); }
  // Whether `c`'s type overrides the call of `kind`: 0 trigger entered, 1 stayed, 2 exited, 3 collision started.
  static bool Hears(const Component& c, int kind) { return (c.ContactCalls() >> kind) & 1u; }

  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine
