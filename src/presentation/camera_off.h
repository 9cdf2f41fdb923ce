#pragma once

#include "platform/runtime.h"

namespace taxi {

// Switches the camera component of `Camera` off before this component's first frame.
class CameraOff : public engine::ComponentOf<CameraOff> {
 public:
  static constexpr const char* kTypeName = "CameraOff";

  engine::ObjectRef Camera;  // carries the camera component (on itself or a child)

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(Camera); }

 protected:
  void OnFirstFrame() override;
};

}  // namespace taxi
