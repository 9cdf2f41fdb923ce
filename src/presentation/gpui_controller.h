#pragma once

#include "platform/runtime.h"

namespace taxi {

// The gameplay scene's HUD and its registry of shared scene references. Registers itself as `instance` on
// creation, so that every gameplay component can reach the shared objects.
class GPUIController : public engine::ComponentOf<GPUIController> {
 public:
  static constexpr const char* kTypeName = "GPUIController";

  // The registered HUD of the loaded gameplay scene; nullptr when there is none.
  static GPUIController* instance();

  engine::ObjectRef CutsceneParent;  // parent of the opening cut scenes, shown in ride and offroad mode
  engine::ObjectRef FreeMode;        // root of the free-mode content, shown in free mode
  engine::ObjectRef MiniMap;         // the minimap, hidden in parking mode
  engine::ObjectRef DriveCanvas;     // the driving-controls layer
  engine::ObjectRef DriveCamera;     // the driving camera

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(CutsceneParent);
    v.Visit(FreeMode);
    v.Visit(MiniMap);
    v.Visit(DriveCanvas);
    v.Visit(DriveCamera);
  }

 protected:
  void OnCreated() override;
  void OnDestroyed() override;
};

}  // namespace taxi
