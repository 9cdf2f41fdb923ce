// The ambience under a level: the place from the stored mode, birds by day and crickets by night.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_clip.h"
#include "platform/media/audio_source.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"
#include "presentation/ambience_beds.h"
#include "presentation/day_night_manager.h"

namespace taxi {
namespace {

using engine::media::AudioSource;

struct DaylightCase {
  float hour, daylight;
};

// Dawn runs from 4.5 to 5.5 and dusk from 18.5 to 19.5, so 5:00 is halfway and gives 0.5. Hours
// off the clock wrap round: 24 counts as 0 and -12 as 12.
TEST(AmbienceBeds, DaylightOverTheDayWithAnHourOfDawnAndDusk) {
  const DaylightCase cases[] = {{0, 0},     {4.4f, 0},  {4.5f, 0},  {5, 0.5f}, {5.5f, 1}, {12, 1},
                                {18.5f, 1}, {19, 0.5f}, {19.5f, 0}, {23, 0},   {24, 0},   {-12, 1}};
  for (const DaylightCase& c : cases) EXPECT_NEAR(AmbienceBeds::Daylight(c.hour), c.daylight, 1e-5) << c.hour;
}

// Mode 9 has no place of its own and must fall back to the city, which mode 2 shares with mode 0.
TEST(AmbienceBeds, ThePlaceOfEachMode) {
  EXPECT_EQ(AmbienceBeds::PlaceOf(0), AmbienceBeds::Place::City);
  EXPECT_EQ(AmbienceBeds::PlaceOf(1), AmbienceBeds::Place::ParkingLot);
  EXPECT_EQ(AmbienceBeds::PlaceOf(2), AmbienceBeds::Place::City);
  EXPECT_EQ(AmbienceBeds::PlaceOf(3), AmbienceBeds::Place::Offroad);
  EXPECT_EQ(AmbienceBeds::PlaceOf(9), AmbienceBeds::Place::City);
}

// Tests address the sources by index in the order of Build's fields array, so that array and the
// expected lists must change together. The pointers are null and the list is empty until Build has
// run.
class Beds : public testing::Test {
 protected:
  engine::Runtime rt;
  AmbienceBeds* beds = nullptr;
  DayNightManager* days = nullptr;
  std::vector<AudioSource*> sources;  // traffic, birds, crickets, wind, parking lot

  // The links are set after AddComponent, so the beds can first see them in the frames at the end.
  void Build(int mode, float hour) {
    rt.Settings().SetInt("CurrentMode", mode);
    days = &rt.CreateObject("Days").AddComponent<DayNightManager>();
    days->TimeOfDay = hour;
    auto& object = rt.CreateObject("Beds");
    beds = &object.AddComponent<AmbienceBeds>();
    beds->Days = days;
    engine::Ref<AudioSource>* fields[] = {&beds->Traffic, &beds->Birds, &beds->Crickets, &beds->Wind,
                                          &beds->ParkingLot};
    for (auto* field : fields) {
      auto& source = rt.CreateObject("Bed", &object).AddComponent<AudioSource>();
      // One second of a constant level, 22050 samples at 22050 a second. The two frames cover 0.2
      // s, so no clip stops by reaching its end.
      source.SetClip(std::make_shared<engine::media::AudioClip>("bed", 1, 22050, std::vector<float>(22050, 0.1f)));
      *field = &source;
      sources.push_back(&source);
    }
    rt.Frame(0.1);
    rt.Frame(0.1);
  }
  std::vector<bool> Playing() const {
    std::vector<bool> out;
    for (const AudioSource* s : sources) out.push_back(s->IsClipPlaying());
    return out;
  }
};

// The place decides which beds play and the hour how loud they are, so by day the crickets still
// run, at volume 0.
TEST_F(Beds, TheCityByDayHasTrafficAndBirdsAndKeepsTheCricketsSilent) {
  Build(0, 12);
  EXPECT_EQ(beds->Current(), AmbienceBeds::Place::City);
  EXPECT_EQ(Playing(), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_FLOAT_EQ(sources[1]->Volume(), beds->Volume);
  EXPECT_FLOAT_EQ(sources[2]->Volume(), 0);
  EXPECT_TRUE(sources[0]->Loop());
}

TEST_F(Beds, TheOffroadNightHasWindAndCrickets) {
  Build(3, 23);
  EXPECT_EQ(Playing(), (std::vector<bool>{false, true, true, true, false}));
  EXPECT_FLOAT_EQ(sources[1]->Volume(), 0);
  EXPECT_FLOAT_EQ(sources[2]->Volume(), beds->Volume);
}

// Equal power means that the squares of the two volumes add up to Volume squared. Halfway through
// dawn each is near 0.707 of Volume, and 0.5 + 0.5 = 1; a linear fade would give 0.5 each and a
// sum of only 0.5.
TEST_F(Beds, DawnCrossFadesBirdsAndCricketsAtEqualPower) {
  Build(0, 5);
  EXPECT_NEAR(sources[1]->Volume() * sources[1]->Volume() + sources[2]->Volume() * sources[2]->Volume(),
              beds->Volume * beds->Volume, 1e-5);
  EXPECT_GT(sources[1]->Volume(), 0);
  EXPECT_GT(sources[2]->Volume(), 0);
}

// Birds and crickets are stopped here, not merely silent as in the city.
TEST_F(Beds, TheParkingLotHasItsOwnBedAlone) {
  Build(1, 12);
  EXPECT_EQ(Playing(), (std::vector<bool>{false, false, false, false, true}));
}

}  // namespace
}  // namespace taxi
