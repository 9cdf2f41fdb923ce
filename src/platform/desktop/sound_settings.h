#pragma once

#include <functional>

#include "platform/desktop/audio_mixer.h"
#include "platform/handle.h"

namespace engine {
class Runtime;
class StoredSettings;
}  // namespace engine

namespace engine::desktop {

using media::LoadVolumes;
using media::StoreVolumes;

// The sound settings panel: a screen layer above the game with a slider per volume. Moving a slider sets the mixer's
// volume at once and stores it; closing the panel saves the stored settings.
class SoundSettingsPanel {
 public:
  // Builds the panel, hidden, as a persistent object (it outlives scene loads), with the sliders at `volumes`;
  // `changed` is called with the new volumes on every slider move.
  void Build(Runtime& rt, const Volumes& volumes, std::function<void(const Volumes&)> changed);
  bool Built() const { return static_cast<bool>(root_); }
  bool Visible() const;
  void SetVisible(Runtime& rt, bool visible);

 private:
  ObjectRef root_;
};

}  // namespace engine::desktop
