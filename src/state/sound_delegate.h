#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "state/hub_event.h"

namespace taxi {

// Music and voice cues; each event plays (true) or stops (false) one audio source.
// Placed once in the gameplay scene; components subscribe before their first frame and never unsubscribe.
class SoundDelegate : public engine::ComponentOf<SoundDelegate> {
 public:
  static constexpr const char* kTypeName = "SoundDelegate";

  // The hub of the loaded scene, or nullptr when it has none. Needs a current runtime; valid until the hub's
  // scene is unloaded, so fetch it again rather than keeping the pointer across frames.
  static SoundDelegate* Instance();

  using GamePlayNormal = void(bool flag);
  HubEvent<GamePlayNormal> GamePlayNormalSound{"SoundDelegate", "GamePlayNormalSound"};
  using GamePlayPoliceChase = void(bool flag);
  HubEvent<GamePlayPoliceChase> GamePlayPoliceChaseSound{"SoundDelegate", "GamePlayPoliceChaseSound"};
  using GamePlayCriminalChase = void(bool flag);
  HubEvent<GamePlayCriminalChase> GamePlayCriminalChaseSound{"SoundDelegate", "GamePlayCriminalChaseSound"};
  using ButtonClick = void();
  HubEvent<ButtonClick> ButtonClickSound{"SoundDelegate", "ButtonClickSound"};
  using LevelSuccess = void(bool flag);
  HubEvent<LevelSuccess> LevelSuccessSound{"SoundDelegate", "LevelSuccessSound"};
  using LevelFail = void(bool flag);
  HubEvent<LevelFail> LevelFailSound{"SoundDelegate", "LevelFailSound"};
  using GoGo = void();
  HubEvent<GoGo> GoGoSound{"SoundDelegate", "GoGoSound"};
  using CatchCar = void();
  HubEvent<CatchCar> CatchCarSound{"SoundDelegate", "CatchCarSound"};
  using KeepQuite = void();
  HubEvent<KeepQuite> KeepQuiteSound{"SoundDelegate", "KeepQuiteSound"};
  using InHurry = void();
  HubEvent<InHurry> InHurrySound{"SoundDelegate", "InHurrySound"};
};

}  // namespace taxi
