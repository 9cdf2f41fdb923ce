#include "presentation/star_enabler.h"

namespace taxi {
namespace {

void ShowStar(const engine::ObjectRef& star) {
  if (engine::SceneObject* s = star.Get()) s->SetActive(true);
}

}  // namespace

void StarEnabler::OnFirstFrame() {
  // The stars count in game time, so a dialog opened from a slowed game must run at normal speed.
  RT().SetTimeScale(1.0);
  StartRoutine(Reveal());
}

engine::Routine StarEnabler::Reveal() {
  co_await engine::WaitSeconds{time};
  ShowStar(Star1);
  co_await engine::WaitSeconds{0.2};
  ShowStar(Star2);
  co_await engine::WaitSeconds{0.4};
  ShowStar(Star3);
  RT().SetTimeScale(1.0);
}

}  // namespace taxi
