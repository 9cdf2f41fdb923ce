#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/media/audio_clip.h"

namespace engine::media {

// Plays clips. Headless it keeps the play state only; the mixer (audio_mixer.h) reads Voices() every frame and sounds
// them, on the desktop's device or into a file.
//
// Time: playback runs on the runtime's unscaled (real) frame clock, as the sound a mixer outputs does, so the time
// scale neither slows nor freezes it (a pause at time scale 0 does not stop music). The clip advances `pitch` clip
// seconds per real second (a pitch change applies from the moment it is made); a sound is playing while its place in
// the clip is below the clip's length; a looping main clip plays until stopped.
//
// Where it is heard: with a spatial blend above 0 the mixer places the sound at its object's world position relative
// to the active AudioListener (distance attenuation from `minDistance` to `maxDistance`, stereo pan, a Doppler shift
// scaled by `dopplerLevel`); at 0 (the default) it plays as is in both ears.
//
// Trace: every Play and PlayOneShot that starts a sound and every Stop call adds a record of kind "audio" with the
// fields `source` (SceneObject::Path: the object's names from its root, joined by "/"), `clip` (the clip's name, "" for
// none) and `action` ("play", "once" or "stop"). A deactivation (of the object or the component) that silences a sound
// adds a "stop" record too. A refused play (no clip, or a source not active and enabled) is logged instead.
class AudioSource : public ComponentOf<AudioSource> {
 public:
  static constexpr const char* kTypeName = "AudioSource";
  static void DescribeOperations(Operations<AudioSource>& ops);

  // How the mixer treats a source: music follows the music volume and is ducked while a voice line sounds; voice
  // lines and effects follow the effects volume.
  enum class Group { Effects, Music, Voice };

  // How a spatial source is heard; every distance in metres.
  struct Spatial {
    float blend = 0;          // 0: as is in both ears, 1: fully placed in the world; in between a mix of both
    float minDistance = 5;    // full volume up to here
    float maxDistance = 300;  // silent from here; in between minDistance / distance, faded out over the last fifth
    float dopplerLevel = 1;   // 0: no Doppler shift, 1: as sound in air, up to 5
  };

  // One sound the mixer should hear now.
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double position = 0;  // seconds into the clip
    float volume = 1;     // the source's volume times the one-shot's scale
    float pitch = 1;      // clip seconds per real second
    bool loop = false;
    bool oneShot = false;
    // Counts the source's starts: the same serial from frame to frame is the same sound going on.
    std::uint64_t serial = 0;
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
  // Speed and pitch together: 0.05 to 4 (default 1); values outside are clamped, NaN counts as 1. Applies to sounds
  // in flight (the main clip and one-shots) from now on.
  float Pitch() const { return settings_.pitch; }
  void SetPitch(float pitch);
  const Spatial& GetSpatial() const { return settings_.spatial; }
  // Blend clamped to 0..1, minDistance to at least 0.01, maxDistance above minDistance, dopplerLevel to 0..5; NaN
  // fields take their defaults.
  void SetSpatial(const Spatial& spatial);
  Group GetGroup() const { return settings_.group; }
  void SetGroup(Group group) { settings_.group = group; }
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
    float pitch = 1;
    bool loop = false;
    bool playOnActivate = false;
    Spatial spatial;
    Group group = Group::Effects;
  };
  struct Sound {
    std::shared_ptr<const AudioClip> clip;
    double baseTime = 0;  // real time of baseClip
    double baseClip = 0;  // clip seconds played (unwrapped) at baseTime; pitch changes move both
    float volumeScale = 1;
    bool loop = false;
    std::uint64_t serial = 0;
  };

  double Now() const;
  // Clip seconds played so far, unwrapped.
  double Played(const Sound& sound) const;
  bool Sounding(const Sound& sound) const;
  void Prune();
  bool CanPlay(const char* what, const AudioClip* clip);
  void Record(const std::string& clip, const char* action);

  Settings settings_;
  bool mainPlaying_ = false;
  std::uint64_t serial_ = 0;
  Sound main_;
  std::vector<Sound> oneShots_;
};

}  // namespace engine::media
