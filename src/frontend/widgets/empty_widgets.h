#pragma once

#include "platform/runtime.h"
#include "platform/ui/scroll_view.h"

namespace taxi {

// Placed on menu objects by the scene; they hold their settings and do nothing.
class button : public engine::ComponentOf<button> {
 public:
  static constexpr const char* kTypeName = "button";
};

class ScrollAnim : public engine::ComponentOf<ScrollAnim> {
 public:
  static constexpr const char* kTypeName = "ScrollAnim";

  engine::Ref<engine::ui::ScrollView> scrollRect;

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(scrollRect); }
};

}  // namespace taxi
