/*
 * Checks the day-night cycle: its clock, the star and cloud effects, the lit windows and lights,
 * and the colours of sun, sky and fog. Some tests set the hour and run a frame to see the effects
 * switch; others call UpdateLighting with a fraction of the day, which checks the colours without
 * running the clock. The last test covers two small components that switch a camera off and on.
 */
#include "presentation/day_night_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/camera.h"
#include "platform/graphics/environment.h"
#include "presentation/camera_off.h"
#include "presentation/camera_on.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

using taxi::DayNightManager;

// A day-night cycle of its own, with a sun, the two effects and a building material.
class DayNight : public ::testing::Test {
 protected:
  DayNight() {
    engine::SceneObject& sunObject = rt_.CreateObject("Sun");
    sun_ = &sunObject.AddComponent<engine::graphics::DirectionalLight>();
    // Created inactive so that the links and gradients below are in place before SetActive(true)
    // brings the manager to life.
    engine::SceneObject& object = rt_.CreateObject("DayNight", nullptr, false);
    days_ = &object.AddComponent<DayNightManager>();
    days_->Sun = sun_;
    days_->StarsFx = &rt_.CreateObject("Stars", &object);
    days_->CloudsFx = &rt_.CreateObject("Clouds", &object);
    days_->CityBuildings = buildings_;
    using Key = engine::graphics::ColorGradient::Key;
    // Plain ramps let the wanted colours be read off the fraction of the day: at 0.25 the ambient
    // light is 0.25 grey and the sun is 0.75 red and 0.25 blue.
    days_->AmbientColor = {Key{0, engine::Color::Black()}, Key{1, engine::Color::White()}};
    days_->DirectionalColor = {Key{0, {1, 0, 0, 1}}, Key{1, {0, 0, 1, 1}}};
    object.SetActive(true);
  }
  bool Stars() { return days_->StarsFx->ActiveSelf(); }
  bool Clouds() { return days_->CloudsFx->ActiveSelf(); }
  bool Lit() { return buildings_->IsKeywordEnabled("_EMISSION"); }

  engine::Runtime rt_;
  engine::graphics::DirectionalLight* sun_ = nullptr;
  DayNightManager* days_ = nullptr;
  // Made before the constructor's body runs, which hands it to the manager.
  engine::graphics::MaterialPtr buildings_ = std::make_shared<engine::graphics::Material>("Buildings");
};

// No frame has run yet, so neither effect has been chosen; the next test shows the clouds out once
// frames have passed.
TEST_F(DayNight, CreationStartsAtTenWithBothEffectsHidden) {
  EXPECT_FLOAT_EQ(days_->TimeOfDay, 10);
  EXPECT_FALSE(Stars());
  EXPECT_FALSE(Clouds());
}

TEST_F(DayNight, WithNoSpeedTheSceneStaysAtTenInDaylight) {
  days_->TimeSpeed = 0;
  for (int i = 0; i < 30; ++i) rt_.Frame(kFrame);
  EXPECT_FLOAT_EQ(days_->TimeOfDay, 10);
  EXPECT_FALSE(Stars());
  EXPECT_TRUE(Clouds());
  EXPECT_FALSE(Lit());
}

struct HourCase {
  float hour;
  bool day;
};

class DayNightHours : public DayNight, public ::testing::WithParamInterface<HourCase> {};

// Both ends count as day, hence the pairs 19.0 and 19.01, and 5.0 and 4.99. The speed is 0 so that
// the frame judges the given hour and does not step over the edge.
TEST_P(DayNightHours, DayRunsFromFiveToNineteenInclusive) {
  days_->TimeSpeed = 0;
  days_->TimeOfDay = GetParam().hour;
  rt_.Frame(kFrame);
  EXPECT_EQ(Clouds(), GetParam().day);
  EXPECT_EQ(Stars(), !GetParam().day);
  EXPECT_EQ(Lit(), !GetParam().day) << "lit windows at night";
}

INSTANTIATE_TEST_SUITE_P(Hours, DayNightHours,
                         ::testing::Values(HourCase{19.0f, true}, HourCase{19.01f, false}, HourCase{5.0f, true},
                                           HourCase{4.99f, false}, HourCase{0.0f, false}, HourCase{12.0f, true}),
                         [](const ::testing::TestParamInfo<HourCase>& info) {
                           // A test name cannot hold a decimal point. Times 100, 19.0 and 19.01
                           // stay apart as Hour1900 and Hour1901.
                           return "Hour" + std::to_string(static_cast<int>(info.param.hour * 100));
                         });

// TimeSpeed is in hours per second of game time, so two frames lead from 18.99 to 19.00 and 19.01.
// At midnight the remainder is kept: 23.995 + 0.01 = 24.005 becomes 0.005, not 0.
TEST_F(DayNight, TheClockCrossesNineteenOnGameTimeAndWrapsAtMidnight) {
  days_->TimeOfDay = 18.99f;
  days_->TimeSpeed = 0.6f;  // 0.01 h per frame of 1/60 s
  rt_.Frame(kFrame);
  EXPECT_TRUE(Clouds()) << "19:00 is still day";
  rt_.Frame(kFrame);
  EXPECT_TRUE(Stars()) << "just after 19:00 the stars are out";
  rt_.SetTimeScale(0);
  rt_.Frame(kFrame);
  EXPECT_NEAR(days_->TimeOfDay, 19.01f, 1e-4) << "frozen game time stops the day";
  rt_.SetTimeScale(1);
  days_->TimeOfDay = 23.995f;
  rt_.Frame(kFrame);
  EXPECT_NEAR(days_->TimeOfDay, 0.005f, 1e-4);
}

