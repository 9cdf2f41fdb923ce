#pragma once

#include "platform/runtime.h"

namespace taxi {

// Switches the camera component of `Camera` on each time this component's object is activated.
class CameraOn : public engine::ComponentOf<CameraOn> {
 public:
  static constexpr const char* kTypeName = "CameraOn";

  engine::ObjectRef Camera;  // carries the camera component (on itself or a child)

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(Camera); }

 protected:
  void OnActivated() override;
};

}  // namespace taxi
