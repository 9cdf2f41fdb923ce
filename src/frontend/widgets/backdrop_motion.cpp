#include "frontend/widgets/backdrop_motion.h"

#include <cmath>
#include <numbers>

#include "platform/runtime.h"
#include "platform/ui/ui_rect.h"

namespace taxi {
namespace {

// Cars leave the screen by this much (a fraction of its width) before they come back in at the other side.
constexpr float kWrapMargin = 0.1f;

}  // namespace

void BackdropMotion::VisitRefs(engine::RefVisitor& v) {
  v.Visit(picture);
  for (Car& car : cars) v.Visit(car.object);
}

void BackdropMotion::OnFrame() {
  const double step = RT().Time().unscaledDeltaTime;
  if (!std::isfinite(step) || step <= 0) return;
  Place(elapsed_ + step);
}

void BackdropMotion::Place(double seconds) {
  elapsed_ = seconds;
  if (engine::SceneObject* o = picture.Get())
    if (auto* rect = o->GetComponent<engine::ui::UiRect>()) {
      const float shift =
          kOverscan *
          static_cast<float>(std::sin(2 * std::numbers::pi * std::fmod(seconds, kDriftSeconds) / kDriftSeconds));
      // Wider only: the cars' lanes keep their height on the picture's road.
      rect->SetAnchors({-kOverscan + shift, 0}, {1 + kOverscan + shift, 1});
    }
  if (startX_.size() != cars.size()) {
    startX_.clear();
    for (const Car& car : cars) {
      const auto* rect = car.object ? car.object->GetComponent<engine::ui::UiRect>() : nullptr;
      startX_.push_back(rect ? rect->AnchorMin().x : 0.5f);
    }
  }
  constexpr float kSpan = 1 + 2 * kWrapMargin;
  for (std::size_t i = 0; i < cars.size(); ++i) {
    engine::SceneObject* o = cars[i].object.Get();
    auto* rect = o ? o->GetComponent<engine::ui::UiRect>() : nullptr;
    if (!rect) continue;
    // Along the road from its start, wrapped into [-margin, 1 + margin).
    const double travelled = startX_[i] + kWrapMargin + cars[i].speed * seconds;
    const float x = static_cast<float>(travelled - std::floor(travelled / kSpan) * kSpan) - kWrapMargin;
    const float y = rect->AnchorMin().y;
    rect->SetAnchors({x, y}, {x, y});
  }
}

}  // namespace taxi
