#pragma once

#include "platform/runtime.h"

namespace taxi {

// Holds a reference to a cut-scene object for the scene's own wiring; it has no behaviour.
class CutScenePauseHandler : public engine::ComponentOf<CutScenePauseHandler> {
 public:
  static constexpr const char* kTypeName = "CutScenePauseHandler";

  engine::ObjectRef CutScene;

  void VisitRefs(engine::RefVisitor& v) override;
};

}  // namespace taxi
