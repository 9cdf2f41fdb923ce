#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "state/hub_event.h"

namespace taxi {

// Progress of the ride level.
// Placed once in the gameplay scene; components subscribe before their first frame and never unsubscribe.
class LevelDelegates : public engine::ComponentOf<LevelDelegates> {
 public:
  static constexpr const char* kTypeName = "LevelDelegates";

  // The hub of the loaded scene, or nullptr when it has none. Needs a current runtime; valid until the hub's
  // scene is unloaded, so fetch it again rather than keeping the pointer across frames.
  static LevelDelegates* Instance();

  using SetLevel = void();
  HubEvent<SetLevel> SetTheLevel{"LevelDelegates", "SetTheLevel"};
  // `levelGO` is the level's root object once it is active.
  using LevelSet = void(engine::ObjectRef levelGO);
  HubEvent<LevelSet> LevelHasSet{"LevelDelegates", "LevelHasSet"};
  using UserReachedCustomer = void();
  HubEvent<UserReachedCustomer> ReachedCustomer{"LevelDelegates", "ReachedCustomer"};
  using CustomerPicked = void();
  HubEvent<CustomerPicked> CustomerInTaxi{"LevelDelegates", "CustomerInTaxi"};
  using UserReachedDestination = void();
  HubEvent<UserReachedDestination> ReachedDestination{"LevelDelegates", "ReachedDestination"};
  // `str` is the reason the level ends: "criminal", "lost", "caught" or "busted".
  using TimeUp = void(std::string str);
  HubEvent<TimeUp> TimerOver{"LevelDelegates", "TimerOver"};
};

}  // namespace taxi
