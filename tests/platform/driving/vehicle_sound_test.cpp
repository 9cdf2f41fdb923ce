// A car's sounds from what the car does: the gearbox, the layers' cross-fade, and a car on the ground that revs,
// crashes, honks and drives along a path.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "driving_test_support.h"
#include "platform/driving/vehicle_sound.h"
#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/scene_object.h"

namespace enginetest {
namespace {

using engine::VehicleSound;
using engine::media::AudioClip;
using engine::media::AudioSource;
using Kind = VehicleSound::LayerKind;

// ---- the gearbox ----

struct GearCase {
  // Becomes the last part of the test's name, so it must be unique in the list and hold letters,
  // digits and underscores alone.
  const char* name;
  // Both are signed: the reversing case has a negative speed and a negative throttle.
  float speedKmh, throttle;
  float rpm;
  // 0 when standing, -1 in reverse, otherwise the forward gear counted from 1.
  int gear;
};

class Gearbox : public ::testing::TestWithParam<GearCase> {};

// First gear tops out at 140 * 0.29907 = 41.9 km/h, so 20 km/h turns the engine at 6000 * 20 /
// 41.9 = 2866 rpm. 45 km/h is past that, and second gear, good for 70.4 km/h, gives 3834 rpm.
TEST_P(Gearbox, EngineSpeedAndGearForARoadSpeed) {
  const GearCase& c = GetParam();
  // 140 km/h forwards, 30 backwards, idle 900, redline 6000, five gears: gear g tops out at 140 (g / 5)^0.75 km/h.
  const auto state = VehicleSound::EngineFor(c.speedKmh, c.throttle, 140, 30, 900, 6000, 5);
  EXPECT_NEAR(state.rpm, c.rpm, 1.0f);
  EXPECT_EQ(state.gear, c.gear);
}

// At 4 km/h the first gear's ratio alone would give 573 rpm, below the idle speed of 900; the
// expected 990 shows that the engine is held above idle while creeping. Reverse has a range of its
// own, from 900 up to 4200 rpm at 30 km/h, so 15 km/h gives 2550.
INSTANTIATE_TEST_SUITE_P(
    VehicleSound, Gearbox,
    ::testing::Values(GearCase{"StandingIdles", 0, 0, 900, 0}, GearCase{"StandingRevsWithTheThrottle", 1, 1, 2700, 0},
                      GearCase{"CreepingInFirstStaysAboveIdle", 4, 1, 990, 1},
                      GearCase{"FirstGear", 20, 1, 6000 * 20 / (140 * 0.29907f), 1},
                      GearCase{"SecondGearAfterTheShift", 45, 1, 6000 * 45 / (140 * 0.50297f), 2},
                      GearCase{"TopSpeedInTopGear", 140, 1, 6000, 5},
                      GearCase{"ReversingHalfItsTopSpeed", -15, -1, 900 + (4200 - 900) * 0.5f, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Gearbox, WithinAGearTheEngineSpeedRisesWithTheRoadSpeed) {
  float last = 0;
  int gear = 0;
  // Steps of 0.5 are exact in a float, so the last pass is at 140 km/h itself, the top speed.
  for (float kmh = 3.5f; kmh <= 140; kmh += 0.5f) {
    const auto state = VehicleSound::EngineFor(kmh, 1, 140, 30, 900, 6000, 5);
    // Speeds are compared within one gear because an upshift drops them: at 41.9 km/h first gear
    // is at 6000 rpm and second at about 3570.
    if (state.gear == gear) {
      EXPECT_GE(state.rpm, last) << kmh << " km/h";
    }
    EXPECT_GE(state.gear, gear) << kmh << " km/h";
    EXPECT_LE(state.rpm, 6000);
    gear = state.gear;
    last = state.rpm;
  }
  EXPECT_EQ(gear, 5);
}

// ---- the layers' cross-fade ----

std::vector<VehicleSound::Layer> Layers(std::initializer_list<std::pair<float, Kind>> list) {
  // The layers get no audio source: the weights are worked out from engine speeds and kinds, so no
  // car or sound is needed here.
  std::vector<VehicleSound::Layer> out;
  for (const auto& [rpm, kind] : list) out.push_back({{}, rpm, kind});
  return out;
}

struct WeightCase {
  const char* name;
  // Load runs from 0, where the off-load layers sound, to 1, where the on-load layers do.
  float rpm, load;
  std::vector<float> weights;  // idle, on 2400, on 4800, off 2400, off 4800
};

class LayerWeights : public ::testing::TestWithParam<WeightCase> {};

// Equal power means that the squares of the weights add up to 1, not the weights themselves. Two
// layers at half power each have 0.707, and 0.5 + 0.5 = 1; plain halves would give 0.25 + 0.25 and
// a dip in loudness.
TEST_P(LayerWeights, EqualPowerBetweenNeighboursByLoadAndNearIdle) {
  const WeightCase& c = GetParam();
  const auto layers = Layers(
      {{900, Kind::Idle}, {2400, Kind::OnLoad}, {4800, Kind::OnLoad}, {2400, Kind::OffLoad}, {4800, Kind::OffLoad}});
  const std::vector<float> w = VehicleSound::LayerWeights(layers, c.rpm, c.load, 900);
  // Fatal, because the loop below indexes both lists with the same counter.
  ASSERT_EQ(w.size(), c.weights.size());
  float power = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    EXPECT_NEAR(w[i], c.weights[i], 1e-3) << "layer " << i;
    power += w[i] * w[i];
  }
  EXPECT_NEAR(power, 1.0f, 1e-4) << "the engine's loudness does not dip between layers";
}

const float kHalf = std::sqrt(0.5f);
// 3600 rpm is midway between the layers at 2400 and 4800, so both get half the power. Half load at
// 2400 rpm splits the power between the on-load and off-load layers of that speed. Above 4800
// there is no further neighbour, and the top layer keeps full weight.
INSTANTIATE_TEST_SUITE_P(VehicleSound, LayerWeights,
                         ::testing::Values(WeightCase{"AtIdle", 900, 0, {1, 0, 0, 0, 0}},
                                           WeightCase{"HalfWayOutOfIdleOnLoad", 1350, 1, {kHalf, kHalf, 0, 0, 0}},
                                           WeightCase{"OnTheLowLayerOnLoad", 2400, 1, {0, 1, 0, 0, 0}},
                                           WeightCase{"BetweenTheLayersOnLoad", 3600, 1, {0, kHalf, kHalf, 0, 0}},
                                           WeightCase{"BetweenTheLayersOffLoad", 3600, 0, {0, 0, 0, kHalf, kHalf}},
                                           WeightCase{"HalfLoad", 2400, 0.5f, {0, kHalf, 0, kHalf, 0}},
                                           WeightCase{"AboveTheTopLayer", 6000, 1, {0, 0, 1, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At load 0 the whole share belongs to the off-load layers. With none in the list it must go to
// the on-load ones, or the car would fall silent whenever it lifts off the throttle.
TEST(LayerWeightsOfATrafficCar, WithOnlyOnLoadLayersTheyCarryTheOffLoadShareToo) {
  const auto layers = Layers({{2400, Kind::OnLoad}, {4800, Kind::OnLoad}});
  const std::vector<float> w = VehicleSound::LayerWeights(layers, 2400, 0, 900);
  EXPECT_NEAR(w[0], 1, 1e-4);
  EXPECT_NEAR(w[1], 0, 1e-4);
}

// ---- a car in the world ----

std::shared_ptr<const AudioClip> Tone(const std::string& name, double seconds = 2) {
  return std::make_shared<AudioClip>(name, 1, 22050,
                                     std::vector<float>(static_cast<std::size_t>(seconds * 22050), 0.2f));
}

// Gives a car a full set of sounds and reads back what they did, partly from the sources' volume
// and pitch and partly from the audio records in the trace, which are told apart by clip name.
class CarSound : public DrivingTest {
 protected:
  // Every sound of the full set, each its own source on the car.
  VehicleSound& Sounds(engine::SceneObject& car) {
    auto& sound = car.AddComponent<VehicleSound>();
    const std::pair<float, Kind> layers[] = {
        {900, Kind::Idle}, {2400, Kind::OnLoad}, {4800, Kind::OnLoad}, {2400, Kind::OffLoad}, {4800, Kind::OffLoad}};
    for (const auto& [rpm, kind] : layers) {
      auto& source = car.AddComponent<AudioSource>();
      source.SetClip(Tone("layer_" + std::to_string(static_cast<int>(rpm))));
      // The order matters to the tests, which address the layers by index: 0 is idle, 1 and 2 are
      // on load, 3 and 4 off load. The layer points at a source that is a component of the car.
      sound.EngineLayers.push_back({&source, rpm, kind});
    }
    const auto add = [&](const char* clip) {
      auto& source = car.AddComponent<AudioSource>();
      if (clip) source.SetClip(Tone(clip));
      return &source;
    };
    sound.TyreSqueal = add("squeal");
    sound.Horn = add("horn");
    sound.Siren = add("siren");
    // Has no clip of its own, since a hit plays either the light or the heavy thump set below.
    sound.Impacts = add(nullptr);
    sound.LightImpact = Tone("thump_light", 0.3);
    sound.HeavyImpact = Tone("thump_heavy", 0.5);
    return sound;
  }
  // Counts over the whole trace and does not tell cars or sources apart: two sources with clips of
  // the same name are added together.
  int AudioRecords(const std::string& clip, const std::string& action) const {
    int n = 0;
    for (const auto& [kind, fields] : trace.records)
      if (kind == "audio" && fields["clip"] == clip && fields["action"] == action) ++n;
    return n;
  }
};

TEST_F(CarSound, TheEngineRevsUpOnTheThrottleAndFallsBackToIdleWhenBraked) {
  Ground();
  engine::VehicleBody& car = Car("Car", {0, 0.6f, 0});
  VehicleSound& sound = Sounds(car.Object());
  Run(50);
  EXPECT_NEAR(sound.EngineRpm(), 900, 30);
  EXPECT_EQ(sound.Gear(), 0);
  // The idle layer plays at its own pitch, the on-load ones are silent.
  EXPECT_NEAR(sound.EngineLayers[0].source->Pitch(), sound.EngineRpm() / 900, 1e-4);
  EXPECT_FLOAT_EQ(sound.EngineLayers[1].source->Volume(), 0);

  car.SetInputs(1, 0, 0);
  Run(150);  // three seconds of full throttle
  EXPECT_GT(sound.SpeedKmh(), 20);
  EXPECT_GE(sound.Gear(), 1);
  EXPECT_GT(sound.EngineRpm(), 2500);
  EXPECT_GT(sound.EngineLoad(), 0.9f);
  // For example, at 3000 rpm the idle layer plays at 3000 / 900 = 3.33 and the 2400 layer at 1.25.
  // The idle layer reaches the cap of 4 at 3600 rpm.
  for (const VehicleSound::Layer& layer : sound.EngineLayers)
    EXPECT_NEAR(layer.source->Pitch(), std::min(sound.EngineRpm() / layer.rpm, 4.0f), 1e-3);
  EXPECT_GT(sound.EngineLayers[1].source->Volume() + sound.EngineLayers[2].source->Volume(), 0.5f);
  EXPECT_LT(sound.EngineLayers[3].source->Volume() + sound.EngineLayers[4].source->Volume(), 0.1f);

  car.SetInputs(0, 1, 0);
  Run(250);
  EXPECT_LT(std::fabs(sound.SpeedKmh()), 1);
  EXPECT_NEAR(sound.EngineRpm(), 900, 30);
  EXPECT_LT(sound.EngineLoad(), 0.1f);
  // The loops started once and play on: no start per frame.
  EXPECT_EQ(AudioRecords("layer_2400", "play"), 2);
}

TEST_F(CarSound, ACrashIntoAWallThumpsOnceHeavilyAndRestingOnItsWheelsDoesNot) {
  Ground();
  Wall("Wall", {0, 1.5f, 20}, {10, 3, 1});
  engine::VehicleBody& car = Car("Car", {0, 0.6f, 0});
  Sounds(car.Object());
  // Light and heavy are counted together, so a second, softer bump after the crash would show up
  // as well.
  const auto thumps = [&] { return AudioRecords("thump_light", "once") + AudioRecords("thump_heavy", "once"); };
  Run(50);
  EXPECT_EQ(thumps(), 0);
  car.SetInputs(1, 0, 0);
  ASSERT_GT(RunUntil(6, [&] { return thumps() > 0; }), 0) << "it never reached the wall";
  // Braking takes the drive off the car, so that it does not keep pushing into the wall while
  // further thumps are watched for.
  car.SetInputs(0, 1, 0);
  Run(100);
  EXPECT_EQ(thumps(), 1);
  // Some 30 km/h of a 1.4 t car into a wall is a heavy one, played loud.
  EXPECT_EQ(AudioRecords("thump_heavy", "once"), 1);
}

TEST_F(CarSound, TheHornFollowsThePlayersInputOnlyOnThePlayersCarAndTheSirenItsSwitch) {
  Ground();
  engine::VehicleBody& taxi = Car("Taxi", {0, 0.6f, 0});
  engine::VehicleBody& police = Car("Police", {10, 0.6f, 0});
  VehicleSound& taxiSound = Sounds(taxi.Object());
  taxiSound.HornFromPlayerInput = true;
  VehicleSound& policeSound = Sounds(police.Object());
  bool held = false;
  // The step reads held by reference at every frame, so the test presses and releases the horn by
  // changing the variable.
  rt.SetInputStep([&] { rt.Input().horn = held; });
  Run(5);
  EXPECT_FALSE(taxiSound.Horn->IsPlaying());
  held = true;
  Run(5);
  EXPECT_TRUE(taxiSound.Horn->IsClipPlaying());
  EXPECT_TRUE(taxiSound.Horn->Loop());
  EXPECT_FALSE(policeSound.Horn->IsPlaying());  // not the player's car
  held = false;
  Run(2);
  EXPECT_FALSE(taxiSound.Horn->IsPlaying());
  // The horn was held over five frames, yet there is one start and one stop: the source is
  // switched when the input changes, not at every frame.
  EXPECT_EQ(AudioRecords("horn", "play"), 1);
  EXPECT_EQ(AudioRecords("horn", "stop"), 1);

  policeSound.SetSiren(true);
  Run(2);
  EXPECT_TRUE(policeSound.Siren->IsClipPlaying());
  EXPECT_FALSE(taxiSound.Siren->IsPlaying());
  policeSound.SetSiren(false);
  Run(2);
  EXPECT_FALSE(policeSound.Siren->IsPlaying());
}

TEST_F(CarSound, ACarMovedAlongAPathIsHeardAtTheSpeedOfItsMotion) {
  // A plain object without a VehicleBody, so there are no wheels, inputs or physics speed to read;
  // the sound has the change of position alone to go by.
  engine::SceneObject& car = Object("Traffic", {0, 0, 0});
  VehicleSound& sound = Sounds(car);
  Run(2);
  // 10 m/s forwards (36 km/h): one step is 0.02 s.
  for (int i = 0; i < 50; ++i) {
    car.SetWorldPosition(car.WorldPosition() + engine::Vec3{0, 0, 0.2f});
    Run(1);
  }
  EXPECT_NEAR(sound.SpeedKmh(), 36, 0.5f);
  EXPECT_GE(sound.Gear(), 1);
  // With no throttle to read, the load settles at CruiseLoad instead.
  EXPECT_NEAR(sound.EngineLoad(), sound.CruiseLoad, 0.05f);
  EXPECT_GT(sound.EngineRpm(), 1500);
}

}  // namespace
}  // namespace enginetest
