#pragma once

#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "presentation/day_night_manager.h"

namespace taxi {

// The background under a level: the city (distant traffic, birds by day, crickets at night), the offroad tracks
// (wind, birds, crickets) or the parking lot, chosen by the stored "CurrentMode" when the level's scene starts (ride
// and free mode are in the city). Birds and crickets cross-fade with the day-night cycle's hour: birds from 5 to 19
// o'clock, crickets the rest, over an hour at each end. Every bed is a looping source set up in the scene.
class AmbienceBeds : public engine::ComponentOf<AmbienceBeds>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "AmbienceBeds";

  enum class Place { City, Offroad, ParkingLot };

  engine::Ref<engine::media::AudioSource> Traffic, Birds, Crickets, Wind, ParkingLot;
  engine::Ref<DayNightManager> Days;  // none: always day
  float Volume = 1;

  // The place of a game mode (0 ride, 1 parking, 2 free mode, 3 offroad; others count as the city).
  static Place PlaceOf(int mode);
  // How much of the day's sound an hour has: 1 by day, 0 at night, linear over the hour round dawn and dusk.
  static float Daylight(float hour);
  Place Current() const { return place_; }

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Traffic);
    v.Visit(Birds);
    v.Visit(Crickets);
    v.Visit(Wind);
    v.Visit(ParkingLot);
    v.Visit(Days);
  }

 protected:
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  Place place_ = Place::City;
};

}  // namespace taxi
