/*
 * Sets the AI driver's cruise speed at each physics step from the distance to the taxi. The
 * driver's own cruise speed is captured on activation and stays the reference for later steps.
 * Near its first target the car is given the taxi as target with chasing switched off, and that
 * branch then no longer applies.
 */
#include "ride/fleeing_car_pace.h"

#include <algorithm>

#include "platform/driving/ai_driver.h"

namespace taxi {

float FleeingCarPace::PaceFor(float metres, float topKmh) const {
  const float crawl = std::min(crawlKmh, topKmh);
  // Without a real span between the distances the division below would fail, so the pace becomes a
  // plain step at nearMetres.
  if (!(farMetres > nearMetres)) return metres <= nearMetres ? topKmh : crawl;
  const float t = std::clamp((metres - nearMetres) / (farMetres - nearMetres), 0.0f, 1.0f);
  // With the default distances, 32.5 metres gives t = 0.5, so a top pace of 60 and a crawl of 8
  // make 34 km/h.
  return topKmh + (crawl - topKmh) * t;
}

void FleeingCarPace::OnActivated() {
  const auto* driver = Object().GetComponent<engine::AIDriver>();
  topKmh_ = driver ? driver->GetSettings().cruiseKmh : 0;
}

void FleeingCarPace::OnPhysicsStep() {
  auto* driver = Object().GetComponent<engine::AIDriver>();
  engine::SceneObject* car = taxi.Get();
  if (!driver || !car || topKmh_ <= 0) return;
  const engine::Vec3 at = Object().WorldPosition();
  if (engine::SceneObject* target = driver->Target();
      target && target != car && driver->Chase() &&
      engine::Vec3::Distance(at, target->WorldPosition()) <= handOverMetres) {
    driver->SetTarget(car);
    driver->SetChase(false);
  }
  engine::AIDriver::Settings pace = driver->GetSettings();
  // Computed from the captured top pace, not from the current cruise speed, which this very step
  // overwrites; otherwise the slowdown would compound.
  pace.cruiseKmh = PaceFor(engine::Vec3::Distance(at, car->WorldPosition()), topKmh_);
  driver->SetSettings(pace);
}

}  // namespace taxi
