#pragma once

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/ui/ui_rect.h"

namespace engine::ui {

// A scrollable viewport over a content object. The position is normalised: (0, 0) shows the content's bottom-left
// corner, (1, 1) its top-right; each axis clamped to [0, 1].
class ScrollView : public ComponentOf<ScrollView> {
 public:
  static constexpr const char* kTypeName = "ScrollView";
  static void DescribeOperations(Operations<ScrollView>& ops);

  ScrollView() = default;
  explicit ScrollView(ObjectRef content) : content_(content) {}

  Vec2 NormalizedPosition() const { return position_; }
  void SetNormalizedPosition(Vec2 position);
  float HorizontalPosition() const { return position_.x; }
  float VerticalPosition() const { return position_.y; }
  void SetHorizontalPosition(float x) { SetNormalizedPosition({x, position_.y}); }
  void SetVerticalPosition(float y) { SetNormalizedPosition({position_.x, y}); }

  // The scrolled object (usually a child of the viewport); empty when none or destroyed.
  ObjectRef Content() const { return content_; }
  void SetContent(ObjectRef content) { content_ = content; }
  // Which axes the user may drag.
  bool Horizontal() const { return horizontal_; }
  bool Vertical() const { return vertical_; }
  void SetHorizontal(bool on) { horizontal_ = on; }
  void SetVertical(bool on) { vertical_ = on; }

  void VisitRefs(RefVisitor& v) override { v.Visit(content_); }

 private:
  Vec2 position_{0, 1};  // starts at the top, as a list does
  ObjectRef content_;
  bool horizontal_ = false;
  bool vertical_ = true;
};

}  // namespace engine::ui
