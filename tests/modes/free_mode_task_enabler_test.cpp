/*
 * Tests the enabler that hands out free-mode tasks: LevelEnabler activates the next of four
 * set-ups, and TaskCheck brings hidden markers back and counts them. Both keep their counters in
 * statics tied to the runtime, so the cycle survives a scene reload but starts afresh in a new
 * runtime. Most tests use the fixture's whole scene and call the enabler directly, without
 * driving. The last suite assembles the scene by hand to vary whether the enabler or the HUD gets
 * its first frame first.
 */
#include "modes/free_mode_task_enabler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "free_mode_fixture.h"
#include "platform/physics/physics_body.h"

namespace taxi::freemodetest {
namespace {

using TaskEnabler = FreeModeScene;

TEST_F(TaskEnabler, TakesTheSetUpsInTurnAndOnlyTheWrapMakesTheDestinationIcon) {
  Build();
  Start();
  // No icon of their own on first activation, so that only the enabler's icon creation can show one.
  for (int n = 1; n <= 4; ++n) {
    Item(Finish(n)).SetShowOnStart(false);
    Item(Finish(n)).RemoveIcon();
  }
  EXPECT_EQ(ActiveSetUp(), 0);
  EXPECT_EQ(FreeModeTaskEnabler::Instance(), enabler_);

  const int expected[] = {1, 2, 3, 4, 1, 2};
  for (int i = 0; i < 6; ++i) {
    // Without this, earlier set-ups would stay active and ActiveSetUp would answer -1 for more
    // than one.
    for (int n = 1; n <= 4; ++n) Task(n)->SetActive(false);  // each task was finished
    enabler_->LevelEnabler();
    SCOPED_TRACE("task " + std::to_string(i + 1));
    EXPECT_EQ(Statics().LevelNo, expected[i]);
    EXPECT_EQ(ActiveSetUp(), expected[i]);
    // The index is zero-based, so 4 is the fifth task, where the number wraps from 4 to 1. At
    // index 5 the icon still counts as shown although set-up 1 has been switched off again.
    EXPECT_EQ(Item(Finish(1)).Shown(), i >= 4) << "only the fifth task (the wrap) makes set-up 1's icon";
    for (int n = 2; n <= 4; ++n) EXPECT_FALSE(Item(Finish(n)).Shown());
  }
  EXPECT_EQ(trace_.Logged("task set-up 1 destination icon created"), 1);
}

TEST_F(TaskEnabler, TheCycleOutlivesTheSceneButNotTheRuntime) {
  Build();
  Start();
  enabler_->LevelEnabler();
  enabler_->LevelEnabler();
  enabler_->TaskCheck();

  // A reload of the scene: every object goes, the process stays.
  rt_.Scenes().Register("Again", [this](engine::Runtime&) { Build(); });
  // The registered callback runs Build again, which points the fixture's members at the new
  // objects; from here on enabler_ is the new scene's enabler.
  rt_.Scenes().Load("Again");
  Frames(1);
  Start();
  EXPECT_EQ(FreeModeTaskEnabler::Instance(), enabler_) << "the new scene's enabler";
  // Two tasks were taken before the reload, so the number is still 2 and the next call activates
  // set-up 3 instead of starting over at 1.
  EXPECT_EQ(Statics().LevelNo, 2);
  enabler_->LevelEnabler();
  EXPECT_EQ(ActiveSetUp(), 3);

  Recorder other;
  engine::Runtime fresh(Traced(other));
  EXPECT_EQ(FreeModeTaskEnabler::Statics(fresh).LevelNo, 0);
  EXPECT_EQ(FreeModeTaskEnabler::Statics(fresh).TaskCount, 0);
  EXPECT_FALSE(FreeModeTaskEnabler::Statics(fresh).Instance);
}

TEST_F(TaskEnabler, ALevelsListTooShortIsLoggedAndActivatesNothing) {
  Build();
  Start();
  // Fetched before the list shrinks, since Task(3) would then index past its end.
  engine::SceneObject* third = Task(3);
  // Set-ups are indexed from 1 and entry 0 is not used for one, so three entries hold just two
  // set-ups.
  enabler_->Levels.resize(3);  // set-ups 1 and 2 only
  enabler_->LevelEnabler();
  enabler_->LevelEnabler();
  EXPECT_EQ(trace_.Logged("no task set-up"), 0);
  enabler_->LevelEnabler();
  EXPECT_EQ(trace_.Logged("no task set-up 3"), 1);
  EXPECT_EQ(Statics().LevelNo, 3);
  EXPECT_FALSE(third->ActiveSelf());
  // The number advances even when the set-up is missing: after 3 these calls give 4 and then wrap
  // to 1.
  enabler_->LevelEnabler();
  enabler_->LevelEnabler();
  EXPECT_EQ(Statics().LevelNo, 1) << "the cycle goes on past the missing set-ups";
}

struct CheckCase {
  const char* name;
  int countBefore;
  std::vector<int> hidden;  // markers hidden before the call
  int countAfter;
  std::vector<int> withIcons;  // markers with their icon after the call
};

class TaskCheck : public FreeModeScene, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(TaskCheck, ShowsHiddenMarkersAndCountsThemUntilFour) {
  const CheckCase& c = GetParam();
  Build();
  Start();
  // Icons are cleared first, so any icon seen later was made by the call under test. The cases
  // with an empty icon list also show that reactivating a marker does not bring its icon back.
  for (int i = 0; i < 4; ++i) Item(Marker(i)).RemoveIcon();
  Statics().TaskCount = c.countBefore;
  for (int i : c.hidden) Marker(i)->SetActive(false);
  enabler_->TaskCheck();
  EXPECT_EQ(Statics().TaskCount, c.countAfter);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(Marker(i)->ActiveSelf()) << i;
    const bool icon = std::find(c.withIcons.begin(), c.withIcons.end(), i) != c.withIcons.end();
    EXPECT_EQ(Item(Marker(i)).Shown(), icon) << i;
  }
  // Once four were shown again, every further call gives every marker its icon.
  if (c.countAfter == 4) {
    for (int i = 0; i < 4; ++i) Item(Marker(i)).RemoveIcon();
    // Starts again from a count of 4 with one marker hidden: the marker returns, the count stays
    // at 4 and all four get icons.
    Marker(1)->SetActive(false);
    enabler_->TaskCheck();
    EXPECT_EQ(Statics().TaskCount, 4);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Marker(i)->ActiveSelf() && Item(Marker(i)).Shown()) << i;
  }
}

