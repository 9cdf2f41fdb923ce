#include "presentation/coinsanim.h"

#include <string>

#include "platform/tweens.h"
#include "platform/ui/number_text.h"
#include "presentation/sound_controller.h"
#include "state/my_game_constants.h"
#include "state/quantora_calls.h"
#include "state/scene_refs.h"
#include "state/stored_keys.h"

namespace taxi {

void coinsanim::DescribeOperations(engine::Operations<coinsanim>& ops) {
  ops.Add("Show_Coins", &coinsanim::Show_Coins).Add("DoubleCoinsButton", &coinsanim::DoubleCoinsButton);
}

coinsanim* coinsanim::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<coinsanim>() : nullptr;
}

void coinsanim::OnCreated() {
  // Every new counter takes over, so a reloaded dialog never drives a counter of an earlier scene.
  SceneRefs::Of(RT()).Register(*this);
  txt = Object().GetComponent<engine::ui::Label>();
  count = RT().Settings().GetInt(MyGameConstants::MyCoins, 0);
}

void coinsanim::OnActivated() {
  rewardDoubled = false;
  ShowBalance(RT().Settings().GetInt(MyGameConstants::MyCoins, 0), false);
  StartRoutine(coinsCounter());
}

void coinsanim::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

void coinsanim::Show_Coins() {
  if (rewardDoubled) {
    RT().Log("coinsanim: this payout has been doubled already");
    return;
  }
  rewardDoubled = true;
  StartRoutine(coinsCounter());
}

void coinsanim::DoubleCoinsButton() {
  if (rewardDoubled) return;
  if (!quantora_calls::AdsOn()) {
    Show_Coins();
    return;
  }
  engine::Ref<coinsanim> self(this);
  quantora_calls::showRewardedVideoAds(quantora::Placeholders::Reward, [self] {
    if (coinsanim* counter = self.Get(); counter && !counter->IsDestroyed()) counter->Show_Coins();
  });
}

engine::Routine coinsanim::coinsCounter() {
  co_await engine::WaitSeconds{0.5};
  // Added to the balance as stored now, so coins that another component paid in meanwhile are kept.
  engine::StoredSettings& prefs = RT().Settings();
  prefs.SetInt(MyGameConstants::MyCoins, prefs.GetInt(MyGameConstants::MyCoins, 0) + 100);
  count = prefs.GetInt(MyGameConstants::MyCoins, 0);
  const int before = count - 100;
  for (int i = 0; i <= 100; ++i) {
    if (SoundController* sound = SoundController::instance()) sound->PlayCoinSound();
    if (engine::ui::Label* label = txt.Get()) label->SetText(engine::ui::GroupedNumber(i));
    // A coin leaves five steps before each tenth, so that it lands as the tenth is counted. Without the flight the
    // balance pulses on the tenth itself.
    CoinFlight* coins = flight.Get();
    ShowBalance(before + i, !coins && i > 0 && i % 10 == 0);
    if (coins && i % 10 == 5) {
      engine::Ref<coinsanim> self(this);
      coins->Launch([self] {
        if (coinsanim* counter = self.Get(); counter && !counter->IsDestroyed()) counter->Pulse();
      });
    }
    co_await engine::WaitSeconds{0.05};
  }
  // The count is done: nothing is left in the air.
  if (CoinFlight* coins = flight.Get()) coins->LandAll();
}

void coinsanim::ShowBalance(int coins, bool pulse) {
  engine::ui::Label* label = balanceTxt.Get();
  if (!label) return;
  label->SetText(engine::ui::GroupedNumber(coins));
  if (pulse) Pulse();
}

void coinsanim::Pulse() {
  engine::ui::Label* label = balanceTxt.Get();
  if (!label) return;
  // Each pulse starts from rest, so that quick pulses never leave the label grown.
  engine::SceneObject& o = label->Object();
  RT().TweenSystem().KillTarget(o);
  o.SetLocalScale({1, 1, 1});
  RT().TweenSystem().Scale(o, 1.18f, 0.06).SetLoops(2, engine::LoopType::Yoyo).SetTarget(o);
}

}  // namespace taxi
