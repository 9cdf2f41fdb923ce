#pragma once

#include "platform/component.h"
#include "platform/handle.h"

namespace quantora {

class RateUSManager;

// One star button of the in-game rate dialog: a click chooses `currentIndex` stars.
class EmptyStarModel final : public engine::ComponentOf<EmptyStarModel> {
 public:
  static constexpr const char* kTypeName = "EmptyStarModel";

  engine::Ref<RateUSManager> manager;
  int currentIndex = 1;  // 1 to 5

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(manager); }

 protected:
  void OnActivated() override;
  void OnDeactivated() override;
};

}  // namespace quantora
