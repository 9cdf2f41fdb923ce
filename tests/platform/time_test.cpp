// Clocks and fixed physics steps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "lifecycle_probe.h"

namespace enginetest {
namespace {

using ::testing::ElementsAre;

// Stands in for a simulation by counting calls, so a test can compare the number of steps with the
// number of contact dispatches.
class CountingPhysics : public engine::PhysicsSimulation {
 public:
  void Step(double seconds) override {
    ++steps;
    total += seconds;
  }
  void DispatchContacts() override { ++dispatches; }
  int steps = 0;
  int dispatches = 0;
  double total = 0;
};

// Reads the clock before a frame has run, so these are construction values. The step cap just has
// to be positive here; its value of 8 is checked by the long-frame test below.
TEST(Clock, DefaultsMatchTheContract) {
  engine::Runtime rt;
  EXPECT_EQ(rt.Time().fixedStep, 0.02);
  EXPECT_EQ(rt.Time().timeScale, 1.0);
  EXPECT_EQ(rt.Time().frame, 0);
  EXPECT_GT(rt.Time().maxStepsPerFrame, 0);
}

// A number as part of a test name, which allows only letters, digits and '_': 0.5 -> "0_5".
std::string NameOf(double value) {
  // Stream output drops trailing zeros, so 2.0 gives "2" and 0.5 gives "0.5"; std::to_string would
  // give "0.500000". A negative value would keep its '-', which a test name may not contain.
  std::ostringstream text;
  text << value;
  std::string name = text.str();
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
}

// frameSeconds is the real time passed to each Frame call. It must not be zero, because the name
// generator below divides by it.
struct ClockCase {
  double timeScale;
  double frameSeconds;
};

class ClockAtTimeScale : public ::testing::TestWithParam<ClockCase> {};

// Scale 2 at 1/50 s gives a delta of 0.04, so ten frames make 0.2 s of real time and 0.4 s of game
// time. At scale 0 real time still grows while game time stays at 0.
TEST_P(ClockAtTimeScale, ScaledTimeIsUnscaledTimeTimesTheScale) {
  const ClockCase c = GetParam();
  engine::Runtime rt;
  rt.SetTimeScale(c.timeScale);
  for (int i = 1; i <= 10; ++i) {
    rt.Frame(c.frameSeconds);
    EXPECT_EQ(rt.Time().frame, i);
    EXPECT_DOUBLE_EQ(rt.Time().unscaledDeltaTime, c.frameSeconds);
    EXPECT_DOUBLE_EQ(rt.Time().deltaTime, c.frameSeconds * c.timeScale);
  }
  // The totals are sums of ten rounded additions, so they get a small tolerance.
  EXPECT_NEAR(rt.Time().realTime, 10 * c.frameSeconds, 1e-12);
  EXPECT_NEAR(rt.Time().time, 10 * c.frameSeconds * c.timeScale, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Scales, ClockAtTimeScale,
                         ::testing::Values(ClockCase{0, 1.0 / 60}, ClockCase{0.5, 1.0 / 60}, ClockCase{1, 1.0 / 60},
                                           ClockCase{2, 1.0 / 50}, ClockCase{1, 0.25}),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                           // Rounds instead of truncating, since 1.0 / (1.0 / 60) could land just
                           // below 60 and be cut to 59. The rate also keeps the names unique:
                           // scale 1 appears both at 60 and at 4 fps.
                           const int fps = static_cast<int>(std::lround(1.0 / info.param.frameSeconds));
                           return "Scale" + NameOf(info.param.timeScale) + "At" + std::to_string(fps) + "Fps";
                         });

// The scale is stored as 0, so the 0.1 s frame moves real time alone. The frame of -0.5 s then
// adds nothing, which leaves realTime at exactly 0.1.
TEST(Clock, NegativeTimeScaleAndNegativeFramesCountAsZero) {
  engine::Runtime rt;
  rt.SetTimeScale(-3);
  EXPECT_EQ(rt.Time().timeScale, 0);
  rt.Frame(0.1);
  EXPECT_EQ(rt.Time().time, 0);
  rt.SetTimeScale(1);
  rt.Frame(-0.5);
  EXPECT_EQ(rt.Time().realTime, 0.1);
  EXPECT_EQ(rt.Time().unscaledDeltaTime, 0);
}

// The delta is settled before the components are called, so the hook's new scale shows one frame
// later: 0.1 * 0.25 = 0.025.
TEST(Clock, TimeScaleChangedDuringAFrameAppliesFromTheNextFrame) {
  Log log;
  engine::Runtime rt;
  Probe& p = rt.CreateObject("p").AddComponent<Probe>(&log, "p");
  p.hook = [](Probe& self, const std::string& what) {
    if (what == "frame") self.RT().SetTimeScale(0.25);
  };
  rt.Frame(0.1);
  EXPECT_DOUBLE_EQ(rt.Time().deltaTime, 0.1);
  rt.Frame(0.1);
  EXPECT_DOUBLE_EQ(rt.Time().deltaTime, 0.025);
}

// stepsPerSecond is timeScale / 0.02, the default fixed step: scale 0.5 gives 25.
struct StepCase {
  int fps;
  double timeScale;
  int stepsPerSecond;  // per second of real time
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StepCase.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.fps << " fps at time scale " << c.timeScale; }

class FixedSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedSteps, RunAtTheirRatePerSecondOfScaledTime) {
  const StepCase c = GetParam();
  Log log;
  engine::Runtime rt;
  CountingPhysics physics;
  rt.SetPhysics(&physics);
  rt.SetTimeScale(c.timeScale);
  rt.CreateObject("p").AddComponent<Probe>(&log, "p");
  rt.Frame(1.0 / c.fps);  // first frame: the probe's first-frame call runs before the first physics step
  // The warm-up frame may already have stepped: at scale 1 it runs a step at 50 fps, but at 60 fps
  // its 0.0167 s is too short for one. Counting from here removes that difference.
  const int before = physics.steps;
  const int seconds = 3;
  for (int i = 0; i < seconds * c.fps; ++i) rt.Frame(1.0 / c.fps);
  // At 60 fps and scale 1, 180 frames cover 3 s, which is 150 steps.
  EXPECT_EQ(physics.steps - before, seconds * c.stepsPerSecond);
  EXPECT_EQ(physics.dispatches, physics.steps) << "contacts are dispatched after every simulation step";
  EXPECT_EQ(CountOf(log, "p:physics"), physics.steps) << "a physics-step call before every simulation step";
  EXPECT_NEAR(rt.Time().fixedTime, physics.steps * 0.02, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(TimeScales, FixedSteps,
                         ::testing::Values(StepCase{60, 0, 0}, StepCase{60, 0.5, 25}, StepCase{60, 1, 50},
                                           StepCase{60, 2, 100}, StepCase{50, 0, 0}, StepCase{50, 0.5, 25},
                                           StepCase{50, 1, 50}, StepCase{50, 2, 100}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return "At" + std::to_string(info.param.fps) + "FpsScale" + NameOf(info.param.timeScale);
                         });

// 50 steps are due and 8 run. The next 0.02 s adds exactly one; a kept backlog would fill the cap
// again and give 16.
TEST(FixedStep, LongFrameRunsTheCappedNumberOfStepsAndDropsTheRest) {
  engine::Runtime rt;
  CountingPhysics physics;
  rt.SetPhysics(&physics);
  rt.Frame(1.0);  // 50 steps due
  EXPECT_EQ(physics.steps, rt.Time().maxStepsPerFrame);
  EXPECT_EQ(physics.steps, 8);
  rt.Frame(0.02);
  EXPECT_EQ(physics.steps, 9) << "the dropped steps are not made up later";
}

// b is disabled before its first frame, so it gets no call at all, not even "first". Once its
// object is inactive, a falls silent too.
TEST(FixedStep, PhysicsStepCallsReachOnlyRunningComponentsPastTheirFirstFrame) {
  Log log;
  engine::Runtime rt;
  auto& a = rt.CreateObject("a").AddComponent<Probe>(&log, "a");
  auto& b = rt.CreateObject("b").AddComponent<Probe>(&log, "b");
  b.SetEnabled(false);
  log.clear();
  rt.Frame(0.02);
  EXPECT_THAT(log, ElementsAre("a:first", "a:physics", "a:frame", "a:late"));
  a.Object().SetActive(false);
  log.clear();
  rt.Frame(0.02);
  EXPECT_TRUE(log.empty());
}

// Logs each simulation step and contact dispatch into the probes' log, so their order against the calls shows.
class LoggingPhysics : public engine::PhysicsSimulation {
 public:
  // Holds a reference, so the log must outlive this object.
  explicit LoggingPhysics(Log& log) : log_(log) {}
  void Step(double) override { log_.push_back("sim:step"); }
  void DispatchContacts() override { log_.push_back("sim:contacts"); }

 private:
  Log& log_;
};

// 0.04 s holds two steps. The first-frame call comes once, ahead of both, while the frame and late
// calls follow after the last step.
TEST(FixedStep, EachStepRunsThePhysicsCallsThenTheSimulationThenItsContacts) {
  Log log;
  engine::Runtime rt;
  rt.CreateObject("a").AddComponent<Probe>(&log, "a");
  LoggingPhysics physics(log);
  rt.SetPhysics(&physics);
  log.clear();
  rt.Frame(0.04);
  EXPECT_THAT(log, ElementsAre("a:first", "a:physics", "sim:step", "sim:contacts", "a:physics", "sim:step",
                               "sim:contacts", "a:frame", "a:late"));

  // Null detaches the simulation. "a:first" is missing from the second list because a had it in
  // the previous frame.
  rt.SetPhysics(nullptr);
  log.clear();
  rt.Frame(0.04);
  EXPECT_THAT(log, ElementsAre("a:physics", "a:physics", "a:frame", "a:late"))
      << "without a simulation the physics calls still run, and nothing else of the step";
}

}  // namespace
}  // namespace enginetest
