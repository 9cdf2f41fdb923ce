/*
 * Checks the trace records that raising hub events leaves behind. A runtime is built with a
 * recording sink, one component of each hub type is added, and an event is raised; the resulting
 * records are then read back from the sink. One table checks how argument values are written as
 * JSON, a single test fixes the order of record and handler, and a second table raises each listed
 * event to compare hub and event names. Tests clear the sink just before the raise, so that
 * earlier entries do not count.
 */
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hub_test_support.h"
#include "platform/runtime.h"
#include "state/game_delegates.h"
#include "state/level_delegates.h"
#include "state/sound_delegate.h"
#include "state/vehicle_delegates.h"

namespace {

using taxi::GameDelegates;
using taxi::HubEvent;
using taxi::LevelDelegates;
using taxi::SoundDelegate;
using taxi::VehicleDelegates;
using taxitest::Listener;
using taxitest::RecordingSink;
using ::testing::ElementsAre;

// Members are public so that the case table's lambdas can drive them.
class HubTraceTest : public ::testing::Test {
 public:
  // The sink and the log are declared before the runtime, which keeps the sink's address, and
  // before the listeners that write to the log. Reverse destruction order then leaves both alive
  // until the runtime is gone.
  RecordingSink sink;
  std::vector<std::string> log;
  engine::Runtime rt{taxitest::TracingTo(sink)};
  engine::SceneObject& hubs = rt.CreateObject("Hubs");
  GameDelegates& game = hubs.AddComponent<GameDelegates>();
  LevelDelegates& level = hubs.AddComponent<LevelDelegates>();
  VehicleDelegates& vehicle = hubs.AddComponent<VehicleDelegates>();
  SoundDelegate& sound = hubs.AddComponent<SoundDelegate>();
};

struct ArgsCase {
  const char* name;
  std::function<void(HubTraceTest&)> raise;
  const char* hub;
  const char* event;
  const char* args;  // JSON text
};
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

// HubTraceTest already derives from the GoogleTest base class, so only the parameter interface is
// mixed in here. That lets the plain tests and the table-driven ones share one fixture.
class HubTraceArgsTest : public HubTraceTest, public ::testing::WithParamInterface<ArgsCase> {};

TEST_P(HubTraceArgsTest, RecordNamesHubEventAndArgumentsInOrder) {
  sink.entries.clear();
  // No handler is subscribed for these cases, so the record must come from the raise itself and
  // not from a handler being run.
  GetParam().raise(*this);

  const auto records = sink.HubRecords();
  ASSERT_EQ(records.size(), 1u);
  // The records are ordered JSON objects, which keep insertion order, so collecting the keys also
  // checks the order in which the fields were written.
  std::vector<std::string> keys;
  for (const auto& item : records[0].items()) keys.push_back(item.key());
  EXPECT_THAT(keys, ElementsAre("hub", "event", "args"));
  EXPECT_EQ(records[0]["hub"], GetParam().hub);
  EXPECT_EQ(records[0]["event"], GetParam().event);
  // Comparing the dumped text instead of parsed values also catches differences in number format,
  // such as 30 where 30.0 is expected.
  EXPECT_EQ(records[0]["args"].dump(), GetParam().args);
}

// Scene objects are written by name, or as null when the reference is empty or its object was
// freed. The 0.1f case matters because that float widened to double would print as
// 0.10000000149011612, whereas the record must read 0.1. An event without arguments still gets an
// args field, holding an empty array.
INSTANTIATE_TEST_SUITE_P(
    Args, HubTraceArgsTest,
    ::testing::Values(
        ArgsCase{"SceneObjectByName", [](HubTraceTest& t) { t.level.LevelHasSet(&t.rt.CreateObject("Level_3")); },
                 "LevelDelegates", "LevelHasSet", R"(["Level_3"])"},
        ArgsCase{"EmptySceneObjectAsNull", [](HubTraceTest& t) { t.vehicle.VehicleHasSet({}); }, "VehicleDelegates",
                 "VehicleHasSet", "[null]"},
        ArgsCase{"FreedSceneObjectAsNull",
                 [](HubTraceTest& t) {
                   engine::SceneObject& taxi = t.rt.CreateObject("Taxi_2");
                   // The handle is taken while the object is alive and used after it is gone, so
                   // writing the record must cope with a reference whose object no longer exists.
                   const engine::ObjectRef handle(&taxi);
                   t.rt.Destroy(taxi);
                   // Destroy alone only marks the end of the object; the frame lets the runtime
                   // free it, which is the state this case is about.
                   t.rt.Frame(1.0 / 60);
                   // Drops whatever creating, destroying and running the frame may have recorded,
                   // leaving only the raise below.
                   t.sink.entries.clear();
                   t.vehicle.VehicleHasSet(handle);
                 },
                 "VehicleDelegates", "VehicleHasSet", "[null]"},
        ArgsCase{"FloatAsShortestText", [](HubTraceTest& t) { t.game.ShowTimer(0.1f); }, "GameDelegates", "ShowTimer",
                 "[0.1]"},
        ArgsCase{"WholeFloat", [](HubTraceTest& t) { t.game.ShowFuelBar(30.0f); }, "GameDelegates", "ShowFuelBar",
                 "[30.0]"},
        ArgsCase{"StringThenBool", [](HubTraceTest& t) { t.vehicle.PlayCutScene("spy", false); }, "VehicleDelegates",
                 "PlayCutScene", R"(["spy",false])"},
        ArgsCase{"Int", [](HubTraceTest& t) { t.game.ManageCoinBar(100); }, "GameDelegates", "ManageCoinBar", "[100]"},
        ArgsCase{"NoArguments", [](HubTraceTest& t) { t.sound.GoGoSound(); }, "SoundDelegate", "GoGoSound", "[]"}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

TEST_F(HubTraceTest, RecordPrecedesTheHandlersWork) {
  Listener& ui = rt.CreateObject("ui").AddComponent<Listener>(&log, "ui");
  std::vector<std::string> kindsSeen;
  game.LogTheEvent.Add(ui, [&](std::string text) {
    // Copies the kinds present at the moment the handler runs, before its own log call adds one.
    // Seeing exactly one hub entry here proves that the record was written first.
    for (const auto& e : sink.entries) kindsSeen.push_back(e.kind);
    rt.Log(text);
  });
  sink.entries.clear();

  game.LogTheEvent("Level Fail");

  EXPECT_THAT(kindsSeen, ElementsAre("hub"));
  // The hub record comes first and the handler's log entry second, so the trace reads in order of
  // cause and effect.
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[1].kind, "log");
}

// Every event of every hub, with its callback type; the names expected in the trace come from the identifiers.
struct EventRow {
  const char* hub;
  const char* event;
  // A plain function pointer is enough because the row lambdas capture nothing; they find their
  // hub through Instance, so a runtime holding that hub must exist when the row is raised.
  void (*raise)();
};

// Builds one row and checks two types at compile time: the hub's callback alias must equal the
// given signature, and the field must be an event of that alias. Args carries its own parentheses,
// which lets several arguments pass as one macro parameter and become the call's argument list.
// With PlayCutScene and ("cop", true), the lambda calls PlayCutScene ("cop", true) on the
// instance, and the expected event name is the text PlayCutScene.
#define HUB_ROW(Hub, Callback, Field, Args, ...)                                        \
  EventRow {                                                                            \
#Hub, #Field, [] {                                                                    \
      static_assert(std::is_same_v<Hub::Callback, __VA_ARGS__>);                          \
      static_assert(std::is_same_v<decltype(Hub::Field), HubEvent<Hub::Callback>>);       \
      Hub::Instance()->Field Args;                                                        \
    } \
  }

// A new event needs a row here to be covered, since nothing compares the table with the hubs'
// actual members. Renaming a field or changing a callback type breaks the build at the matching
// row.
const EventRow kEvents[] = {
    HUB_ROW(GameDelegates, EscapeText, showEscapeText, (), void()),
    HUB_ROW(GameDelegates, EscapeTextHide, hideEscapeText, (), void()),
    HUB_ROW(GameDelegates, InDangerText, showInDangerText, (), void()),
    HUB_ROW(GameDelegates, InDangerTextHide, hideInDangerText, (), void()),
    HUB_ROW(GameDelegates, OutOfSightText, showOutOfSightText, (), void()),
    HUB_ROW(GameDelegates, OutOfSightTextHide, hideOutOfSightText, (), void()),
    HUB_ROW(GameDelegates, CrashTheCarText, showCrashTheCarText, (), void()),
    HUB_ROW(GameDelegates, CrashTheCarTextHide, hideCrashTheCarText, (), void()),
    HUB_ROW(GameDelegates, ObjectiveDialog, ShowObjectiveDialog, ("Pick up the passenger"), void(std::string)),
    HUB_ROW(GameDelegates, LevelFailDialog, ShowLevelFailDialog, (), void()),
    HUB_ROW(GameDelegates, LevelSuccessDialog, ShowLevelSuccessDialog, (), void()),
    HUB_ROW(GameDelegates, LevelCompleteFare, ShowLevelSuccessCoins, (), void()),
    HUB_ROW(GameDelegates, RateUsDialog, ShowRateUsDialog, (), void()),
    HUB_ROW(GameDelegates, BustedScreen, ShowBustedScreen, (), void()),
    HUB_ROW(GameDelegates, TimeOverScreen, ShowTimeOverScreen, (), void()),
    HUB_ROW(GameDelegates, CriminalEscapedScreen, ShowCriminalEscapedScreen, (), void()),
    HUB_ROW(GameDelegates, FuelEndedScreen, ShowFuelEndedScreen, (), void()),
    HUB_ROW(GameDelegates, CriminalLostScreen, ShowCriminalLostScreen, (), void()),
    HUB_ROW(GameDelegates, LoadingScreen, ShowLoadingScreen, (false), void(bool)),
    HUB_ROW(GameDelegates, LoadingFinish, LoadingComplete, (), void()),
    HUB_ROW(GameDelegates, LogEventScreen, LogTheEvent, ("Level Success"), void(std::string)),
    HUB_ROW(GameDelegates, StopTime, StopTimerAnim, (), void()),
    HUB_ROW(GameDelegates, DangerBar_S, ShowDangerBar, (), void()),
    HUB_ROW(GameDelegates, DangerBar_I, InitDangerBar, (true), void(bool)),
    HUB_ROW(GameDelegates, Timer_S, ShowTimer, (12.5f), void(float)),
    HUB_ROW(GameDelegates, Timer_I, InitTimer, (), void()),
    HUB_ROW(GameDelegates, FuelBar_S, ShowFuelBar, (3.0f), void(float)),
    HUB_ROW(GameDelegates, FuelBar_I, InitFuelBar, (), void()),
    HUB_ROW(GameDelegates, DamageBar_S, ShowDamageBar, (), void()),
    HUB_ROW(GameDelegates, DamageBar_I, InitDamageBar, (), void()),
    HUB_ROW(GameDelegates, CoinBar_S, ShowCoinBar, (), void()),
    HUB_ROW(GameDelegates, CoinBar_M, ManageCoinBar, (100), void(int)),

    HUB_ROW(LevelDelegates, SetLevel, SetTheLevel, (), void()),
    HUB_ROW(LevelDelegates, LevelSet, LevelHasSet, (engine::ObjectRef{}), void(engine::ObjectRef)),
    HUB_ROW(LevelDelegates, UserReachedCustomer, ReachedCustomer, (), void()),
    HUB_ROW(LevelDelegates, CustomerPicked, CustomerInTaxi, (), void()),
    HUB_ROW(LevelDelegates, UserReachedDestination, ReachedDestination, (), void()),
    HUB_ROW(LevelDelegates, TimeUp, TimerOver, ("busted"), void(std::string)),

    HUB_ROW(VehicleDelegates, SetVehicle, SetTheVehicle, (), void()),
    HUB_ROW(VehicleDelegates, VehicleSet, VehicleHasSet, (engine::ObjectRef{}), void(engine::ObjectRef)),
    HUB_ROW(VehicleDelegates, CutScene, PlayCutScene, ("cop", true), void(std::string, bool)),
    HUB_ROW(VehicleDelegates, InitOtherVehicle, InitiateOtherVehicle, (), void()),
    HUB_ROW(VehicleDelegates, HitByCar, CarHit, (), void()),
    HUB_ROW(VehicleDelegates, TypeOfCustomer, customerType, (), std::string()),
    HUB_ROW(VehicleDelegates, DestionationDotVisible, DestionationVisible, (false), void(bool)),

    HUB_ROW(SoundDelegate, GamePlayNormal, GamePlayNormalSound, (true), void(bool)),
    HUB_ROW(SoundDelegate, GamePlayPoliceChase, GamePlayPoliceChaseSound, (false), void(bool)),
    HUB_ROW(SoundDelegate, GamePlayCriminalChase, GamePlayCriminalChaseSound, (true), void(bool)),
    HUB_ROW(SoundDelegate, ButtonClick, ButtonClickSound, (), void()),
    HUB_ROW(SoundDelegate, LevelSuccess, LevelSuccessSound, (true), void(bool)),
    HUB_ROW(SoundDelegate, LevelFail, LevelFailSound, (true), void(bool)),
    HUB_ROW(SoundDelegate, GoGo, GoGoSound, (), void()),
    HUB_ROW(SoundDelegate, CatchCar, CatchCarSound, (), void()),
    HUB_ROW(SoundDelegate, KeepQuite, KeepQuiteSound, (), void()),
    HUB_ROW(SoundDelegate, InHurry, InHurrySound, (), void()),
};

#undef HUB_ROW

TEST_F(HubTraceTest, EveryEventTracesItsOwnHubAndName) {
  for (const EventRow& row : kEvents) {
    // Adds a label such as GameDelegates.ShowTimer to failures inside the loop, which would
    // otherwise all point at the same lines.
    SCOPED_TRACE(std::string(row.hub) + "." + row.event);
    sink.entries.clear();
    row.raise();
    const auto records = sink.HubRecords();
    // A wrong count ends the whole test at that row, because the lookups below need a first
    // record. A wrong name is only reported, and the loop goes on to the next row.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["hub"], row.hub);
    EXPECT_EQ(records[0]["event"], row.event);
  }
}

}  // namespace
