/*
 * Turns trigger contacts into pickups, chosen by the tag of the object met. A coin raises the
 * balance in the stored settings, joins the list of collected coins and is hidden; a task object
 * is hidden too and opens the confirmation panel. The length of that list decides when the hidden
 * coins come back.
 */
#include "ride/coin_collector.h"

#include "platform/media/audio_source.h"
#include "platform/physics/collider.h"
#include "platform/stored_settings.h"
#include "presentation/sound_controller.h"
#include "ride/ride_objects.h"
#include "state/my_game_constants.h"
#include "state/stored_keys.h"

namespace taxi {

void CoinCollector::OnTriggerEntered(engine::Collider& other) {
  engine::SceneObject& hit = other.Object();
  if (hit.Tag() == "Coin") {
    engine::StoredSettings& prefs = RT().Settings();
    prefs.SetInt(MyGameConstants::MyCoins, prefs.GetInt(MyGameConstants::MyCoins, 0) + 1);
    Coins.push_back(&hit);
    hit.SetActive(false);
    if (engine::SceneObject* sparkle = StarParticle.Get()) {
      engine::SceneObject& copy = RT().Copy(*sparkle);
      copy.SetWorldPosition(hit.WorldPosition());
      copy.SetActive(true);
      Particle = &copy;
    }
    if (SoundController* sound = SoundController::instance())
      if (engine::media::AudioSource* coin = sound->CoinSound.Get()) coin->Play();
    // Tested for equality because the list is not cleared: a coin taken again is appended a second
    // time, so the size passes 100 once.
    if (Coins.size() == kRefillAt) CoinsEnabler();
  } else if (hit.Tag() == "Task") {
    ride::SetShown(TaskConfirmationBg, true);
    hit.SetActive(false);
  }
}

void CoinCollector::CoinsEnabler() {
  for (const engine::ObjectRef& coin : Coins) ride::SetShown(coin, true);
}

}  // namespace taxi
