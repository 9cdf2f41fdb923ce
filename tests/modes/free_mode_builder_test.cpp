/*
 * Tests the free-mode tasks document from its text to the playable scene. Small documents
 * assembled here check the parser's fields and refusals, and the game's own content is checked
 * against the city's roads. The scene tests then build free mode on the fixture's plain ground,
 * move the taxi into markers and destinations, and press the panel buttons as a player would. A
 * last test shows that a document which cannot be loaded leaves the scene without free-mode
 * objects.
 */
#include "scenes/free_mode_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "free_mode_fixture.h"
#include "modes/free_mode_task_destination.h"
#include "platform/driving/road_network.h"
#include "platform/resources.h"
#include "platform/ui/button.h"
#include "ride/coin_collector.h"

namespace taxi::freemodetest {
namespace {

std::filesystem::path ContentDir() {
  const char* dir = std::getenv("TAXI_CONTENT_DIR");
  // An empty variable counts as unset; otherwise it would give an empty path, and content would be
  // looked up relative to the working directory.
  return dir && *dir ? std::filesystem::path(dir) : engine::Resources::DefaultContentDir();
}

// A file that cannot be opened gives an empty text rather than an error, so callers have to assert
// that the parse succeeded.
std::string ReadContent(const std::string& relative) {
  std::ifstream in(ContentDir() / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr const char* kTask = R"({"name": "A", "objective": "B", "marker": [1, 0, 2], "finish": [3, 0, 4]})";

// The extra text lands behind the closing bracket of "tasks", so it must bring its own leading
// comma, as in the "colour" case.
std::string Document(const std::string& tasks, const std::string& extra = "") {
  return R"({"start": {"position": [10, 0, 20], "yaw": 90}, "confirmation": "C", "complete": "D", "tasks": [)" + tasks +
         "]" + extra + "}";
}
// Only the fourth task can be replaced, which is why the errors expected for a bad task name
// tasks[3].
std::string FourTasks(const std::string& last = kTask) {
  return std::string(kTask) + "," + kTask + "," + kTask + "," + last;
}

TEST(FreeModeTasksDocument, ReadsEveryField) {
  std::string error;
  auto d = free_mode::ParseTasksDocument(Document(FourTasks()), &error);
  ASSERT_TRUE(d) << error;
  EXPECT_FLOAT_EQ(d->start.position.z, 20);
  EXPECT_FLOAT_EQ(d->start.yaw, 90);
  EXPECT_EQ(d->confirmation, "C");
  EXPECT_EQ(d->complete, "D");
  ASSERT_EQ(d->tasks.size(), 4u);
  EXPECT_EQ(d->tasks[3].name, "A");
  EXPECT_EQ(d->tasks[3].objective, "B");
  EXPECT_FLOAT_EQ(d->tasks[3].marker.z, 2);
  EXPECT_FLOAT_EQ(d->tasks[3].finish.x, 3);
}

struct BrokenCase {
  const char* name;
  std::string text;
  const char* where;  // part of the error
};

class BrokenTasksDocument : public ::testing::TestWithParam<BrokenCase> {};

// A refusal must do three things: return no document, begin its message with the document's kind,
// and name the place or the rule broken.
TEST_P(BrokenTasksDocument, IsRefusedSayingWhere) {
  std::string error;
  EXPECT_FALSE(free_mode::ParseTasksDocument(GetParam().text, &error));
  EXPECT_NE(error.find("free-mode tasks document: "), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().where), std::string::npos) << error;
}

// Three and five tasks bracket the required four from both sides. The number 1e300 is valid JSON
// and fits a double, but exceeds a float's limit of about 3.4e38, so it must be refused rather
// than become infinity. NoStart also has an empty task list, yet the missing "start" has to be
// reported.
INSTANTIATE_TEST_SUITE_P(
    Documents, BrokenTasksDocument,
    ::testing::Values(
        BrokenCase{"NotJson", "{\"start\": ", "not JSON"},
        BrokenCase{"ThreeTasks", Document(std::string(kTask) + "," + kTask + "," + kTask), "exactly 4 tasks"},
        BrokenCase{"FiveTasks", Document(FourTasks() + "," + kTask), "exactly 4 tasks"},
        BrokenCase{"UnknownKey", Document(FourTasks(), R"(, "colour": 1)"), "unknown key \"colour\""},
        BrokenCase{"NoFinish", Document(FourTasks(R"({"name": "A", "objective": "B", "marker": [1, 0, 2]})")),
                   "tasks[3]: missing \"finish\""},
        BrokenCase{"BadMarker", Document(FourTasks(R"({"name": "A", "objective": "B", "marker": [1, 0],
                                                     "finish": [3, 0, 4]})")),
                   "tasks[3].marker: expected [x, y, z]"},
        BrokenCase{"NameNotText", Document(FourTasks(R"({"name": 5, "objective": "B", "marker": [1, 0, 2],
                                                       "finish": [3, 0, 4]})")),
                   "tasks[3].name: expected a text"},
        BrokenCase{"NoStart", R"({"confirmation": "C", "complete": "D", "tasks": []})", "missing \"start\""},
        BrokenCase{"HugeNumber", Document(FourTasks(R"({"name": "A", "objective": "B", "marker": [1e300, 0, 2],
                                                      "finish": [3, 0, 4]})")),
                   "tasks[3].marker[0]: out of range"}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST(FreeModeTasksContent, EveryMarkerDestinationAndTheStartLieOnACityRoad) {
  // Reads the real content, so moving a marker or a road in the data can fail this test with no
  // code changed. Both documents must parse before any distance is measured.
  std::string error;
  auto d = free_mode::ParseTasksDocument(ReadContent("freemode/tasks.json"), &error);
  ASSERT_TRUE(d) << error;
  auto roads = engine::RoadNetwork::Parse(ReadContent("roads/city.json"), &error);
  ASSERT_TRUE(roads) << error;
  // Within the 12 m carriageway, so that the autopilot and a player reach each one by road.
  auto onRoad = [&](const engine::Vec3& p) { return roads->Nearest(p).distance < 3.0f; };
  EXPECT_TRUE(onRoad(d->start.position));
  for (const free_mode::TaskData& t : d->tasks) {
    EXPECT_TRUE(onRoad(t.marker)) << t.name;
    EXPECT_TRUE(onRoad(t.finish)) << t.name;
    EXPECT_GT(engine::Vec3::Distance(t.marker, t.finish), 50.0f) << t.name << ": a task is a drive";
    EXPECT_GT(engine::Vec3::Distance(t.marker, d->start.position), 20.0f) << t.name << ": not taken at the start";
  }
}

using FreeModeBuild = FreeModeScene;

TEST_F(FreeModeBuild, AMarkerOffersATaskThatTheAcceptButtonTakes) {
  Build();
  EXPECT_TRUE(hud_.driveCanvas->ActiveSelf()) << "no call scene hands the controls over in free mode";
  EXPECT_EQ(vmc_->VehiclePosition.Get(), parts_.start);
  for (const engine::ObjectRef& t : vmc_->vehicles) {
    engine::SceneObject* volume = t->FindChild("MyCar_Trig");
    if (!volume) continue;  // the police and other car
    EXPECT_EQ(volume->GetComponent<CoinCollector>()->TaskConfirmationBg.Get(), enabler_->TaskConfirmationBg.Get());
    EXPECT_NE(volume->GetComponent<FreeModeTaskDestination>(), nullptr);
  }
  Start();
  ASSERT_NE(Taxi(), nullptr);
  EXPECT_LT(engine::Vec3::Distance(Taxi()->WorldPosition(), parts_.start->WorldPosition()), 1.0f);

  // The third marker is used on purpose: the set-up does not follow from the marker, as set-ups
  // are taken in turn, so the first accepted task is set-up 1 wherever it was offered.
  DriveTo(Marker(2)->WorldPosition());
  EXPECT_FALSE(Marker(2)->ActiveSelf());
  ASSERT_TRUE(enabler_->TaskConfirmationBg->ActiveSelf());
  engine::ui::Button* accept = engine::ui::FindPressable(rt_, "FreeModeTaskEnabler.LevelEnabler", std::nullopt);
  ASSERT_NE(accept, nullptr);
  accept->Click();
  EXPECT_EQ(ActiveSetUp(), 1);
  EXPECT_FALSE(enabler_->TaskConfirmationBg->ActiveSelf());
  EXPECT_TRUE(enabler_->TaskObjectiveBg->ActiveSelf());

  DriveTo(Finish(1)->WorldPosition());
  // Completion comes one real second after the finish is entered; 1.1 s is 66 frames, enough to
  // pass it.
  Run(1.1);
  // TaskCheck sits behind both the close and the continue button, so the name check shows that the
  // button found belongs to the completion panel.
  engine::ui::Button* next = engine::ui::FindPressable(rt_, "FreeModeTaskEnabler.TaskCheck", std::nullopt);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Object().Name(), "ContinueButton");
  next->Click();
  EXPECT_FALSE(enabler_->TaskCompleteBg->ActiveSelf());
  EXPECT_FALSE(enabler_->TaskObjectiveBg->ActiveSelf());
  EXPECT_TRUE(Marker(2)->ActiveSelf()) << "the taken marker stands again";
  // One marker was hidden and shown again, so the count goes from 0 to 1.
  EXPECT_EQ(Statics().TaskCount, 1);
}

TEST_F(FreeModeBuild, DecliningATaskShowsTheMarkerAgain) {
  Build();
  Start();
  DriveTo(Marker(0)->WorldPosition());
  // Moves the taxi off first, so that it no longer stands in the marker's volume when closing the
  // panel brings the marker back.
  Away();
  engine::ui::Button* close = engine::ui::FindPressable(rt_, "FreeModeTaskEnabler.TaskCheck", std::nullopt);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->Object().Name(), "CloseButton");
  close->Click();
  EXPECT_FALSE(enabler_->TaskConfirmationBg->ActiveSelf());
  EXPECT_TRUE(Marker(0)->ActiveSelf());
  EXPECT_EQ(ActiveSetUp(), 0);
}

TEST_F(FreeModeBuild, AMissingOrBrokenDocumentBuildsNothingAndSaysWhy) {
  // The HUD and the vehicle manager are put together by hand because the fixture's Build would
  // already add free mode from its small document.
  HudOptions options;
  options.mode = 2;
  hud_ = BuildHud(rt_, nullptr, options);
  vmc_ = &ride_builder::BuildVehicleManager(rt_);
  std::string error;
  EXPECT_FALSE(free_mode::BuildFreeMode(rt_, *hud_.hud, *vmc_, "freemode/none", &error));
  EXPECT_NE(error.find("\"freemode/none\" not found"), std::string::npos) << error;
  EXPECT_EQ(trace_.Logged("Free mode not built from \"freemode/none\""), 1);
  EXPECT_EQ(hud_.hud->FreeMode->ChildCount(), 0u);
  // No start point may be left on the vehicle manager either: a failed build must not be half
  // applied.
  EXPECT_FALSE(vmc_->VehiclePosition);
}

}  // namespace
}  // namespace taxi::freemodetest
