/*
 * Checks the driving readouts: how a distance is worded, and how the speed, distance and objective
 * displays follow the taxi and two callbacks. The scene test installs the callbacks destination
 * and objective, runs a few frames and reads the labels, the gauge and the minimap's pin. It then
 * empties both answers to see the chips disappear.
 */
#include "presentation/hud_readouts.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/physics/physics_body.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "presentation/hud_builder.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

TEST(HudReadoutsText, DistancesReadInMetresThenKilometres) {
  struct Case {
    float metres;
    const char* text;
  };
  // Metres are rounded to the nearest ten, so 4 gives 0 and 246 gives 250. The unit changes once
  // the rounded value reaches 1000: 994 rounds to 990 m, while 995 already reads 1.0 km. Negative
  // distances read as zero.
  for (const Case& c : {Case{0, "0 m"}, Case{4, "0 m"}, Case{246, "250 m"}, Case{994, "990 m"}, Case{995, "1.0 km"},
                        Case{12340, "12.3 km"}, Case{-5, "0 m"}})
    EXPECT_EQ(taxi::HudReadouts::DistanceText(c.metres), c.text) << c.metres;
}

class HudReadoutsScene : public HudScene {
 protected:
  // Valid only after Start() has filled parts_.
  taxi::HudReadouts& Readouts() { return *parts_.readouts; }
  std::string Text(const engine::Ref<engine::ui::Label>& label) { return label.Get() ? label->Text() : "(none)"; }
};

TEST_F(HudReadoutsScene, SpeedDistanceAndObjectiveFollowTheTaxiAndWhatTheSceneSays) {
  Start();
  ASSERT_NE(parts_.readouts, nullptr);
  parts_.driveCanvas->SetActive(true);
  engine::SceneObject& taxiObject = *rt_.FindByPath("Taxi_1");
  taxiObject.SetWorldPosition({0, 0, 0});
  engine::SceneObject& pickup = rt_.CreateObject("Pickup");
  pickup.SetWorldPosition({150, 30, 200});  // 250 m away on the ground; height does not count
  // Both callbacks capture these locals by reference, so changing target or line later changes the
  // answer without installing anything again. The locals must stay alive while frames run.
  const engine::SceneObject* target = &pickup;
  std::string line = "Pick up the passenger";
  Readouts().destination = [&] { return target; };
  Readouts().objective = [&] { return line; };
  taxiObject.GetComponent<engine::PhysicsBody>()->SetVelocity({0, 0, 20});  // 72 km/h
  // The taxi covers about a metre in this time, which leaves some 249 m to go; rounding to tens
  // still gives "250 m".
  Run(0.05);

  EXPECT_EQ(Text(Readouts().speedText), "72");
  EXPECT_NEAR(Readouts().speedGauge->FillAmount(), 72.0f / Readouts().maxSpeedKmh, 1e-3f);
  EXPECT_TRUE(Readouts().distanceChip->ActiveSelf());
  EXPECT_EQ(Text(Readouts().distanceText), "250 m");
  EXPECT_TRUE(Readouts().objectiveChip->ActiveSelf());
  EXPECT_EQ(Text(Readouts().objectiveText), "Pick up the passenger");
  ASSERT_TRUE(Readouts().destinationMarker);
  EXPECT_TRUE(Readouts().destinationMarker->ActiveSelf()) << "the minimap's pin";
  EXPECT_NEAR(Readouts().destinationMarker->WorldPosition().x, 150, 1e-3);
  EXPECT_NEAR(Readouts().destinationMarker->WorldPosition().z, 200, 1e-3);

  // Nowhere to go and nothing to say: both chips go; the gauge never passes full.
  target = nullptr;
  line.clear();
  // 100 m/s is 360 km/h, more than the gauge's maximum, so the fill has to stop at 1.
  taxiObject.GetComponent<engine::PhysicsBody>()->SetVelocity({0, 0, 100});
  Run(0.05);
  EXPECT_FALSE(Readouts().distanceChip->ActiveSelf());
  EXPECT_FALSE(Readouts().objectiveChip->ActiveSelf());
  EXPECT_FALSE(Readouts().destinationMarker->ActiveSelf());
  EXPECT_FLOAT_EQ(Readouts().speedGauge->FillAmount(), 1);
}

}  // namespace
}  // namespace taxitest
