#include "presentation/coinsanim.h"

#include <string>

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
  for (int i = 0; i <= 100; ++i) {
    if (SoundController* sound = SoundController::instance()) sound->PlayCoinSound();
    if (engine::ui::Label* label = txt.Get()) label->SetText(std::to_string(i));
    co_await engine::WaitSeconds{0.05};
  }
}

}  // namespace taxi
