/*
 * Finds the gameplay hub through the per-runtime cache of LocateHub.
 */
#include "state/game_delegates.h"

#include "state/hub_instance.h"

namespace taxi {

GameDelegates* GameDelegates::Instance() { return LocateHub<GameDelegates>(); }

}  // namespace taxi
