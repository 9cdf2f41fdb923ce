#pragma once

#include "platform/component.h"

namespace engine {
class Runtime;
}

namespace engine::media {

// Where the player hears from: the desktop mixer places sounds relative to the first active listener's object and
// scales everything by its volume. Headless it is state only.
class AudioListener : public ComponentOf<AudioListener> {
 public:
  static constexpr const char* kTypeName = "AudioListener";

  AudioListener() = default;
  AudioListener(const AudioListener& other) = default;

  // 0 to 1 (default 1); values outside are clamped, NaN counts as 0.
  float Volume() const { return volume_; }
  void SetVolume(float volume);

 private:
  float volume_ = 1;
};

// The listener the mixer uses: the first active, enabled one (Runtime::FindFirstActive); nullptr when none.
AudioListener* ActiveListener(Runtime& rt);

}  // namespace engine::media
