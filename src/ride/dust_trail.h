#pragma once

#include <array>

#include "platform/math.h"
#include "platform/runtime.h"

namespace taxi {

// Dust thrown up behind a car's rear wheels off the road: while the car runs faster than kMinKmh with a rear wheel on
// the ground, puffs leave the wheels' contact points at a rate that grows with speed, drift back and up, swell and
// then shrink away over kLifeSeconds. The puffs are a fixed pool of objects (outside the car, so they stay where they
// were thrown), reused oldest first; their jitter comes from a counter, so a run is the same every time.
class DustTrail : public engine::ComponentOf<DustTrail>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "DustTrail";
  static constexpr std::size_t kPuffs = 24;
  static constexpr float kMinKmh = 12;
  static constexpr float kPuffsPerKmhSecond = 0.5f;  // puffs a second for each km/h
  static constexpr float kLifeSeconds = 0.8f;

  // The pool, each an inactive object with a renderer.
  std::array<engine::ObjectRef, kPuffs> puffs;

  void VisitRefs(engine::RefVisitor& v) override {
    for (engine::ObjectRef& p : puffs) v.Visit(p);
  }

  // Puffs in the air now.
  int Airborne() const;

 protected:
  void OnFrame() override;
  void OnDeactivated() override;

 private:
  struct Puff {
    float age = -1;  // seconds; below 0: free
    engine::Vec3 drift;
    float size = 0;
  };
  void Throw(const engine::Vec3& at, const engine::Vec3& back);

  std::array<Puff, kPuffs> state_{};
  std::size_t next_ = 0;
  float owed_ = 0;  // puffs due but not yet thrown
  unsigned thrown_ = 0;
};

}  // namespace taxi
