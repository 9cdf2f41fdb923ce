/*
 * Plays and stops the gameplay scene's audio cues. On the first frame the controller registers
 * itself with the scene references, where instance() looks it up, and then binds its handlers to
 * the sound hub's events. One-shot cues go through Play and cues that carry a flag go through
 * Switch; both skip a cue whose source is not set. Other code can also call the methods directly,
 * without the hub.
 */
#include "presentation/sound_controller.h"

#include "state/scene_refs.h"
#include "state/sound_delegate.h"

namespace taxi {
namespace {

void Play(engine::Ref<engine::media::AudioSource>& source) {
  if (engine::media::AudioSource* s = source.Get()) s->Play();
}

// Stopping a source that is silent changes nothing (and leaves no trace).
void Switch(engine::Ref<engine::media::AudioSource>& source, bool flag) {
  engine::media::AudioSource* s = source.Get();
  if (!s) return;
  // A repeated true calls Play again on a source that is already playing, which starts the cue
  // over.
  if (flag)
    s->Play();
  else if (s->IsPlaying())
    s->Stop();
}

}  // namespace

void SoundController::DescribeOperations(engine::Operations<SoundController>& ops) {
  // These names let the methods be called by string, so renaming one here breaks whatever refers
  // to it by its name.
  ops.Add("PlayWarningsound", &SoundController::PlayWarningsound)
      .Add("PlayCoinSound", &SoundController::PlayCoinSound)
      .Add("PlayCoinAddUpSound", &SoundController::PlayCoinAddUpSound)
      .Add("WhooshSound", &SoundController::WhooshSound)
      .Add("PlayButtonClick", &SoundController::PlayButtonClick);
}

SoundController* SoundController::instance() {
  SceneRefs* refs = SceneRefs::Current();
  // Callers must test the result, since without current scene references there is nothing to
  // search.
  return refs ? refs->Get<SoundController>() : nullptr;
}

void SoundController::PlayWarningsound() { Play(warningSound); }
void SoundController::PlayCoinSound() { Play(CoinSound); }
void SoundController::PlayCoinAddUpSound() { Play(CoinAddUpSound); }
void SoundController::PlayGamePlayNormal(bool flag) { Switch(gamePlaySound_Normal, flag); }
void SoundController::PlayGamePlayPolice(bool flag) { Switch(gamePlaySound_PoliceChase, flag); }
void SoundController::PlayGamePlayCriminal(bool flag) { Switch(gamePlaySound_CriminalChase, flag); }
void SoundController::PlayLevelComplete(bool flag) { Switch(levelCompleteSound, flag); }
void SoundController::PlayLevelFail(bool flag) { Switch(levelFailSound, flag); }
void SoundController::PlayButtonClick() { Play(buttonClick); }
void SoundController::PlayInHurry() { Play(inHurry); }
void SoundController::PlayCatchCar() { Play(catchCar); }
void SoundController::PlayKeepQuite() { Play(keepQuite); }
void SoundController::PlayGoGo() { Play(goGoGo); }

void SoundController::VisitRefs(engine::RefVisitor& v) {
  // The list holds every audio source field of the class; a new field must be added here too, or
  // the visitor will not see it.
  for (engine::Ref<engine::media::AudioSource>* r :
       {&gamePlaySound_Normal, &gamePlaySound_PoliceChase, &gamePlaySound_CriminalChase, &buttonClick,
        &levelCompleteSound, &levelFailSound, &goGoGo, &catchCar, &inHurry, &keepQuite, &warningSound, &CoinSound,
        &CoinAddUpSound})
    v.Visit(*r);
}

void SoundController::OnFirstFrame() {
  // Registering comes before the hub check, so a scene without a hub still offers the controller
  // to direct callers.
  SceneRefs::Of(RT()).Register(*this);
  SoundDelegate* hub = SoundDelegate::Instance();
  if (!hub) {
    RT().Log("SoundController: no sound hub in the scene; cues play only through direct calls");
    return;
  }
  // The gameplay tracks are independent: starting one does not stop another, so whoever raises
  // these events must send false for the old track as well as true for the new one.
  hub->GamePlayNormalSound.Add(this, &SoundController::PlayGamePlayNormal);
  hub->GamePlayPoliceChaseSound.Add(this, &SoundController::PlayGamePlayPolice);
  hub->GamePlayCriminalChaseSound.Add(this, &SoundController::PlayGamePlayCriminal);
  hub->LevelSuccessSound.Add(this, &SoundController::PlayLevelComplete);
  hub->LevelFailSound.Add(this, &SoundController::PlayLevelFail);
  hub->ButtonClickSound.Add(this, &SoundController::PlayButtonClick);
  hub->InHurrySound.Add(this, &SoundController::PlayInHurry);
  hub->CatchCarSound.Add(this, &SoundController::PlayCatchCar);
  hub->KeepQuiteSound.Add(this, &SoundController::PlayKeepQuite);
  hub->GoGoSound.Add(this, &SoundController::PlayGoGo);
}

void SoundController::OnDestroyed() { SceneRefs::Of(RT()).Unregister(*this); }

}  // namespace taxi
