#pragma once

#include <string_view>
#include <vector>

#include "platform/ui/ui_rect.h"

namespace engine {
class Runtime;
}

namespace engine::ui {

// A banner (320x50 dp) or medium rectangle (300x250 dp) that the ad package has on screen, at its place: `anchor`
// is the corner or edge it sits on, x 0 left to 1 right, y 0 top to 1 bottom.
struct ShownAd {
  bool mediumRectangle = false;
  Vec2 anchor{0.5f, 1};
  bool operator==(const ShownAd&) const = default;
};

// The anchor of an ad network's position name (network A: top, bottom, topLeft, topRight, bottomLeft,
// bottomRight, center; network B: topLeft, topCenter, topRight, centered, centerLeft, centerRight, bottomLeft,
// bottomCenter, bottomRight); an unknown name sits at the bottom centre.
Vec2 AdAnchorOf(std::string_view position);

// Window pixels per density-independent pixel: the simulated phone's landscape screen is 360 dp high. Never below 1.
float AdPixelsPerDp(Vec2 window);

// Where the ad shows in a window of `window` pixels (origin bottom left, y up), scaled down when the window is too
// small to hold it.
Rect AdRectOf(const ShownAd& ad, Vec2 window);

// The ads on screen now, set each frame by the frame source from the ad networks' state.
void SetShownAds(Runtime& rt, std::vector<ShownAd> ads);
const std::vector<ShownAd>& ShownAds(Runtime& rt);

// The part of the window the screens lay themselves out in: the window less the band each shown ad takes along the
// edge it sits nearest (the thinnest strip from a window edge that holds it). An ad whose thinnest band would take
// more than half the window (one in the middle) reserves nothing: the layout cannot move out of it.
Rect SafeArea(const std::vector<ShownAd>& ads, Vec2 window);

}  // namespace engine::ui
