/*
 * Turns the ads on screen into window rectangles, and those into the area left for layout. The
 * list lives in the runtime's statics, replaced whole by SetShownAds and read back through
 * ShownAds. SafeArea works only from its arguments: it asks AdRectOf for each rectangle and pulls
 * at most one window edge inwards per ad.
 */
#include "platform/ui/ad_bands.h"

#include <algorithm>

#include "platform/runtime.h"

namespace engine::ui {
namespace {

constexpr float kScreenDpHeight = 360;

struct ShownAdsSlot {
  std::vector<ShownAd> ads;
};

}  // namespace

Vec2 AdAnchorOf(std::string_view position) {
  if (position == "top" || position == "topCenter") return {0.5f, 0};
  if (position == "bottom" || position == "bottomCenter") return {0.5f, 1};
  if (position == "topLeft") return {0, 0};
  if (position == "topRight") return {1, 0};
  if (position == "bottomLeft") return {0, 1};
  if (position == "bottomRight") return {1, 1};
  if (position == "center" || position == "centered") return {0.5f, 0.5f};
  if (position == "centerLeft") return {0, 0.5f};
  if (position == "centerRight") return {1, 0.5f};
  return {0.5f, 1};
}

float AdPixelsPerDp(Vec2 window) { return std::max(1.0f, window.y / kScreenDpHeight); }

Rect AdRectOf(const ShownAd& ad, Vec2 window) {
  const float dpWidth = ad.mediumRectangle ? 300 : 320;
  const float dpHeight = ad.mediumRectangle ? 250 : 50;
  const float w = std::max(window.x, 0.0f), h = std::max(window.y, 0.0f);
  // The smallest of the three factors wins, so the ad fits both ways and keeps its proportions; an
  // empty window gives scale 0 and an empty rectangle.
  const float scale = std::min({AdPixelsPerDp(window), w / dpWidth, h / dpHeight});
  const float width = dpWidth * scale, height = dpHeight * scale;
  const float top = (h - height) * ad.anchor.y;  // from the window's top edge
  return {(w - width) * ad.anchor.x, h - top - height, width, height};
}

void SetShownAds(Runtime& rt, std::vector<ShownAd> ads) { rt.Statics<ShownAdsSlot>().ads = std::move(ads); }

const std::vector<ShownAd>& ShownAds(Runtime& rt) { return rt.Statics<ShownAdsSlot>().ads; }

Rect SafeArea(const std::vector<ShownAd>& ads, Vec2 window) {
  float left = 0, right = window.x, bottom = 0, top = window.y;
  for (const ShownAd& ad : ads) {
    const Rect r = AdRectOf(ad, window);
    // Skips the empty rectangle of a window without width or height, which also keeps the
    // divisions below away from zero.
    if (!(r.width > 0) || !(r.height > 0)) continue;
    // Each band's share of its own axis: the thinnest one is where the ad belongs.
    struct Band {
      float share;
      int edge;  // 0 left, 1 right, 2 bottom, 3 top
    };
    const Band bands[] = {{(r.x + r.width) / window.x, 0},
                          {(window.x - r.x) / window.x, 1},
                          {(r.y + r.height) / window.y, 2},
                          {(window.y - r.y) / window.y, 3}};
    // In a 1280 x 720 window a bottom-centre banner is 640 x 100: its shares are 0.75, 0.75, 0.14
    // and 1, so it takes the bottom 100 pixels.
    const Band* best = std::min_element(std::begin(bands), std::end(bands),
                                        [](const Band& a, const Band& b) { return a.share < b.share; });
    if (best->share > 0.5f) continue;
    switch (best->edge) {
      case 0:
        left = std::max(left, r.x + r.width);
        break;
      case 1:
        right = std::min(right, r.x);
        break;
      case 2:
        bottom = std::max(bottom, r.y + r.height);
        break;
      default:
        top = std::min(top, r.y);
        break;
    }
  }
  // Bands from opposite edges that meet leave a size of 0, not a negative one.
  return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

}  // namespace engine::ui
