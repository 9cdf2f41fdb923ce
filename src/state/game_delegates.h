/*
 * Joins the code that asks for a change on screen to the components that make it, through one
 * shared hub object. A raiser fetches the hub with Instance, checks it for nullptr and calls an
 * event member like a function; the handlers added to that member then run in turn before the call
 * returns. All signatures here return void, so a raise brings no answer back. The events hold
 * handlers but no record of what was last shown, so a component that subscribes late does not
 * learn of earlier raises.
 */
#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "state/hub_event.h"

namespace taxi {

// Dialogs, screens, HUD bars and texts, coins, loading and logging of the gameplay scene.
// Placed once in the gameplay scene; components subscribe before their first frame and never unsubscribe.
class GameDelegates : public engine::ComponentOf<GameDelegates> {
 public:
  // Each event below repeats this text as its hub name and its own member name as its event name.
  // They are separate literals, so renaming a member leaves the trace records unchanged until its
  // literal is edited too.
  static constexpr const char* kTypeName = "GameDelegates";

  // The hub of the loaded scene, or nullptr when it has none. Needs a current runtime; valid until the hub's
  // scene is unloaded, so fetch it again rather than keeping the pointer across frames.
  static GameDelegates* Instance();

  using EscapeText = void();
  // Showing and hiding a text are two independent events. Nothing here pairs them, so whoever
  // raises the show event must also see to the matching hide.
  HubEvent<EscapeText> showEscapeText{"GameDelegates", "showEscapeText"};
  using EscapeTextHide = void();
  HubEvent<EscapeTextHide> hideEscapeText{"GameDelegates", "hideEscapeText"};
  using InDangerText = void();
  HubEvent<InDangerText> showInDangerText{"GameDelegates", "showInDangerText"};
  using InDangerTextHide = void();
  HubEvent<InDangerTextHide> hideInDangerText{"GameDelegates", "hideInDangerText"};
  using OutOfSightText = void();
  HubEvent<OutOfSightText> showOutOfSightText{"GameDelegates", "showOutOfSightText"};
  using OutOfSightTextHide = void();
  HubEvent<OutOfSightTextHide> hideOutOfSightText{"GameDelegates", "hideOutOfSightText"};
  using CrashTheCarText = void();
  HubEvent<CrashTheCarText> showCrashTheCarText{"GameDelegates", "showCrashTheCarText"};
  using CrashTheCarTextHide = void();
  HubEvent<CrashTheCarTextHide> hideCrashTheCarText{"GameDelegates", "hideCrashTheCarText"};
  using ObjectiveDialog = void(std::string levelText);
  // The text is passed by value and each handler is called with the raise's own copy, so a handler
  // that changes its parameter does not affect the next one. A member operation may also take it
  // as a const reference.
  HubEvent<ObjectiveDialog> ShowObjectiveDialog{"GameDelegates", "ShowObjectiveDialog"};
  using LevelFailDialog = void();
  HubEvent<LevelFailDialog> ShowLevelFailDialog{"GameDelegates", "ShowLevelFailDialog"};
  using LevelSuccessDialog = void();
  HubEvent<LevelSuccessDialog> ShowLevelSuccessDialog{"GameDelegates", "ShowLevelSuccessDialog"};
  using LevelCompleteFare = void();
  HubEvent<LevelCompleteFare> ShowLevelSuccessCoins{"GameDelegates", "ShowLevelSuccessCoins"};
  using RateUsDialog = void();
  HubEvent<RateUsDialog> ShowRateUsDialog{"GameDelegates", "ShowRateUsDialog"};
  using BustedScreen = void();
  HubEvent<BustedScreen> ShowBustedScreen{"GameDelegates", "ShowBustedScreen"};
  using TimeOverScreen = void();
  HubEvent<TimeOverScreen> ShowTimeOverScreen{"GameDelegates", "ShowTimeOverScreen"};
  using CriminalEscapedScreen = void();
  HubEvent<CriminalEscapedScreen> ShowCriminalEscapedScreen{"GameDelegates", "ShowCriminalEscapedScreen"};
  using FuelEndedScreen = void();
  HubEvent<FuelEndedScreen> ShowFuelEndedScreen{"GameDelegates", "ShowFuelEndedScreen"};
  using CriminalLostScreen = void();
  HubEvent<CriminalLostScreen> ShowCriminalLostScreen{"GameDelegates", "ShowCriminalLostScreen"};
  using LoadingScreen = void(bool flag);
  HubEvent<LoadingScreen> ShowLoadingScreen{"GameDelegates", "ShowLoadingScreen"};
  using LoadingFinish = void();
  HubEvent<LoadingFinish> LoadingComplete{"GameDelegates", "LoadingComplete"};
  using LogEventScreen = void(std::string str);
  HubEvent<LogEventScreen> LogTheEvent{"GameDelegates", "LogTheEvent"};
  using StopTime = void();
  HubEvent<StopTime> StopTimerAnim{"GameDelegates", "StopTimerAnim"};
  using DangerBar_S = void();
  HubEvent<DangerBar_S> ShowDangerBar{"GameDelegates", "ShowDangerBar"};
  using DangerBar_I = void(bool flag);
  // Unlike the other Init events of the bars and the timer, this one carries a flag, so a
  // subscribed member operation must take exactly one bool.
  HubEvent<DangerBar_I> InitDangerBar{"GameDelegates", "InitDangerBar"};
  // `numSec` in seconds.
  using Timer_S = void(float numSec);
  HubEvent<Timer_S> ShowTimer{"GameDelegates", "ShowTimer"};
  using Timer_I = void();
  HubEvent<Timer_I> InitTimer{"GameDelegates", "InitTimer"};
  // `numSec` in seconds.
  using FuelBar_S = void(float numSec);
  HubEvent<FuelBar_S> ShowFuelBar{"GameDelegates", "ShowFuelBar"};
  using FuelBar_I = void();
  HubEvent<FuelBar_I> InitFuelBar{"GameDelegates", "InitFuelBar"};
  using DamageBar_S = void();
  HubEvent<DamageBar_S> ShowDamageBar{"GameDelegates", "ShowDamageBar"};
  using DamageBar_I = void();
  HubEvent<DamageBar_I> InitDamageBar{"GameDelegates", "InitDamageBar"};
  using CoinBar_S = void();
  HubEvent<CoinBar_S> ShowCoinBar{"GameDelegates", "ShowCoinBar"};
  // `val` coins are added to the stored balance.
  using CoinBar_M = void(int val);
  // Every subscribed handler receives the full amount, so only one of them may change the balance:
  // with two that add, a raise of 50 would add 100.
  HubEvent<CoinBar_M> ManageCoinBar{"GameDelegates", "ManageCoinBar"};
};

}  // namespace taxi
