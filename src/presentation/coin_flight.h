#pragma once

#include <array>
#include <functional>

#include "platform/runtime.h"
#include "platform/tweens.h"
#include "platform/ui/ui_rect.h"

namespace taxi {

// Coins that fly from the fare figure to the balance chip while the payout counts up: a small fixed pool of coin
// icons, children of the layer both ends live in, each on a short arc on real time. Arrivals call back, so the
// chip pulses as a coin lands; the pool is never grown, so a burst beyond it lands at once without a coin.
class CoinFlight : public engine::ComponentOf<CoinFlight> {
 public:
  static constexpr const char* kTypeName = "CoinFlight";
  static constexpr int kPoolSize = 4;

  engine::ObjectRef from;                          // the fare figure the coins leave
  engine::ObjectRef to;                            // the balance chip they land on
  std::array<engine::ObjectRef, kPoolSize> coins;  // the pool, inactive while free
  float seconds = 0.25f;                           // one flight
  float arcHeight = 90.0f;                         // layout units the arc rises above the straight line

  // Sends one coin; `arrived` runs when it lands (or at once when every coin is in the air).
  void Launch(std::function<void()> arrived);
  // Lands every coin in the air now, running its arrival.
  void LandAll();
  int InFlight() const;

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(from);
    v.Visit(to);
    for (engine::ObjectRef& c : coins) v.Visit(c);
  }

 protected:
  // A closed dialog takes its coins with it, without pulses.
  void OnDeactivated() override;
  void OnDestroyed() override;

 private:
  std::array<engine::Tween, kPoolSize> flights_{};
  std::array<bool, kPoolSize> busy_{};
  void Recall(int slot);
};

}  // namespace taxi
