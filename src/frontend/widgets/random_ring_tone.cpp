/*
 * Chooses a clip by a stored flag and plays it on the object's own audio source; without a source,
 * list entry or loadable clip it logs and stops.
 */
#include "frontend/widgets/random_ring_tone.h"

#include "platform/media/audio_source.h"
#include "state/stored_keys.h"

namespace taxi {

void RandomRingTone::OnActivated() {
  auto* source = Object().GetComponent<engine::media::AudioSource>();
  if (!source) {
    RT().Log("RandomRingTone: no audio source on " + Object().Name());
    return;
  }
  engine::StoredSettings& prefs = RT().Settings();
  const bool first = prefs.GetInt(stored_keys::kFirstTimeTone, 0) == 0;
  const std::size_t index = first ? 0 : 1;
  if (index >= Ringtones.size()) {
    RT().Log("RandomRingTone: no ringtone " + std::to_string(index + 1));
    return;
  }
  if (!source->SetClip(Ringtones[index])) {
    RT().Log("RandomRingTone: cannot load " + Ringtones[index]);
    return;
  }
  // Set only after the clip has loaded, so a failed first attempt leaves the first ringtone due
  // next time.
  if (first) prefs.SetInt(stored_keys::kFirstTimeTone, 1);
  source->Play();
}

}  // namespace taxi
