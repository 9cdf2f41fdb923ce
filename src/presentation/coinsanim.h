#pragma once

#include "platform/routine.h"
#include "platform/runtime.h"
#include "platform/ui/label.h"
#include "presentation/coin_flight.h"

namespace taxi {

// The coin counter of the level complete dialog, on the counter's label: each run pays 100 coins into the stored
// balance and counts the label from 0 to 100, and the dialog's balance label up with it, from the balance before the
// payout to the balance after; every ten coins a coin flies from the counter to the balance, which pulses as it lands.
class coinsanim : public engine::ComponentOf<coinsanim> {
 public:
  static constexpr const char* kTypeName = "coinsanim";
  static void DescribeOperations(engine::Operations<coinsanim>& ops);

  // The newest counter still alive; nullptr when there is none.
  static coinsanim* instance();

  engine::Ref<engine::ui::Label> txt;         // the label on the same object
  engine::Ref<engine::ui::Label> balanceTxt;  // the dialog's balance; may be empty
  engine::Ref<CoinFlight> flight;             // the coins flown to the balance; may be empty
  int count = 0;                              // the balance as last read by this counter
  bool rewardDoubled = false;                 // this payout has had its one doubling run

  // The doubling run of this payout (the rewarded-video callback): once per payout, later calls pay nothing.
  void Show_Coins();
  // The counter's own double button: a run at once with ads switched off, else after a rewarded video.
  void DoubleCoinsButton();
  // Waits 0.5 s of game time, pays 100 coins, then counts 0..100 at 0.05 s a step.
  engine::Routine coinsCounter();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(txt);
    v.Visit(balanceTxt);
    v.Visit(flight);
  }

 protected:
  void OnCreated() override;
  void OnActivated() override;
  void OnDestroyed() override;

 private:
  void ShowBalance(int coins, bool pulse);
  void Pulse();
};

}  // namespace taxi
