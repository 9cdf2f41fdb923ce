/*
 * Clamps the listener's volume, testing for NaN first because std::clamp would let it through, and
 * finds the active listener.
 */
#include "platform/media/audio_listener.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"

namespace engine::media {

void AudioListener::SetVolume(float volume) { volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f); }

AudioListener* ActiveListener(Runtime& rt) { return rt.FindFirstActive<AudioListener>(); }

}  // namespace engine::media
