#include "ride/vehicle_sound_builder.h"

#include <string>

#include "platform/driving/vehicle_sound.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace taxi::ride_builder {
namespace {

using engine::VehicleSound;
using engine::media::AudioSource;
using LayerKind = VehicleSound::LayerKind;

// The engine layers as content/audio/make_audio.py records them: clip, engine speed, kind.
struct LayerClip {
  const char* clip;
  float rpm;
  LayerKind kind;
};
constexpr LayerClip kLayers[] = {
    {"audio/engine_idle", 900, LayerKind::Idle},         {"audio/engine_on_low", 2400, LayerKind::OnLoad},
    {"audio/engine_on_high", 4800, LayerKind::OnLoad},   {"audio/engine_off_low", 2400, LayerKind::OffLoad},
    {"audio/engine_off_high", 4800, LayerKind::OffLoad},
};

// Full volume within a few car lengths; out of earshot a few blocks away. The player's own car is heard from the
// chase camera, a little behind and above it.
constexpr AudioSource::Spatial kCarNear{1, 6, 160, 1};
constexpr AudioSource::Spatial kTrafficNear{1, 4, 110, 1};
constexpr AudioSource::Spatial kSirenFar{1, 12, 450, 1};

AudioSource* Source(engine::SceneObject& car, const char* clip, const AudioSource::Spatial& spatial, float volume) {
  std::shared_ptr<const engine::media::AudioClip> loaded;
  if (clip && !(loaded = engine::media::LoadAudioClip(car.RT(), clip))) return nullptr;
  auto& source = car.AddComponent<AudioSource>();
  source.SetClip(std::move(loaded));
  source.SetSpatial(spatial);
  source.SetVolume(volume);
  return &source;
}

}  // namespace

void AddVehicleSound(engine::SceneObject& car, CarSound kind) {
  engine::Runtime& rt = car.RT();
  auto& sound = car.AddComponent<VehicleSound>();
  const bool traffic = kind == CarSound::Traffic;
  const AudioSource::Spatial& near = traffic ? kTrafficNear : kCarNear;
  for (const LayerClip& layer : kLayers) {
    // A passing car of the traffic cruises: it needs neither idle nor the off-throttle layers.
    if (traffic && layer.kind != LayerKind::OnLoad) continue;
    if (AudioSource* source = Source(car, layer.clip, near, 1))
      sound.EngineLayers.push_back({source, layer.rpm, layer.kind});
  }
  sound.EngineVolume = traffic ? 0.6f : 0.8f;
  sound.Impacts = Source(car, nullptr, near, 1);
  sound.LightImpact = engine::media::LoadAudioClip(rt, "audio/collision_light");
  sound.HeavyImpact = engine::media::LoadAudioClip(rt, "audio/collision_heavy");
  if (traffic) return;
  sound.ReverseWhine = Source(car, "audio/engine_reverse_whine", near, 1);
  sound.TyreSqueal = Source(car, "audio/tyre_squeal", near, 1);
  if (kind == CarSound::Taxi) {
    sound.Horn = Source(car, "audio/horn", near, 0.9f);
    sound.HornFromPlayerInput = true;
  }
  if (kind == CarSound::Police) {
    sound.Siren = Source(car, "audio/siren", kSirenFar, 0.9f);
    sound.SetSiren(true);
  }
}

}  // namespace taxi::ride_builder
