/*
 * Builds one low-polygon wheel mesh per runtime and places a car's four wheel objects every late
 * frame. The first frame scales the wheels from the handling record; after that each wheel takes
 * either the simulated wheel state or, while the car is held, a fixed rest position worked out
 * from the same record.
 */
#include "ride/car_wheels.h"

#include <cmath>
#include <memory>

#include "platform/graphics/material.h"
#include "platform/physics/physics_body.h"
#include "platform/physics/vehicle_body.h"

namespace taxi {
namespace {

constexpr int kSides = 12;
constexpr float kHubHalfWidth = 0.18f;  // of the hub bar, across the unit tyre
constexpr float kFaceOffset = 0.001f;   // the bar just off the tyre's face

// The runtime's one wheel mesh, shared by every car.
struct WheelMesh {
  engine::graphics::MeshPtr mesh;
};

// Builds a wheel of width 1 along x and radius 1, so that an object's local scale is directly its
// tyre width and radius. Tyre triangles go in first and hub triangles last, because each submesh
// is one continuous run of indices.
engine::graphics::MeshPtr MakeWheel() {
  using engine::Vec3;
  auto mesh = std::make_shared<engine::graphics::Mesh>();
  mesh->name = "wheel";
  // Appends one vertex and returns its index. Positions, normals and uvs must grow together, and
  // the bounds grow with them.
  auto add = [&](const Vec3& p, const Vec3& n) {
    mesh->positions.push_back(p);
    mesh->normals.push_back(n);
    mesh->uvs.push_back({});
    mesh->bounds.Encapsulate(p);
    return static_cast<std::uint32_t>(mesh->positions.size() - 1);
  };
  constexpr float kPi = 3.14159265f;
  // The tyre: its tread, then a flat face on each side.
  for (int i = 0; i < kSides; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / kSides, a1 = 2 * kPi * static_cast<float>(i + 1) / kSides;
    // At radius 1 the outward normal doubles as the rim position: side 0 runs from (y 1, z 0) to
    // about (0.87, 0.5), 30 degrees on.
    const Vec3 n0{0, std::cos(a0), std::sin(a0)}, n1{0, std::cos(a1), std::sin(a1)};
    const std::uint32_t a = add(Vec3{-0.5f, n0.y, n0.z}, n0), b = add(Vec3{0.5f, n0.y, n0.z}, n0);
    const std::uint32_t c = add(Vec3{0.5f, n1.y, n1.z}, n1), d = add(Vec3{-0.5f, n1.y, n1.z}, n1);
    mesh->indices.insert(mesh->indices.end(), {a, b, c, a, c, d});
  }
  for (const float side : {-0.5f, 0.5f}) {
    // Doubling the side's 0.5 offset gives a unit normal pointing outwards along x.
    const Vec3 n{side * 2, 0, 0};
    const std::uint32_t centre = add({side, 0, 0}, n);
    for (int i = 0; i < kSides; ++i) {
      const float a0 = 2 * kPi * static_cast<float>(i) / kSides, a1 = 2 * kPi * static_cast<float>(i + 1) / kSides;
      const std::uint32_t p = add({side, std::cos(a0), std::sin(a0)}, n),
                          q = add({side, std::cos(a1), std::sin(a1)}, n);
      mesh->indices.insert(mesh->indices.end(), {centre, p, q});
    }
  }
  // Marks where the tyre's indices end: 12 tread quads of 6 plus 24 face triangles of 3 make 144.
  const auto tyre = static_cast<std::uint32_t>(mesh->indices.size());
  // The hub bar across each face, from rim to rim.
  for (const float side : {-0.5f, 0.5f}) {
    // Moved slightly outwards, since a bar in the same plane as the face would flicker against it.
    const float x = side + (side < 0 ? -kFaceOffset : kFaceOffset);
    const Vec3 n{side * 2, 0, 0};
    const std::uint32_t a = add({x, -0.8f, -kHubHalfWidth}, n), b = add({x, 0.8f, -kHubHalfWidth}, n);
    const std::uint32_t c = add({x, 0.8f, kHubHalfWidth}, n), d = add({x, -0.8f, kHubHalfWidth}, n);
    mesh->indices.insert(mesh->indices.end(), {a, b, c, a, c, d});
  }
  auto rubber = std::make_shared<engine::graphics::Material>("Tyre");
  rubber->SetBaseColor({0.06f, 0.06f, 0.07f, 1});
  auto hub = std::make_shared<engine::graphics::Material>("Hub");
  hub->SetBaseColor({0.72f, 0.72f, 0.75f, 1});
  mesh->materials = {rubber, hub};
  // Each entry is first index, index count and material slot: 0 to 143 use rubber, the 12 after
  // them use hub. The order must match `materials` above.
  mesh->submeshes = {{0, tyre, 0}, {tyre, static_cast<std::uint32_t>(mesh->indices.size()) - tyre, 1}};
  return mesh;
}

}  // namespace

engine::graphics::MeshPtr CarWheels::Mesh(engine::Runtime& rt) {
  WheelMesh& made = rt.Statics<WheelMesh>();
  // Made on the first request and then shared, so a change to this mesh or its materials shows on
  // every car using it.
  if (!made.mesh) made.mesh = MakeWheel();
  return made.mesh;
}

// The handling record is loaded by now (the body loads it at its creation).
void CarWheels::OnFirstFrame() {
  const auto* body = Object().GetComponent<engine::VehicleBody>();
  if (!body) return;
  const float r = body->Handling().wheelRadius * kOverTyre;
  for (engine::ObjectRef& w : wheels)
    if (engine::SceneObject* wheel = w.Get()) wheel->SetLocalScale({kTyreWidth, r, r});
}

void CarWheels::OnLateFrame() {
  const auto* body = Object().GetComponent<engine::VehicleBody>();
  if (!body) return;
  const auto* physics = Object().GetComponent<engine::PhysicsBody>();
  // A car that is not driving, or whose physics body is kinematic, gets its wheels from the
  // handling record instead of the simulation.
  const bool held = !body->IsDriving() || (physics && physics->IsKinematic());
  const engine::VehicleHandling& h = body->Handling();
  for (int i = 0; i < 4; ++i) {
    engine::SceneObject* wheel = wheels[static_cast<std::size_t>(i)].Get();
    if (!wheel) continue;
    if (held) {
      // Even indices sit at negative x and the first two on the front axle, so wheel 3 is at
      // (+halfTrack, rearAxleZ).
      const float x = i % 2 == 0 ? -h.halfTrack : h.halfTrack;
      const float z = i < 2 ? h.frontAxleZ : h.rearAxleZ;
      // Rest height is the suspension's connection point lowered by its rest length. This pose is
      // local, so the wheels move with their parent, while the simulated pose below is in world
      // space.
      wheel->SetLocalPosition({x, h.connectionHeight - h.suspensionRestLength, z});
      wheel->SetLocalRotation(engine::Quat::Identity());
      continue;
    }
    const engine::VehicleBody::WheelState state = body->Wheel(i);
    wheel->SetWorldPosition(state.position);
    wheel->SetWorldRotation(state.rotation);
  }
}

}  // namespace taxi
