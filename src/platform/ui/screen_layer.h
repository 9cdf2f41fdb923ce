#pragma once

#include "platform/component.h"
#include "platform/ui/ui_rect.h"

namespace engine::ui {

// Where a layer is drawn: over everything on the screen, or through the screen camera (so 3D overlays and camera
// effects can come on top of it).
enum class LayerRenderMode { Overlay, ScreenCamera };

// Screen layers from this sort order up lie over the ad banners (the package's dialogs: a person must be able to
// read and press them whatever banner is up); those below lie under the banners. The full-screen ad covers both.
constexpr int kOverAdBannersOrder = 500;

// A screen-space UI layer whose layout scales with the screen against a reference resolution. Layers draw in
// ascending sort order; an invisible layer hides its whole subtree (its objects keep running).
class ScreenLayer : public ComponentOf<ScreenLayer> {
 public:
  static constexpr const char* kTypeName = "ScreenLayer";
  static void DescribeOperations(Operations<ScreenLayer>& ops);

  ScreenLayer() = default;
  explicit ScreenLayer(int sortOrder, Vec2 referenceResolution = {1920, 1080}) : sortOrder_(sortOrder) {
    SetReferenceResolution(referenceResolution);
  }

  int SortOrder() const { return sortOrder_; }
  void SetSortOrder(int order) { sortOrder_ = order; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Default: an overlay.
  LayerRenderMode RenderMode() const { return renderMode_; }
  void SetRenderMode(LayerRenderMode mode) { renderMode_ = mode; }

  // The screen size the layout was authored for. A component <= 0 (or NaN) is stored as 0, which turns scaling off:
  // layout units are then pixels.
  Vec2 ReferenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vec2 resolution);
  // 0 scales with the screen's width, 1 with its height, between: a logarithmic blend. Clamped to [0, 1].
  float MatchWidthOrHeight() const { return match_; }
  void SetMatchWidthOrHeight(float match);

  // Whether the layer lays itself out in the safe area (the window less the bands the shown ads take), as a
  // screen's buttons and titles must; off for layers meant to cover everything (a loading screen). Default on.
  bool FollowsSafeArea() const { return followsSafeArea_; }
  void SetFollowsSafeArea(bool on) { followsSafeArea_ = on; }
  // The rectangle the layer's children are laid out in, window pixels: the safe area, or the whole window.
  Rect LayerRect(Vec2 screenSize) const;

  // Pixels per layout unit on a screen of `screenSize` pixels (1 when scaling is off or the screen is empty).
  float ScaleFactor(Vec2 screenSize) const;

 private:
  int sortOrder_ = 0;
  Vec2 referenceResolution_{1920, 1080};
  float match_ = 0.5f;
  bool visible_ = true;
  bool followsSafeArea_ = true;
  LayerRenderMode renderMode_ = LayerRenderMode::Overlay;
};

}  // namespace engine::ui
