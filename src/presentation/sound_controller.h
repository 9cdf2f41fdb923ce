#pragma once

#include "platform/media/audio_source.h"
#include "platform/runtime.h"

namespace taxi {

// The gameplay scene's single owner of music and voice cues; every cue is its own audio source set up in the scene.
// It plays and stops them on the sound hub's events; playing restarts a source from its beginning.
class SoundController : public engine::ComponentOf<SoundController> {
 public:
  static constexpr const char* kTypeName = "SoundController";
  static void DescribeOperations(engine::Operations<SoundController>& ops);

  // The controller of the loaded scene, set before its first frame; nullptr when there is none.
  static SoundController* instance();

  engine::Ref<engine::media::AudioSource> gamePlaySound_Normal, gamePlaySound_PoliceChase, gamePlaySound_CriminalChase,
      buttonClick, levelCompleteSound, levelFailSound, goGoGo, catchCar, inHurry, keepQuite, warningSound, CoinSound,
      CoinAddUpSound;

  void PlayWarningsound();
  void PlayCoinSound();
  void PlayCoinAddUpSound();
  // The menu's whoosh cue has no source: it plays nothing.
  void WhooshSound() {}

  // Handlers of the sound hub's events.
  void PlayGamePlayNormal(bool flag);
  void PlayGamePlayPolice(bool flag);
  void PlayGamePlayCriminal(bool flag);
  void PlayLevelComplete(bool flag);
  void PlayLevelFail(bool flag);
  void PlayButtonClick();
  void PlayInHurry();
  void PlayCatchCar();
  void PlayKeepQuite();
  void PlayGoGo();

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnFirstFrame() override;
  void OnDestroyed() override;
};

}  // namespace taxi
