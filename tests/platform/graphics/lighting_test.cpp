/*
 * Checks the values that light a scene: colours blended along a gradient, fog amounts by distance,
 * the environment settings of a runtime, and the sun's direction and intensity. The gradient and
 * fog tests work on plain values and need no engine. The light tests use the fixture's runtime,
 * where a directional light takes its direction from its object's rotation and is found through
 * the graphics registry while it is enabled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/lifecycle_probe.h"

namespace {

using engine::Color;
using engine::Quat;
using engine::Vec3;
using engine::graphics::ColorGradient;
using engine::graphics::DirectionalLight;
using engine::graphics::Environment;
using engine::graphics::FogMode;
using engine::graphics::GraphicsRegistry;

// Stands for a failed calculation upstream. NaN fails every ordered comparison, so a plain clamp
// or key search may let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectColorNear(const Color& actual, const Color& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f);
  EXPECT_NEAR(actual.g, expected.g, 1e-5f);
  EXPECT_NEAR(actual.b, expected.b, 1e-5f);
  EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

// A day's ambient light: dark blue at midnight, white at noon, orange at dusk; keys given out of order.
const ColorGradient kDay{{0.5f, {1, 1, 1, 1}}, {0, {0, 0, 0.2f, 1}}, {0.75f, {1, 0.5f, 0, 1}}};

struct Sample {
  const char* name;
  float t;
  Color expected;
};
// Makes a failing case print its name instead of raw bytes.
void PrintTo(const Sample& s, std::ostream* os) { *os << s.name; }

const Sample kSamples[] = {
    {"AtTheFirstKey", 0, {0, 0, 0.2f, 1}},     {"BetweenTheFirstTwo", 0.25f, {0.5f, 0.5f, 0.6f, 1}},
    {"AtAMiddleKey", 0.5f, {1, 1, 1, 1}},      {"BetweenTheLastTwo", 0.625f, {1, 0.75f, 0.5f, 1}},
    {"AtTheLastKey", 0.75f, {1, 0.5f, 0, 1}},  {"AfterTheLastKeyHeld", 0.9f, {1, 0.5f, 0, 1}},
    {"PastOneClamped", 3, {1, 0.5f, 0, 1}},    {"BelowZeroClamped", -1, {0, 0, 0.2f, 1}},
    {"NaNReadsAsZero", kNaN, {0, 0, 0.2f, 1}},
};

class GradientSampleTest : public ::testing::TestWithParam<Sample> {};

TEST_P(GradientSampleTest, BlendsBetweenSortedKeys) {
  ExpectColorNear(kDay.Evaluate(GetParam().t), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, GradientSampleTest, ::testing::ValuesIn(kSamples),
                         [](const auto& info) { return std::string(info.param.name); });

// Evaluation looks for the two keys around t, which works only on sorted keys, so both the
// constructor and AddKey have to keep the order.
TEST(GradientTest, KeysAreSortedWhateverTheOrderTheyCameIn) {
  ASSERT_EQ(kDay.Keys().size(), 3u);
  EXPECT_EQ(kDay.Keys()[0].t, 0.0f);
  EXPECT_EQ(kDay.Keys()[1].t, 0.5f);
  EXPECT_EQ(kDay.Keys()[2].t, 0.75f);
  ColorGradient g;
  g.AddKey(1.5f, {1, 0, 0, 1});  // clamped to 1
  g.AddKey(0.2f, {0, 1, 0, 1});
  EXPECT_EQ(g.Keys().back().t, 1.0f);
  // 0.6 is halfway between the keys at 0.2 and 1, so green and red mix equally. Had 1.5 been kept,
  // the mix would be about 0.31 red.
  ExpectColorNear(g.Evaluate(0.6f), {0.5f, 0.5f, 0, 1});
}

TEST(GradientTest, EdgeShapes) {
  // With no keys there is nothing to blend, and the answer is white.
  EXPECT_EQ(ColorGradient().Evaluate(0.3f), Color::White());
  const ColorGradient one{{0.4f, {0.1f, 0.2f, 0.3f, 1}}};
  EXPECT_EQ(one.Evaluate(0), one.Evaluate(1));
  // Two keys at one t make a step: below it blends towards the first, from it on the second holds.
  const ColorGradient step{{0, {0, 0, 0, 1}}, {0.5f, {1, 0, 0, 1}}, {0.5f, {0, 0, 1, 1}}, {1, {0, 0, 1, 1}}};
  ExpectColorNear(step.Evaluate(0.25f), {0.5f, 0, 0, 1});
  ExpectColorNear(step.Evaluate(0.5f), {0, 0, 1, 1});
  // Fixed mode steps to the next key instead of blending.
  ColorGradient fixed = kDay;
  // Set on a copy, since kDay is shared by the other tests.
  fixed.SetMode(ColorGradient::Mode::Fixed);
  // Each key's colour covers the stretch that ends at it, the key itself included: 0.25 and 0.5
  // both give noon's white, and 0.51 already gives dusk's orange.
  ExpectColorNear(fixed.Evaluate(0.25f), {1, 1, 1, 1});
  ExpectColorNear(fixed.Evaluate(0.5f), {1, 1, 1, 1});
  ExpectColorNear(fixed.Evaluate(0.51f), {1, 0.5f, 0, 1});
}

TEST(FogTest, AmountGrowsWithDistanceByMode) {
  engine::graphics::FogSettings fog;
  EXPECT_EQ(fog.Amount(1000), 0.0f);  // off by default
  fog.enabled = true;
  fog.mode = FogMode::Linear;
  fog.start = 100;
  fog.end = 300;
  EXPECT_EQ(fog.Amount(50), 0.0f);
  // (200 - 100) / (300 - 100) = 0.5.
  EXPECT_FLOAT_EQ(fog.Amount(200), 0.5f);
  EXPECT_EQ(fog.Amount(400), 1.0f);
  // Here the linear formula would divide by zero, so the fog becomes a step at the start distance.
  fog.end = 100;  // no range: full from the start on
  EXPECT_EQ(fog.Amount(99), 0.0f);
  EXPECT_EQ(fog.Amount(100), 1.0f);
  fog.mode = FogMode::Exponential;
  fog.density = 0.01f;
  // Density times distance is 0.01 * 100 = 1, giving about 0.632.
  EXPECT_NEAR(fog.Amount(100), 1 - std::exp(-1.0f), 1e-6f);
  fog.mode = FogMode::ExponentialSquared;
  // The product is squared here: (0.01 * 200)^2 = 4, giving about 0.982.
  EXPECT_NEAR(fog.Amount(200), 1 - std::exp(-4.0f), 1e-6f);
  // NaN equals nothing, not even itself, so this passes only if the bad distance really became 0.
  EXPECT_EQ(fog.Amount(kNaN), 0.0f);
}

class LightTest : public enginetest::EngineTest {};

TEST_F(LightTest, EnvironmentIsPerRuntime) {
  Environment::Of(rt).ambientColor = {0.5f, 0.4f, 0.3f, 1};
  Environment::Of(rt).fog.enabled = true;
  engine::Runtime other;
  // Compared with a fresh Environment, so the test still holds if the default colour changes.
  EXPECT_EQ(Environment::Of(other).ambientColor, (Environment{}.ambientColor));
  EXPECT_FALSE(Environment::Of(other).fog.enabled);
  // Looking it up again must find the same settings, unchanged by the other runtime's.
  EXPECT_EQ(Environment::Of(rt).ambientColor, (Color{0.5f, 0.4f, 0.3f, 1}));
}

TEST_F(LightTest, ASunsDirectionFollowsItsRotation) {
  engine::SceneObject& sun = rt.CreateObject("Sun");
  auto& light = sun.AddComponent<DirectionalLight>(Color{1, 0.9f, 0.8f, 1}, 1.5f);
  // The day-night cycle's angles: x = 0 at 6:00 (level), 90 at noon (straight down).
  for (auto [euler, expected] : {std::pair{Vec3{0, 0, 0}, Vec3{0, 0, 1}}, std::pair{Vec3{90, 170, 0}, Vec3{0, -1, 0}},
                                 std::pair{Vec3{0, 90, 0}, Vec3{1, 0, 0}}}) {
    // The light points along its object's +z. At a pitch of 90 that is straight down, so the yaw
    // of 170 in the second pair must make no difference.
    sun.SetLocalRotation(Quat::FromEuler(euler));
    const Vec3 d = light.Direction();
    EXPECT_NEAR(d.x, expected.x, 1e-5f);
    EXPECT_NEAR(d.y, expected.y, 1e-5f);
    EXPECT_NEAR(d.z, expected.z, 1e-5f);
  }
  light.SetIntensity(-2);
  // A negative intensity would take light away, so it is held at 0.
  EXPECT_EQ(light.Intensity(), 0.0f);
  EXPECT_EQ(GraphicsRegistry::Of(rt).Lights().Items(), (std::vector<DirectionalLight*>{&light}));
  light.SetEnabled(false);
  // Disabling is enough to leave the registry; the component itself still exists.
  EXPECT_EQ(GraphicsRegistry::Of(rt).Lights().Size(), 0u);
}

}  // namespace
