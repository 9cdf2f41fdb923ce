#pragma once

#include <array>

#include "platform/graphics/mesh.h"
#include "platform/runtime.h"

namespace taxi {

// Wheels drawn where the car's physics has them: each of the four wheel objects (children of the car, in the car
// body's wheel order: front left, front right, rear left, rear right) is put on its wheel's centre and turned as it
// steers and rolls, after every frame's physics. While the car is held (kinematic, in a cut scene) the wheels rest
// under it at their mounts. Their mesh is a tyre with a lighter hub bar across it, so the rolling shows, sized from
// the car's handling record a little larger than the tyres the car's own mesh carries, which stay hidden inside.
class CarWheels : public engine::ComponentOf<CarWheels>, public engine::LateFrameCalls {
 public:
  static constexpr const char* kTypeName = "CarWheels";
  static constexpr float kOverTyre = 1.04f;   // of the handling's wheel radius
  static constexpr float kTyreWidth = 0.28f;  // metres

  std::array<engine::ObjectRef, 4> wheels;

  void VisitRefs(engine::RefVisitor& v) override {
    for (engine::ObjectRef& w : wheels) v.Visit(w);
  }

  // The wheel mesh of the runtime, made once: a 12-sided tyre of radius 1 and width 1 along x (the object's scale
  // gives its size) with a hub bar on both faces.
  static engine::graphics::MeshPtr Mesh(engine::Runtime& rt);

 protected:
  void OnFirstFrame() override;
  void OnLateFrame() override;
};

}  // namespace taxi
