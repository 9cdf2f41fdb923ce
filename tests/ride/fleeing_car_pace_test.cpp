/*
 * Tests how a car that leads the taxi sets its driver's cruise speed from the distance between
 * them. The first test checks the pace rule alone; the others run the component with a real AI
 * driver and move the objects by hand, giving it three frames to react. Near the drop-off the
 * driver's target also changes, from the destination to the taxi it flees.
 */
#include "ride/fleeing_car_pace.h"

#include <gtest/gtest.h>

#include "platform/driving/ai_driver.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

struct PaceCase {
  float metres;
  float topKmh;
  float kmh;
};

TEST(FleeingCarPaceRule, TopPaceCloseToTheTaxiACrawlFarOffAndLinearBetween) {
  // At 32.5 m the car is halfway between the two distances, so the pace is halfway between 60 and
  // 8, which is 34. The last row shows that a top pace under the crawl wins: 5 stays 5.
  FleeingCarPace rule;  // 20 m and 45 m, a crawl of 8 km/h
  for (const PaceCase& c : {PaceCase{0, 60, 60}, PaceCase{20, 60, 60}, PaceCase{32.5f, 60, 34}, PaceCase{45, 60, 8},
                            PaceCase{500, 60, 8}, PaceCase{30, 5, 5}})
    EXPECT_FLOAT_EQ(rule.PaceFor(c.metres, c.topKmh), c.kmh) << c.metres << " m, top " << c.topKmh;
}

class LeadingCar : public RuntimeTest {
 protected:
  void SetUp() override {
    taxi_ = &rt_.CreateObject("Taxi");
    dropoff_ = &rt_.CreateObject("DropPoint");
    dropoff_->SetLocalPosition({0, 0, 300});
    // Created inactive and switched on last, so the pace component comes into play with the
    // driver's cruise speed, target and taxi already set.
    car_ = &rt_.CreateObject("OtherCar", nullptr, false);
    car_->SetLocalPosition({0, 0, 30});
    driver_ = &car_->AddComponent<engine::AIDriver>();
    engine::AIDriver::Settings settings = driver_->GetSettings();
    settings.cruiseKmh = 50;
    driver_->SetSettings(settings);
    driver_->SetChase(true);
    driver_->SetTarget(dropoff_);
    pace_ = &car_->AddComponent<FleeingCarPace>();
    pace_->taxi = taxi_;
    car_->SetActive(true);
  }

  engine::SceneObject* taxi_ = nullptr;
  engine::SceneObject* dropoff_ = nullptr;
  engine::SceneObject* car_ = nullptr;
  engine::AIDriver* driver_ = nullptr;
  FleeingCarPace* pace_ = nullptr;
};

TEST_F(LeadingCar, LeadsToItsDestinationAtThePaceOfItsDistanceThenFleesFromTheTaxiNearIt) {
  Frames(3);
  EXPECT_EQ(pace_->TopKmh(), 50) << "the top pace is the driver's cruise speed as the car came into play";
  // 30 m is 0.4 of the way from 20 to 45, so the pace is 50 - 0.4 * 42 = 33.2.
  EXPECT_FLOAT_EQ(driver_->GetSettings().cruiseKmh, pace_->PaceFor(30, 50));
  EXPECT_EQ(driver_->Target(), dropoff_);
  EXPECT_TRUE(driver_->Chase());

  car_->SetLocalPosition({0, 0, 270});  // 30 m short of the drop-off, 270 m from the taxi
  Frames(3);
  EXPECT_EQ(driver_->Target(), taxi_) << "near the drop-off it hands over to a flight from the taxi";
  EXPECT_FALSE(driver_->Chase());
  EXPECT_FLOAT_EQ(driver_->GetSettings().cruiseKmh, 8) << "far from the taxi: a crawl";

  // Ten metres behind the car, inside the 20 m where the top pace holds.
  taxi_->SetLocalPosition({0, 0, 260});
  Frames(3);
  EXPECT_FLOAT_EQ(driver_->GetSettings().cruiseKmh, 50) << "the taxi close behind: away at the top pace";
}

TEST_F(LeadingCar, WithoutATaxiItLeavesItsDriverAlone) {
  // Destroyed before the first frame, so the component meets an empty taxi reference from the
  // start.
  rt_.Destroy(*taxi_);
  Frames(3);
  EXPECT_EQ(driver_->GetSettings().cruiseKmh, 50);
  EXPECT_EQ(driver_->Target(), dropoff_);
}

}  // namespace
}  // namespace taxi::ridetest
