/*
 * Seats and removes passenger figures on a taxi whose list is shorter than the HUD's list of five.
 * A test fills the taxi's list with Seat, then calls CustomerOn and CustomerOff in turn and looks
 * at the figures and at the HUD's drive canvas. An empty list and a figure destroyed between the
 * two calls must still let the canvas come back.
 */
#include "ride/customer_handler.h"

#include <gtest/gtest.h>

#include <set>

#include "presentation/gpui_controller.h"
#include "ride_test_support.h"

namespace taxi::ridetest {
namespace {

// A taxi's seats next to a HUD whose own list is longer, as happens when the two lists are set up apart.
class PassengerSeats : public RuntimeTest {
 protected:
  PassengerSeats() {
    engine::SceneObject& hudObject = rt_.CreateObject("GPUI");
    hud_ = &hudObject.AddComponent<GPUIController>();
    hud_->DriveCanvas = &rt_.CreateObject("DriveCanvas", &hudObject, false);
    for (int i = 0; i < 5; ++i) hud_->Customers.push_back(&rt_.CreateObject("HudFigure", &hudObject, false));
    taxi_ = &rt_.CreateObject("Taxi");
    seats_ = &taxi_->AddComponent<CustomerHandler>();
  }
  engine::SceneObject& Seat(const char* name) {
    engine::SceneObject& seat = rt_.CreateObject(name, taxi_, false);
    seats_->Customers.push_back(&seat);
    return seat;
  }

  GPUIController* hud_ = nullptr;
  engine::SceneObject* taxi_ = nullptr;
  CustomerHandler* seats_ = nullptr;
};

TEST_F(PassengerSeats, TheFigureIsDrawnFromTheTaxisOwnList) {
  engine::SceneObject& only = Seat("Only");
  std::set<int> drawn;
  // The draw is random, so one round proves little. A draw over the HUD's five entries would
  // hardly give 0 forty times in a row.
  for (int round = 0; round < 40; ++round) {
    seats_->CustomerOn();
    drawn.insert(seats_->i);
    EXPECT_TRUE(only.ActiveSelf());
    seats_->CustomerOff();
    EXPECT_FALSE(only.ActiveSelf());
  }
  EXPECT_EQ(drawn, std::set<int>{0}) << "never an index the taxi does not have";
}

TEST_F(PassengerSeats, EveryFigureOfTheTaxiCanBeDrawn) {
  Seat("A");
  Seat("B");
  Seat("C");
  std::set<int> drawn;
  // With three equally likely figures, the chance that 60 rounds miss one is about 3 * (2/3)^60,
  // below one in a billion.
  for (int round = 0; round < 60; ++round) {
    seats_->CustomerOn();
    drawn.insert(seats_->i);
    seats_->CustomerOff();
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 2}));
}

TEST_F(PassengerSeats, AnEmptyTaxiShowsNobodyAndDropOffStillBringsTheControlsBack) {
  seats_->CustomerOn();
  for (const engine::ObjectRef& figure : hud_->Customers) EXPECT_FALSE(figure->ActiveSelf());
  seats_->CustomerOff();
  EXPECT_TRUE(hud_->DriveCanvas->ActiveSelf());
}

TEST_F(PassengerSeats, ASeatDestroyedSinceThePickupIsSkipped) {
  engine::SceneObject& seat = Seat("Gone");
  seats_->CustomerOn();
  rt_.Destroy(seat);
  // The frame lets the destruction finish, so CustomerOff meets a list entry whose object is gone.
  Frames(1);
  seats_->CustomerOff();
  EXPECT_TRUE(hud_->DriveCanvas->ActiveSelf());
}

}  // namespace
}  // namespace taxi::ridetest
