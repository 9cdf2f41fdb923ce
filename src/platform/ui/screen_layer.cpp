/*
 * Cleans a screen layer's layout settings as they are stored and works out from them the rectangle
 * its children are laid out in and its pixels per layout unit.
 */
#include "platform/ui/screen_layer.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ad_bands.h"

namespace engine::ui {
namespace {

float NonNegative(float v) { return std::isnan(v) || v < 0 ? 0.0f : v; }

}  // namespace

void ScreenLayer::DescribeOperations(Operations<ScreenLayer>& ops) {
  ops.Add("SetVisible", &ScreenLayer::SetVisible).Add("SetSortOrder", &ScreenLayer::SetSortOrder);
}

void ScreenLayer::SetReferenceResolution(Vec2 resolution) {
  referenceResolution_ = {NonNegative(resolution.x), NonNegative(resolution.y)};
}

void ScreenLayer::SetMatchWidthOrHeight(float match) {
  match_ = std::isnan(match) ? 0.0f : std::clamp(match, 0.0f, 1.0f);
}

Rect ScreenLayer::LayerRect(Vec2 screenSize) const {
  if (!followsSafeArea_) return {0, 0, screenSize.x, screenSize.y};
  return SafeArea(ShownAds(RT()), screenSize);
}

float ScreenLayer::ScaleFactor(Vec2 screenSize) const {
  const Vec2 ref = referenceResolution_;
  if (ref.x <= 0 || ref.y <= 0 || !(screenSize.x > 0) || !(screenSize.y > 0)) return 1.0f;
  const float logWidth = std::log2(screenSize.x / ref.x);
  const float logHeight = std::log2(screenSize.y / ref.y);
  // Blending the logarithms gives a weighted geometric mean of the two ratios: with a 1920 x 1080
  // reference, a 3840 x 1080 screen has logs 1 and 0, so a match of 0.5 gives 2^0.5, about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match_);
}

}  // namespace engine::ui
