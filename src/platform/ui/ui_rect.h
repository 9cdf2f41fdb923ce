#pragma once

#include "platform/component.h"

namespace engine::ui {

// A 2D point or size in screen pixels or layout units.
struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  // Component-wise product.
  static constexpr Vec2 Scale(const Vec2& a, const Vec2& b) { return {a.x * b.x, a.y * b.y}; }
};

// An axis-aligned rectangle: `x`, `y` is the bottom-left corner (screen origin bottom-left, y up).
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Vec2 Min() const { return {x, y}; }
  constexpr Vec2 Max() const { return {x + width, y + height}; }
  constexpr Vec2 Size() const { return {width, height}; }
  constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included.
  constexpr bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  constexpr bool operator==(const Rect&) const = default;
};

// The layout rectangle of a UI object:
// - `anchorMin`/`anchorMax`: corners of the anchor box as fractions (0..1) of the parent rectangle;
// - `pivot`: the point of this rectangle (fractions of its own size) that `anchoredPosition` places and that
//   rotation and scale would turn about;
// - `anchoredPosition`: offset of the pivot from the anchor box's reference point, lerp(anchor box, pivot);
// - `size`: added to the anchor box's size; the plain size when anchorMin == anchorMax.
// Positions and sizes are layout units: pixels scaled by the nearest ScreenLayer's scale factor (1 without one).
class UiRect : public ComponentOf<UiRect> {
 public:
  static constexpr const char* kTypeName = "UiRect";

  UiRect() = default;
  UiRect(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 size)
      : anchorMin_(anchorMin), anchorMax_(anchorMax), pivot_(pivot), anchoredPosition_(anchoredPosition), size_(size) {}

  Vec2 AnchorMin() const { return anchorMin_; }
  Vec2 AnchorMax() const { return anchorMax_; }
  Vec2 Pivot() const { return pivot_; }
  Vec2 AnchoredPosition() const { return anchoredPosition_; }
  Vec2 Size() const { return size_; }
  void SetAnchorMin(Vec2 v) { anchorMin_ = v; }
  void SetAnchorMax(Vec2 v) { anchorMax_ = v; }
  void SetAnchors(Vec2 min, Vec2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
  }
  void SetPivot(Vec2 v) { pivot_ = v; }
  void SetAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
  void SetSize(Vec2 v) { size_ = v; }
  // A child of a layer that lays itself out against the whole window rather than the layer's safe area: backdrops
  // that must cover the ad bands too. Default off.
  bool OutsideSafeArea() const { return outsideSafeArea_; }
  void SetOutsideSafeArea(bool on) { outsideSafeArea_ = on; }

  // The rectangle in screen pixels (origin bottom-left) for a screen of `screenSize` pixels. The parent rectangle is
  // the nearest ancestor's UiRect (objects without one are skipped), else the whole screen. An object that carries a
  // ScreenLayer always fills the screen.
  Rect ScreenRect(Vec2 screenSize) const;
  // Scale factor from layout units to pixels: the nearest ScreenLayer (this object or an ancestor), else 1.
  float ScaleFactor(Vec2 screenSize) const;

 private:
  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{};
  Vec2 size_{100, 100};
  bool outsideSafeArea_ = false;
};

}  // namespace engine::ui
