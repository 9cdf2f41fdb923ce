#include "presentation/sound_controller.h"

#include "state/scene_refs.h"

namespace taxi {
namespace {

void Play(engine::Ref<engine::media::AudioSource>& source) {
  if (engine::media::AudioSource* s = source.Get()) s->Play();
}

}  // namespace

void SoundController::DescribeOperations(engine::Operations<SoundController>& ops) {
  ops.Add("PlayWarningsound", &SoundController::PlayWarningsound)
      .Add("PlayCoinSound", &SoundController::PlayCoinSound)
      .Add("PlayCoinAddUpSound", &SoundController::PlayCoinAddUpSound)
      .Add("WhooshSound", &SoundController::WhooshSound);
}

SoundController* SoundController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  return refs ? refs->Get<SoundController>() : nullptr;
}

void SoundController::PlayWarningsound() { Play(warningSound); }
void SoundController::PlayCoinSound() { Play(CoinSound); }
void SoundController::PlayCoinAddUpSound() { Play(CoinAddUpSound); }

void SoundController::VisitRefs(engine::RefVisitor& v) {
  for (engine::Ref<engine::media::AudioSource>* r :
       {&gamePlaySound_Normal, &gamePlaySound_PoliceChase, &gamePlaySound_CriminalChase, &buttonClick,
        &levelCompleteSound, &levelFailSound, &goGoGo, &catchCar, &inHurry, &keepQuite, &warningSound, &CoinSound,
        &CoinAddUpSound})
    v.Visit(*r);
}

void SoundController::OnFirstFrame() { SceneRefs::Of(RT()).Register(*this); }

void SoundController::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

}  // namespace taxi
