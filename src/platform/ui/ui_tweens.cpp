/*
 * Animates UI components by reading their current values and writing new ones through their
 * accessors. Most of the tweens go through Channel, which packs one to four floats into Channels
 * and leaves the unused slots at zero. ShakeAnchored instead draws a list of offsets up front and
 * runs a progress value from 0 to 1 along it.
 */
#include "platform/ui/ui_tweens.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "platform/runtime.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace engine::ui {
namespace {

using Channels = Tweens::Channels;

// Adapts typed accessors of component C to the channel form; the tween system only calls them while C lives.
template <class C, class Read, class Write>
Tween Channel(Tweens& tweens, C& target, int count, const Channels& to, double seconds, Read read, Write write) {
  // The casts are valid only because the component passed back is the target given here, which is
  // known to be a C.
  return tweens.ComponentValues(
      target, count, to, seconds, [read](Component& c) { return read(static_cast<C&>(c)); },
      [write](Component& c, const Channels& v) { write(static_cast<C&>(c), v); });
}

Channels Of(const Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

Tween Fill(Tweens& tweens, Image& image, float to, double seconds) {
  return Channel(
      tweens, image, 1, {to, 0, 0, 0}, seconds,
      [](Image& c) {
        return Channels{c.FillAmount(), 0, 0, 0};
      },
      [](Image& c, const Channels& v) { c.SetFillAmount(v[0]); });
}

Tween Scroll(Tweens& tweens, ScrollView& view, float toX, float toY, double seconds) {
  return Channel(
      tweens, view, 2, {toX, toY, 0, 0}, seconds,
      [](ScrollView& c) {
        return Channels{c.HorizontalPosition(), c.VerticalPosition(), 0, 0};
      },
      [](ScrollView& c, const Channels& v) {
        c.SetNormalizedPosition({v[0], v[1]});
      });
}

Tween MoveAnchored(Tweens& tweens, UiRect& rect, const Vec2& to, double seconds) {
  return Channel(
      tweens, rect, 2, {to.x, to.y, 0, 0}, seconds,
      [](UiRect& c) {
        return Channels{c.AnchoredPosition().x, c.AnchoredPosition().y, 0, 0};
      },
      [](UiRect& c, const Channels& v) {
        c.SetAnchoredPosition({v[0], v[1]});
      });
}

// Writes all four channels, alpha included, so it competes with a Fade running on the same image.
Tween ColorTo(Tweens& tweens, Image& image, const Color& to, double seconds) {
  return Channel(
      tweens, image, 4, Of(to), seconds, [](Image& c) { return Of(c.GetColor()); },
      [](Image& c, const Channels& v) {
        c.SetColor({v[0], v[1], v[2], v[3]});
      });
}

Tween ColorTo(Tweens& tweens, Label& label, const Color& to, double seconds) {
  return Channel(
      tweens, label, 4, Of(to), seconds, [](Label& c) { return Of(c.GetColor()); },
      [](Label& c, const Channels& v) {
        c.SetColor({v[0], v[1], v[2], v[3]});
      });
}

// Tweens alpha alone and fetches the colour again at each write, so red, green and blue set
// elsewhere during the fade are kept.
Tween Fade(Tweens& tweens, Image& image, float toAlpha, double seconds) {
  return Channel(
      tweens, image, 1, {toAlpha, 0, 0, 0}, seconds,
      [](Image& c) {
        return Channels{c.GetColor().a, 0, 0, 0};
      },
      [](Image& c, const Channels& v) { c.SetColor(c.GetColor().WithAlpha(v[0])); });
}

Tween Fade(Tweens& tweens, Label& label, float toAlpha, double seconds) {
  return Channel(
      tweens, label, 1, {toAlpha, 0, 0, 0}, seconds,
      [](Label& c) {
        return Channels{c.GetColor().a, 0, 0, 0};
      },
      [](Label& c, const Channels& v) { c.SetColor(c.GetColor().WithAlpha(v[0])); });
}

Tween ShakeAnchored(Tweens& tweens, UiRect& rect, double seconds, float strength, int vibrato, float randomness,
                    bool fadeOut) {
  // With a vibrato of 1 the loop below adds no offsets, and the path is just its two rest points.
  vibrato = std::max(1, vibrato);
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  // The path: from the rest position through `vibrato - 1` offsets and back to rest.
  struct Path {
    std::vector<Vec2> points;
    std::optional<Vec2> rest;  // read when the shake first moves the rect
  };
  // Shared ownership keeps the points alive after this function returns and lets copies of the
  // callback use one rest position.
  auto path = std::make_shared<Path>();
  Random& rng = rect.RT().Rng();
  constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
  float angle = rng.Range(0.0f, 360.0f);
  path->points.emplace_back(0.0f, 0.0f);
  for (int i = 1; i < vibrato; ++i) {
    // With strength 20 and vibrato 10, fading offsets run from 18 at i = 1 down to 2 at i = 9.
    const float size = fadeOut ? strength * (1.0f - static_cast<float>(i) / static_cast<float>(vibrato)) : strength;
    path->points.emplace_back(size * std::cos(angle * kDegToRad), size * std::sin(angle * kDegToRad));
    // Half a turn plus a random deviation: from 30 degrees with randomness 90, the next direction
    // lies between 120 and 300.
    angle += 180.0f + rng.Range(-randomness, randomness);
  }
  path->points.emplace_back(0.0f, 0.0f);
  // The callback may run after the rect is gone, so it holds a Ref and checks it on each call
  // instead of keeping a raw pointer.
  const Ref<UiRect> target(&rect);
  return tweens
      .Value([] { return 0.0f; },
             [path, target](float progress) {
               UiRect* r = target.Get();
               if (!r) return;
               // Read once only; taking it again later would treat a shaken position as rest and
               // let the rect drift.
               if (!path->rest) path->rest = r->AnchoredPosition();
               const float along = std::clamp(progress, 0.0f, 1.0f) * static_cast<float>(path->points.size() - 1);
               // Vibrato 10 gives 11 points, so progress 0.25 is 2.5 along: halfway from point 2
               // to point 3. At progress 1 the cap holds k at 9, so k + 1 stays in the list and t
               // = 1 lands exactly on the final rest point.
               const std::size_t k = std::min(static_cast<std::size_t>(along), path->points.size() - 2);
               const float t = along - static_cast<float>(k);
               const Vec2 a = path->points[k], b = path->points[k + 1];
               r->SetAnchoredPosition(*path->rest + Vec2{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
             },
             1.0f, seconds)
      .SetTarget(rect);
}

}  // namespace engine::ui
