// The one driving intent: per axis the latest source to become active wins, and a let-go axis goes back.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/driving/driving_intent.h"

namespace enginetest {
namespace {

using engine::DrivingIntent;
using engine::DrivingSource;
using Axis = engine::DrivingIntent::Axis;

// One call to Set. A case replays its writes in list order, and that order decides which source
// counts as the latest.
struct Write {
  DrivingSource source;
  Axis axis;
  float value;
};
struct IntentCase {
  const char* name;
  std::vector<Write> writes;
  Axis axis;
  float value;  // the axis's value after the writes
};

TEST(DrivingIntents, TheLatestActiveSourceWinsEachAxisAndALetGoAxisGoesBack) {
  constexpr auto Keys = DrivingSource::Keys, Touch = DrivingSource::Touch, Pad = DrivingSource::Gamepad,
                 Auto = DrivingSource::Autopilot;
  // Throttle bottoms out at -1 but brake at 0, so a throttle of -7 ends at -1 and a brake of -1
  // ends at 0.
  const IntentCase cases[] = {
      {"NothingIsZero", {}, Axis::Throttle, 0},
      {"OneSource", {{Keys, Axis::Throttle, 1}}, Axis::Throttle, 1},
      {"LaterWins", {{Auto, Axis::Throttle, 0.4f}, {Keys, Axis::Throttle, 1}}, Axis::Throttle, 1},
      {"LetGoGivesBack",
       {{Auto, Axis::Throttle, 0.4f}, {Keys, Axis::Throttle, 1}, {Keys, Axis::Throttle, 0}},
       Axis::Throttle,
       0.4f},
      // A source that changes its active value keeps its place: the autopilot steering on does not retake the axis.
      {"ChangingKeepsItsPlace",
       {{Auto, Axis::Steering, 0.2f}, {Pad, Axis::Steering, -1}, {Auto, Axis::Steering, 0.6f}},
       Axis::Steering,
       -1},
      // Once let go, becoming active again makes it the latest.
      {"ActiveAgainIsLatest",
       {{Touch, Axis::Brake, 1}, {Keys, Axis::Brake, 0.5f}, {Touch, Axis::Brake, 0}, {Touch, Axis::Brake, 0.25f}},
       Axis::Brake,
       0.25f},
      {"AxesApart", {{Keys, Axis::Steering, 1}, {Auto, Axis::Throttle, 0.7f}}, Axis::Throttle, 0.7f},
      {"AllLetGo",
       {{Keys, Axis::Throttle, 1}, {Auto, Axis::Throttle, 1}, {Keys, Axis::Throttle, 0}, {Auto, Axis::Throttle, 0}},
       Axis::Throttle,
       0},
      {"BrakeClampsToItsRange", {{Keys, Axis::Brake, -1}}, Axis::Brake, 0},
      {"ThrottleClamps", {{Keys, Axis::Throttle, -7}}, Axis::Throttle, -1},
      {"NaNIsLetGo",
       {{Auto, Axis::Throttle, 0.3f}, {Keys, Axis::Throttle, 1}, {Keys, Axis::Throttle, NAN}},
       Axis::Throttle,
       0.3f},
  };
  for (const IntentCase& c : cases) {
    // Each case gets a fresh intent, since the order of activation would otherwise carry over from
    // the case before.
    DrivingIntent intent;
    // Recency, not size, picks the winner: Touch 1, Keys 0.5, Touch 0, Touch 0.25 ends at 0.25,
    // because Touch was let go and came back after Keys.
    for (const Write& w : c.writes) intent.Set(w.source, w.axis, w.value);
    EXPECT_EQ(intent.Value(c.axis), c.value) << c.name;
  }
}

TEST(DrivingIntents, ReleaseLetsEveryAxisOfOneSourceGoAndResetRequestsAreTakenOnce) {
  DrivingIntent intent;
  // The three values are throttle, brake and steering. A 0 counts as not active, so neither source
  // holds the brake here.
  intent.Set(DrivingSource::Autopilot, 0.5f, 0, 0.25f);
  intent.Set(DrivingSource::Touch, 1, 0, -1);
  EXPECT_EQ(intent.Winner(Axis::Throttle), DrivingSource::Touch);
  // Both of Touch's active axes fall back to what Autopilot still holds, from 1 to 0.5 and from -1
  // to 0.25, without Autopilot writing again.
  intent.Release(DrivingSource::Touch);
  EXPECT_EQ(intent.Throttle(), 0.5f);
  EXPECT_EQ(intent.Steering(), 0.25f);
  EXPECT_EQ(intent.Winner(Axis::Brake), std::nullopt);
  intent.ReleaseAll();
  EXPECT_EQ(intent.Throttle(), 0.0f);

  EXPECT_FALSE(intent.TakeResetRequest());
  intent.RequestReset(DrivingSource::Gamepad);
  // Looking at the request leaves it pending, so the take that follows still returns the source
  // and then clears it.
  EXPECT_TRUE(intent.ResetRequested());
  EXPECT_EQ(intent.TakeResetRequest(), DrivingSource::Gamepad);
  EXPECT_FALSE(intent.TakeResetRequest());
}

}  // namespace
}  // namespace enginetest
