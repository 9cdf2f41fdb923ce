#pragma once

#include "platform/runtime.h"

namespace taxi {

// On the second car of spy and cop levels, beside its AI driver. The car leads the taxi: it drives to the level's
// drop-off (its driver's target when it comes into play) and, once near it, flees from the taxi. Its pace follows its
// distance from the taxi, so that the chase stays one a careful driver keeps up with: close to the taxi it pulls
// away at its top pace (the driver's cruise speed when the car came into play); far off it slows to a crawl and lets
// the taxi catch up, between the taxi's danger zone and the edge of its sight.
class FleeingCarPace : public engine::ComponentOf<FleeingCarPace>, public engine::PhysicsStepCalls {
 public:
  static constexpr const char* kTypeName = "FleeingCarPace";

  engine::ObjectRef taxi;  // the car it leads and flees
  float nearMetres = 20;   // centre to centre; at or within it, the top pace
  float farMetres = 45;    // at or beyond it, the crawl
  float crawlKmh = 8;
  float handOverMetres = 40;  // this near its destination it stops leading and flees from the taxi

  // The pace for a distance from the taxi, with the top pace `topKmh`: linear between the two distances.
  float PaceFor(float metres, float topKmh) const;
  float TopKmh() const { return topKmh_; }

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(taxi); }

 protected:
  void OnActivated() override;
  void OnPhysicsStep() override;

 private:
  float topKmh_ = 0;
};

}  // namespace taxi
