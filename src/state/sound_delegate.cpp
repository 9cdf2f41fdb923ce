/*
 * Finds the sound hub through the per-runtime cache of LocateHub.
 */
#include "state/sound_delegate.h"

#include "state/hub_instance.h"

namespace taxi {

SoundDelegate* SoundDelegate::Instance() { return LocateHub<SoundDelegate>(); }

}  // namespace taxi
