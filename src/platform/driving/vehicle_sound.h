#pragma once

#include <memory>
#include <vector>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"

namespace engine {

// A car's sounds, from what the car does (read only): the engine, the tyres, collisions, the horn and a siren.
//
// Engine: a simple gearbox turns the car's speed into engine speed (rpm), the throttle into load; looping layers
// recorded at known engine speeds play at the pitch that gives the current one (pitch = rpm / layer rpm) and
// cross-fade with their neighbours, on-load and off-load layers by the load, the idle layer near idle speed, and a
// gear whine while reversing. With a VehicleBody on the object it reads the body's speed, throttle, brake and the
// wheels' grip; without one (a car moved along a path) the object's own motion, at a steady cruising load.
//
// Tyres: a squeal loop whose volume follows the wheels' slip (1 - grip) above a walking pace. Collisions: a one-shot
// thump per collision start whose impulse reaches MinImpulse, louder and heavier towards HeavyImpulse. Horn: a loop
// while SetHorn(true) or, with HornFromPlayerInput, while the frame's input holds the horn (H, the gamepad's left
// shoulder). Siren: a loop while SetSiren(true).
//
// The sources are scene data (the builder makes them, usually on the car's object, spatial); a missing one is left
// out. Every frame (frame step 6) it starts the engine loops once and sets their volume and pitch; volumes and pitches
// are not traced, starts and stops of the horn and siren and every thump are (as "audio" records of their sources).
class VehicleSound : public ComponentOf<VehicleSound>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "VehicleSound";
  static void DescribeOperations(Operations<VehicleSound>& ops);

  enum class LayerKind { Idle, OnLoad, OffLoad };
  struct Layer {
    Ref<media::AudioSource> source;
    float rpm = 1000;  // the engine speed the layer was recorded at
    LayerKind kind = LayerKind::OnLoad;
  };

  // Scene data.
  std::vector<Layer> EngineLayers;
  Ref<media::AudioSource> ReverseWhine;  // its clip's pitch 1 is ReverseWhineKmh backwards
  Ref<media::AudioSource> TyreSqueal;
  Ref<media::AudioSource> Horn;
  Ref<media::AudioSource> Siren;
  Ref<media::AudioSource> Impacts;  // plays LightImpact and HeavyImpact as one-shots
  std::shared_ptr<const media::AudioClip> LightImpact, HeavyImpact;
  float IdleRpm = 900;
  float RedlineRpm = 6000;
  int Gears = 5;
  float EngineVolume = 1;      // the engine layers' volume at full load
  float ReverseWhineKmh = 20;  // km/h
  float MinImpulse = 400;      // N·s: softer contacts make no sound
  float HeavyImpulse = 8000;   // N·s: from here the heavy thump at full volume
  float CruiseLoad = 0.4f;     // the load of a car without a VehicleBody
  bool HornFromPlayerInput = false;

  void SetHorn(bool on) { hornOn_ = on; }
  void SetSiren(bool on) { sirenOn_ = on; }
  bool SirenOn() const { return sirenOn_; }

  // The engine as the last frame left it.
  float EngineRpm() const { return rpm_; }
  float EngineLoad() const { return load_; }
  int Gear() const { return gear_; }  // 1 up; -1 reversing; 0 standing
  float SpeedKmh() const { return speedKmh_; }

  // The gearbox: engine speed for a road speed (km/h, negative backwards) and the throttle held, with the car's top
  // speeds; the gear it is in. Standing (below 3 km/h) the engine revs freely with the throttle.
  struct EngineState {
    float rpm = 0;
    int gear = 0;
  };
  static EngineState EngineFor(float speedKmh, float throttle, float topSpeedKmh, float reverseTopSpeedKmh,
                               float idleRpm, float redlineRpm, int gears);
  // The layers' weights for an engine speed and a load: equal power across each kind's neighbouring layers, the idle
  // layer fading out from idle speed to twice it; a kind without layers hands its share to the other.
  static std::vector<float> LayerWeights(const std::vector<Layer>& layers, float rpm, float load, float idleRpm);

 protected:
  void OnFrame() override;
  void OnCollisionStarted(const Collision& collision) override;
  void OnDeactivated() override;
  void VisitRefs(RefVisitor& visitor) override;

 private:
  // Reads the car and sets the loops; `seconds` of real time since the last frame.
  void Update(double seconds);
  void Loop(media::AudioSource* source, bool on);

  float rpm_ = 0;
  float load_ = 0;
  float speedKmh_ = 0;
  float squeal_ = 0;
  int gear_ = 0;
  bool hornOn_ = false;
  bool sirenOn_ = false;
  bool havePlace_ = false;
  Vec3 lastPlace_;
  double lastImpact_ = -1;
};

}  // namespace engine
