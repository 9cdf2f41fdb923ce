#pragma once

#include <vector>

#include "platform/runtime.h"

namespace taxi {

// On a trigger volume of the taxi: picks up the coins it meets (one coin each into the stored balance) and, in free
// mode, the task objects. At the hundredth pickup of a scene every collected coin is shown again, once.
class CoinCollector : public engine::ComponentOf<CoinCollector> {
 public:
  static constexpr const char* kTypeName = "CoinCollector";

  static constexpr std::size_t kRefillAt = 100;

  std::vector<engine::ObjectRef> Coins;  // coins collected in this scene, in pickup order
  engine::ObjectRef StarParticle;        // sparkle template copied at each pickup; none: no sparkle
  engine::ObjectRef Particle;            // the last sparkle copy
  engine::ObjectRef TaskConfirmationBg;  // free mode's task confirmation panel, shown when a task is reached

  // Shows every collected coin again.
  void CoinsEnabler();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Coins);
    v.Visit(StarParticle);
    v.Visit(Particle);
    v.Visit(TaskConfirmationBg);
  }

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
};

}  // namespace taxi