// The sun's pitch is the fraction * 360 - 90 degrees at a fixed yaw of 170: 0.25 gives 0, level
// with the ground, and 0.5 gives 90.
TEST_F(DayNight, LightingFollowsTheFractionOfTheDay) {
  days_->UpdateLighting(0.25f);  // 6:00: the sun on the horizon
  EXPECT_NEAR(engine::graphics::Environment::Of(rt_).ambientColor.g, 0.25f, 1e-5);
  EXPECT_NEAR(sun_->GetColor().r, 0.75f, 1e-5);
  EXPECT_NEAR(sun_->GetColor().b, 0.25f, 1e-5);
  EXPECT_NEAR(engine::Quat::Angle(sun_->Object().Local().localRotation, engine::Quat::FromEuler({0, 170, 0})), 0, 0.05);
  days_->UpdateLighting(0.5f);  // noon: straight down
  EXPECT_NEAR(sun_->Direction().y, -1, 1e-4);
  EXPECT_NEAR(engine::Quat::Angle(sun_->Object().Local().localRotation, engine::Quat::FromEuler({90, 170, 0})), 0,
              0.05);
}

TEST_F(DayNight, TheSkyAndTheFogFollowTheHourAndAreLeftAloneWithoutTheirGradients) {
  engine::graphics::Environment& environment = engine::graphics::Environment::Of(rt_);
  // A colour from outside the manager, which must still be there after UpdateLighting has run with
  // an empty FogTint.
  environment.fog.color = {0.3f, 0.3f, 0.3f, 1};
  days_->UpdateLighting(0.5f);
  EXPECT_EQ(environment.skyColor.a, 0) << "no sky gradient: each camera's clear colour stays the sky";
  EXPECT_NEAR(environment.fog.color.r, 0.3f, 1e-6) << "no tint: the chapter's fog stays";

  using Key = engine::graphics::ColorGradient::Key;
  // The first and last keys are equal, so the colour does not jump when the day wraps from 1 to 0.
  days_->SkyColor = {Key{0, {0, 0, 0.1f, 1}}, Key{0.5f, {0.4f, 0.6f, 0.9f, 1}}, Key{1, {0, 0, 0.1f, 1}}};
  days_->FogTint = {Key{0, {0.1f, 0.1f, 0.2f, 1}}, Key{0.5f, {1, 1, 1, 1}}, Key{1, {0.1f, 0.1f, 0.2f, 1}}};
  days_->DayFogColor = {0.8f, 0.7f, 0.6f, 1};
  days_->UpdateLighting(0.5f);
  EXPECT_NEAR(environment.skyColor.b, 0.9f, 1e-5);
  EXPECT_NEAR(environment.skyColor.a, 1, 1e-6);
  EXPECT_NEAR(environment.fog.color.r, 0.8f, 1e-5) << "noon: the chapter's own fog";
  // The fog is DayFogColor times the tint, channel by channel: 0.8 * 0.1 = 0.08 for red and 0.6 *
  // 0.2 = 0.12 for blue.
  days_->UpdateLighting(0.0f);
  EXPECT_NEAR(environment.skyColor.g, 0, 1e-5);
  EXPECT_NEAR(environment.fog.color.r, 0.08f, 1e-5) << "midnight: the fog dimmed with the day";
  EXPECT_NEAR(environment.fog.color.b, 0.12f, 1e-5);
}

TEST_F(DayNight, TheNightLightsShineFromNineteenToFive) {
  auto tail = std::make_shared<engine::graphics::Material>("Tail");
  days_->NightLights = {tail, nullptr};  // a light that is gone is passed over
  struct Hour {
    float hour;
    bool lit;
  };
  // The list ends on an unlit hour after two lit ones, so the lights must also go out again.
  // TimeSpeed is not set to 0 here; a clock that runs on during the frame only takes 5:00 further
  // into the day.
  for (const Hour h : {Hour{10, false}, Hour{19.5f, true}, Hour{2, true}, Hour{5, false}}) {
    days_->TimeOfDay = h.hour;
    rt_.Frame(kFrame);
    EXPECT_EQ(tail->IsKeywordEnabled("_EMISSION"), h.lit) << h.hour;
    EXPECT_EQ(Lit(), h.lit) << "the windows with them, at " << h.hour;
  }
}

TEST(CameraToggles, OffBeforeTheFirstFrameOnAtEveryActivation) {
  engine::Runtime rt;
  engine::SceneObject& cameraObject = rt.CreateObject("Camera");
  auto& camera = cameraObject.AddComponent<engine::graphics::Camera>();
  engine::SceneObject& off = rt.CreateObject("Off");
  // CameraOff acts in the first frame and not when it is added, so the camera is still on at the
  // next check.
  off.AddComponent<taxi::CameraOff>().Camera = &cameraObject;
  EXPECT_TRUE(camera.Enabled());
  rt.Frame(kFrame);
  EXPECT_FALSE(camera.Enabled());

  // Inactive until its Camera is set, because CameraOn acts at the moment of activation, without
  // waiting for a frame.
  engine::SceneObject& on = rt.CreateObject("On", nullptr, false);
  on.AddComponent<taxi::CameraOn>().Camera = &cameraObject;
  on.SetActive(true);
  EXPECT_TRUE(camera.Enabled());
  // Switched off by hand, so that only the second activation can account for the camera being on
  // again.
  camera.SetEnabled(false);
  on.SetActive(false);
  on.SetActive(true);
  EXPECT_TRUE(camera.Enabled()) << "each activation switches it on again";

  // The frame lets the removal go through before the next activation meets the lost link. The
  // camera reference taken above must not be used from here on.
  rt.Destroy(cameraObject);
  rt.Frame(kFrame);
  on.SetActive(false);
  on.SetActive(true);  // a camera that is gone is only logged
}

}  // namespace
}  // namespace taxitest
