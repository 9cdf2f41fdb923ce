#include "presentation/coin_flight.h"

#include <memory>
#include <utility>

#include "platform/ui/screen_layer.h"

namespace taxi {
namespace {

using engine::ui::UiRect;
using engine::ui::Vec2;

// A box's centre in its layer as anchor * layerSize + offset, which holds at every screen size as long as each box
// on the way up has a fixed anchor (all of the dialog's do). Coins anchored and offset this way sit exactly on it.
struct LayerPoint {
  Vec2 anchor{0.5f, 0.5f};
  Vec2 offset{};
};

LayerPoint CentreInLayer(const engine::SceneObject& o) {
  LayerPoint p;
  const UiRect* r = o.GetComponent<UiRect>();
  if (!r) return p;
  p.anchor = r->AnchorMin();
  p.offset = r->AnchoredPosition() + Vec2::Scale(Vec2{0.5f, 0.5f} - r->Pivot(), r->Size());
  for (const engine::SceneObject* parent = o.Parent(); parent; parent = parent->Parent()) {
    const UiRect* box = parent->GetComponent<UiRect>();
    if (!box || parent->GetComponent<engine::ui::ScreenLayer>()) break;
    // Inside a fixed box: its lower-left corner plus the anchor's share of its size.
    const Vec2 corner = box->AnchoredPosition() - Vec2::Scale(box->Pivot(), box->Size());
    p.offset = corner + Vec2::Scale(p.anchor, box->Size()) + p.offset;
    p.anchor = box->AnchorMin();
  }
  return p;
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

}  // namespace

void CoinFlight::Launch(std::function<void()> arrived) {
  int slot = -1;
  for (int i = 0; i < kPoolSize; ++i) {
    if (!busy_[i] && coins[i]) {
      slot = i;
      break;
    }
  }
  if (slot < 0 || !from || !to) {
    if (arrived) arrived();
    return;
  }
  engine::SceneObject& coin = *coins[slot];
  UiRect* rect = coin.GetComponent<UiRect>();
  if (!rect) {
    if (arrived) arrived();
    return;
  }
  const LayerPoint a = CentreInLayer(*from);
  const LayerPoint b = CentreInLayer(*to);
  auto place = [rect, a, b, lift = arcHeight](float t) {
    rect->SetAnchors(Lerp(a.anchor, b.anchor, t), Lerp(a.anchor, b.anchor, t));
    // A parabola over the straight line: level at both ends, highest halfway.
    rect->SetAnchoredPosition(Lerp(a.offset, b.offset, t) + Vec2{0, 4.0f * lift * t * (1.0f - t)});
  };
  place(0);
  rect->SetPivot({0.5f, 0.5f});
  busy_[slot] = true;
  coin.SetActive(true);
  auto progress = std::make_shared<float>(0.0f);
  flights_[slot] = RT().TweenSystem()
                       .Value([progress] { return *progress; },
                              [progress, place](float t) {
                                *progress = t;
                                place(t);
                              },
                              1.0f, seconds)
                       .SetEase(engine::Ease::InQuad)
                       .SetIndependent()
                       .SetTarget(coin)
                       .OnComplete([this, slot, arrived = std::move(arrived)] {
                         Recall(slot);
                         if (arrived) arrived();
                       });
}

void CoinFlight::LandAll() {
  for (int i = 0; i < kPoolSize; ++i) {
    if (busy_[i] && flights_[i].IsActive()) flights_[i].Complete();
    if (busy_[i]) Recall(i);
  }
}

int CoinFlight::InFlight() const {
  int n = 0;
  for (bool b : busy_) n += b ? 1 : 0;
  return n;
}

void CoinFlight::Recall(int slot) {
  busy_[slot] = false;
  if (engine::SceneObject* coin = coins[slot].Get()) coin->SetActive(false);
}

void CoinFlight::OnDeactivated() {
  for (int i = 0; i < kPoolSize; ++i) {
    flights_[i].Kill();
    Recall(i);
  }
}

void CoinFlight::OnDestroyed() {
  for (engine::Tween& t : flights_) t.Kill();
}

}  // namespace taxi
