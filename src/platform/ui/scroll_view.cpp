/*
 * Keeps the scroll position in range; both single-axis setters go through SetNormalizedPosition,
 * so (1.4, -0.2) is stored as (1, 0) by one shared clamp.
 */
#include "platform/ui/scroll_view.h"

#include "platform/ui/color.h"

namespace engine::ui {

void ScrollView::DescribeOperations(Operations<ScrollView>& ops) {
  ops.Add("SetHorizontalPosition", &ScrollView::SetHorizontalPosition)
      .Add("SetVerticalPosition", &ScrollView::SetVerticalPosition);
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
  position_ = {Color::Clamp01(position.x), Color::Clamp01(position.y)};
}

}  // namespace engine::ui
