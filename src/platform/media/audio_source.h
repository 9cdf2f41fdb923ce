#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/media/audio_clip.h"

namespace engine::media {

// Plays clips. Headless it keeps the play state only; the desktop mixer reads Voices() every frame and sounds them.
//
// Time: playback runs on the runtime's unscaled (real) frame clock, as the sound a mixer outputs does, so the time
// scale neither slows nor freezes it (a pause at time scale 0 does not stop music). A sound started in frame N at
// real time R is playing while the frame clock's real time is below R + its clip's length; a looping main clip plays
// until stopped.
//
// Trace: every Play and PlayOneShot that starts a sound and every Stop call adds a record of kind "audio" with the
// fields `source` (SceneObject::Path: the object's names from its root, joined by "/"), `clip` (the clip's name, "" for
// none) and `action` ("play", "once" or "stop"). A deactivation (of the object or the component) that silences a sound
// adds a "stop" record too. A refused play (no clip, or a source not active and enabled) is logged instead.
class AudioSource : public ComponentOf<AudioSource> {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  static void DescribeOperations(Operations<AudioSource>& ops);

  // One sound the mixer should hear now.
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // seconds into the clip
    float volume = 1;     // the source's volume times the one-shot's scale
    bool loop = false;
    bool oneShot = false;
  };

  AudioSource() = default;
  // A copy carries the settings (clip, volume, loop, play on activation), never a sound in flight.
  AudioSource(const AudioSource& other);

  // The main clip; changing it does not stop what plays (the next Play uses it).
  const std::shared_ptr<const AudioClip>& Clip() const { return settings_.clip; }
  void SetClip(std::shared_ptr<const AudioClip> clip) { settings_.clip = std::move(clip); }
  // By content name through the runtime's clip cache; false (clip unchanged) when it cannot be loaded.
  bool SetClip(const std::string& contentName);

  // 0 (silent) to 1 (default); values outside are clamped, NaN counts as 0. Applies to sounds in flight too.
  float Volume() const { return settings_.volume; }
  void SetVolume(float volume);
  // The main clip starts again at its end until stopped (default false). One-shots never loop. Turned off while a
  // loop plays, the clip finishes the round under way.
  bool Loop() const { return settings_.loop; }
  void SetLoop(bool loop);
  // Plays the main clip each time the source becomes active and enabled (default false).
  bool PlayOnActivate() const { return settings_.playOnActivate; }
  void SetPlayOnActivate(bool on) { settings_.playOnActivate = on; }

  // Starts the main clip from its beginning, restarting it when it plays already. One-shots go on.
  void Play();
  // Starts `clip` once on top of whatever plays (sounds overlap), at the source's volume times `volumeScale`.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1.0f);
  // Silences the main clip and every one-shot.
  void Stop();

  // True while the main clip or a one-shot sounds.
  bool IsPlaying() const;
  // True while the main clip sounds.
  bool IsClipPlaying() const;
  // Seconds into the main clip while it sounds (wrapped for a loop), else 0.
  double Position() const;
  // Number of one-shots still sounding.
  std::size_t OneShotsInFlight() const;
  // Everything sounding now: the main clip first (when it sounds), then the one-shots in start order.
  std::vector<Voice> Voices() const;

 protected:
  void OnActivated() override;
  void OnDeactivated() override;

 private:
  struct Settings {
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    bool loop = false;
    bool playOnActivate = false;
  };
  struct Sound {
    std::shared_ptr<const AudioClip> clip;
    double start = 0;  // real time it started
    float volumeScale = 1;
    bool loop = false;
  };

  double Now() const;
  bool Sounding(const Sound& sound) const;
  void Prune();
  bool CanPlay(const char* what, const AudioClip* clip);
  void Record(const std::string& clip, const char* action);

  Settings settings_;
  bool mainPlaying_ = false;
  Sound main_;
  std::vector<Sound> oneShots_;
};

}  // namespace engine::media
