/*
 * Finds the level hub through the per-runtime cache of LocateHub.
 */
#include "state/level_delegates.h"

#include "state/hub_instance.h"

namespace taxi {

LevelDelegates* LevelDelegates::Instance() { return LocateHub<LevelDelegates>(); }

}  // namespace taxi