// Markers are handled in index order. In FourthShownAgain marker 0 is passed at count 3, marker 1
// raises it to 4 without getting an icon, and markers 2 and 3, reached after that, get theirs. In
// TwoHidden the count goes from 1 to 3, so no icon is made.
INSTANTIATE_TEST_SUITE_P(
    Markers, TaskCheck,
    ::testing::Values(CheckCase{"NothingHidden", 0, {}, 0, {}}, CheckCase{"OneHidden", 0, {2}, 1, {}},
                      CheckCase{"TwoHidden", 1, {0, 3}, 3, {}}, CheckCase{"FourthShownAgain", 3, {1}, 4, {2, 3}},
                      CheckCase{"AfterFour", 4, {0, 2}, 4, {0, 1, 2, 3}},
                      // The count reaches 4 on the first hidden marker; the second is not counted but gets its icon.
                      CheckCase{"FourReachedMidWay", 3, {0, 1}, 4, {1, 2, 3}}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Sits beside the enabler and notes whether the taxi existed when its first frame came.
class TaxiProbe : public engine::ComponentOf<TaxiProbe> {
 public:
  static constexpr const char* kTypeName = "TaxiProbe";
  bool sawTaxi = false;
  bool ran = false;

 protected:
  void OnFirstFrame() override {
    ran = true;
    GPUIController* hud = GPUIController::instance();
    // Each link is tested because the HUD, its vehicle manager or the taxi may not exist yet when
    // this frame comes.
    sawTaxi = hud && hud->vmc() && hud->vmc()->CurrentTaxi();
  }
};

enum class EnablerStarts { BeforeTheHud, AfterTheHud, AFrameLater };

class TaxiRelease : public FreeModeScene, public ::testing::WithParamInterface<EnablerStarts> {};

// The taxi starts out held, and the enabler must release it even if its own first frame comes
// before the taxi exists. Expecting no taxi in that case, and a taxi in the other two, guards the
// test itself against running a different order from the one named.
TEST_P(TaxiRelease, TheTaxiIsReleasedWhicheverFirstFrameComesFirst) {
  const EnablerStarts when = GetParam();
  auto addEnabler = [this] {
    engine::SceneObject& o = rt_.CreateObject("Tasks");
    auto& enabler = o.AddComponent<FreeModeTaskEnabler>();
    return std::pair{&enabler, &o.AddComponent<TaxiProbe>()};
  };
  std::pair<FreeModeTaskEnabler*, TaxiProbe*> made{};
  if (when == EnablerStarts::BeforeTheHud) made = addEnabler();
  HudOptions options;
  options.mode = 2;
  hud_ = BuildHud(rt_, nullptr, options);
  engine::SceneObject& start = rt_.CreateObject("Start");
  start.SetWorldPosition({0, 0, 0});
  ride_builder::VehicleOptions vehicles;
  // Given directly because BuildFreeMode, which sets the start point in the other tests, is not
  // called here.
  vehicles.freeModeStart = &start;
  vmc_ = &ride_builder::BuildVehicleManager(rt_, nullptr, vehicles);
  // The template is held still, as a parked car is, until free mode lets it go.
  vmc_->vehicles[0]->GetComponent<engine::PhysicsBody>()->SetKinematic(true);
  if (when == EnablerStarts::AfterTheHud) made = addEnabler();
  Frames(1);
  // By now the HUD has had its first frame, so the enabler joins a scene where the taxi already
  // stands.
  if (when == EnablerStarts::AFrameLater) made = addEnabler();
  Frames(2);

  ASSERT_NE(Taxi(), nullptr);
  ASSERT_TRUE(made.second->ran);
  EXPECT_EQ(made.second->sawTaxi, when != EnablerStarts::BeforeTheHud) << "the case runs the order it names";
  EXPECT_FALSE(Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic());
  EXPECT_EQ(FreeModeTaskEnabler::Instance(), made.first);

  // Released once: a later hold by the scene (a pause, a cut scene) is not undone every frame.
  Taxi()->GetComponent<engine::PhysicsBody>()->SetKinematic(true);
  Frames(2);
  EXPECT_TRUE(Taxi()->GetComponent<engine::PhysicsBody>()->IsKinematic());
}

INSTANTIATE_TEST_SUITE_P(Orders, TaxiRelease,
                         ::testing::Values(EnablerStarts::BeforeTheHud, EnablerStarts::AfterTheHud,
                                           EnablerStarts::AFrameLater),
                         [](const ::testing::TestParamInfo<EnablerStarts>& info) {
                           switch (info.param) {
                             case EnablerStarts::BeforeTheHud:
                               return std::string("BeforeTheHud");
                             case EnablerStarts::AfterTheHud:
                               return std::string("AfterTheHud");
                             case EnablerStarts::AFrameLater:
                               return std::string("AFrameLater");
                           }
                           // Not reached for the three named values, but it gives every path a
                           // return. All returns are std::string because a lambda's deduced return
                           // type must be the same throughout.
                           return std::string();
                         });

}  // namespace
}  // namespace taxi::freemodetest
