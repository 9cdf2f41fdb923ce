/*
 * Follows the parking chapter from its JSON document to a playable scene. The first tests give
 * text to ParseParkingDoc and check the values it reads or the place its error names. The later
 * ones use ParkingScene to build the chapter and check its wiring, the parking of a taxi and the
 * replies of RunParkingCommand. In those, Build comes before any look at the level, the taxi or
 * the bay, and Run then lets game time pass so that the parking can be judged.
 */
#include <string>

#include "modes/level_fail_trigger.h"
#include "modes/parking_checker.h"
#include "parking_fixture.h"
#include "platform/physics/box_collider.h"
#include "scenes/game_commands.h"
#include "scenes/parking_builder.h"
#include "scenes/parking_commands.h"

namespace taxi::modestest {
namespace {

// Leaves out the cone's yaw, the barriers and the bird's speed, so that the test below can see
// what the parser fills in for them.
constexpr const char* kOneLevel = R"({"levels": [{"spawn": {"position": [0, 0.4, 0], "yaw": 90},
  "bay": {"position": [20, 0, 0], "yaw": 90, "size": [3, 2, 6], "corner": 1.2},
  "obstacles": [{"kind": "cone", "position": [25, 0, 2]}, {"kind": "car", "position": [20, 0, 4], "yaw": 90}]}],
  "gates": [{"position": [10, 0, 0], "size": [3, 2, 6]}],
  "birds": [{"position": [0, 5, 30], "path": [[0, 10, 40]], "auto": false}]})";

TEST(ParkingDocument, ReadsLevelsAndSceneryWithTheirDefaults) {
  std::string error;
  const auto doc = ParseParkingDoc(kOneLevel, &error);
  ASSERT_TRUE(doc) << error;
  ASSERT_EQ(doc->levels.size(), 1u);
  const ParkingDoc::Level& level = doc->levels[0];
  EXPECT_FLOAT_EQ(level.spawn.yaw, 90);
  EXPECT_FLOAT_EQ(level.bay.corner, 1.2f);
  EXPECT_FLOAT_EQ(level.bay.size.z, 6);
  ASSERT_EQ(level.obstacles.size(), 2u);
  EXPECT_EQ(level.obstacles[1].kind, "car");
  // The cone gives no yaw and reads as 0. In the same way the absent barriers become an empty list
  // and the bird's speed becomes 8.
  EXPECT_FLOAT_EQ(level.obstacles[0].pose.yaw, 0);
  ASSERT_EQ(doc->gates.size(), 1u);
  EXPECT_TRUE(doc->barriers.empty());
  ASSERT_EQ(doc->birds.size(), 1u);
  EXPECT_FALSE(doc->birds[0].autoStart);
  EXPECT_FLOAT_EQ(doc->birds[0].speed, 8);
}

TEST(ParkingDocument, ReadsABayFacingOutAndTheApproachPointsInOrder) {
  std::string error;
  // The two levels differ where it counts: the first faces "out" and lists two approach points,
  // the second faces "in" and lists none, which is allowed and gives an empty list.
  const auto doc = ParseParkingDoc(R"({"levels": [{"spawn": {"position": [0, 0.4, 0]},
    "bay": {"position": [20, 0, 0], "size": [3, 2, 6], "corner": 1.2, "facing": "out"},
    "approach": [[5, 0, 1], [12, 0, 3]]}, {"spawn": {"position": [0, 0.4, 0]},
    "bay": {"position": [20, 0, 0], "size": [3, 2, 6], "corner": 1.2, "facing": "in"}}]})",
                                   &error);
  ASSERT_TRUE(doc) << error;
  EXPECT_TRUE(doc->levels[0].bay.facingOut);
  ASSERT_EQ(doc->levels[0].approach.size(), 2u);
  EXPECT_FLOAT_EQ(doc->levels[0].approach[1].x, 12);
  EXPECT_FALSE(doc->levels[1].bay.facingOut);
  EXPECT_TRUE(doc->levels[1].approach.empty());
}

// One faulty document. `expected` is a part of the message, not the whole of it.
struct Broken {
  const char* name;
  const char* text;
  const char* expected;
};

class BrokenParkingDocument : public testing::TestWithParam<Broken> {};

TEST_P(BrokenParkingDocument, IsRefusedNamingWhere) {
  std::string error;
  EXPECT_FALSE(ParseParkingDoc(GetParam().text, &error));
  // rfind with position 0 can match only at the very start, so this checks that the message begins
  // with the prefix. The place and the reason may then stand anywhere after it.
  EXPECT_EQ(error.rfind("parking document: ", 0), 0u) << error;
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << error;
}

// Apart from the unclosed NotJson text, each document has a single fault, so the error can only be
// about that one. Indices in the messages count from 0: in HugeNumber the 1e9 is the y value and
// is named position[1]. In ApproachNotAList the approach is a list, but of numbers, so the blame
// falls on its first element, approach[0].
const Broken kBroken[] = {
    {"NotJson", R"({"levels": [)", "not JSON"},
    {"NoLevels", R"({"levels": []})", "levels: expected a list of at least one level"},
    {"UnknownKey", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1}, "colour": "red"}]})",
     "levels[0]: unknown key \"colour\""},
    {"MissingBay", R"({"levels": [{"spawn": {"position": [0, 0, 0]}}]})", "levels[0]: missing \"bay\""},
    {"FlatBay", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 0, 6], "corner": 1}}]})",
     "levels[0].bay.size: every side must be above 0"},
    {"NoCorner", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 0}}]})",
     "levels[0].bay.corner: must be above 0"},
    {"UnknownObstacle", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1}, "obstacles": [{"kind": "tree", "position": [1, 0, 1]}]}]})",
     "levels[0].obstacles[0].kind: expected \"cone\", \"crate\" or \"car\""},
    {"ShortPosition", R"({"levels": [{"spawn": {"position": [0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1}}]})",
     "levels[0].spawn.position: expected [x, y, z]"},
    {"BirdWithoutPath", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1}}], "birds": [{"position": [0, 0, 0], "path": []}]})",
     "birds[0].path: expected a list of at least one point"},
    {"SidewaysBay", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1, "facing": "sideways"}}]})",
     "levels[0].bay.facing: expected \"in\" or \"out\""},
    {"ApproachNotAList", R"({"levels": [{"spawn": {"position": [0, 0, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1}, "approach": [0, 0, 0]}]})",
     "levels[0].approach[0]"},
    {"HugeNumber", R"({"levels": [{"spawn": {"position": [0, 1e9, 0]}, "bay": {"position": [0, 0, 0],
      "size": [3, 2, 6], "corner": 1}}]})",
     "levels[0].spawn.position[1]: out of range"},
};
// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenParkingDocument, testing::ValuesIn(kBroken),
                         [](const testing::TestParamInfo<Broken>& i) { return std::string(i.param.name); });

class ParkingChapterBuild : public ParkingScene {};

TEST_F(ParkingChapterBuild, AMissingDocumentBuildsNothingAndSaysWhy) {
  HudOptions options;
  options.mode = 1;
  HudParts hud = BuildHud(rt_, nullptr, options);
  VehicleManagerController& vehicles = ride_builder::BuildVehicleManager(rt_);
  // Counted after the HUD and the vehicle manager are built, so that only objects left behind by
  // the failed chapter could change the number.
  const std::size_t before = rt_.LiveObjects().size();
  std::string error;
  // A failure is reported three ways: a null result, the reason in `error` and a line in the log.
  EXPECT_EQ(BuildParkingChapter(rt_, "levels/nowhere", hud, vehicles, nullptr, &error), nullptr);
  EXPECT_NE(error.find("\"levels/nowhere\" not found"), std::string::npos) << error;
  EXPECT_TRUE(trace_.Logged("Parking chapter not built: "));
  EXPECT_EQ(rt_.LiveObjects().size(), before);
}

TEST_F(ParkingChapterBuild, EveryLevelHasItsBayCornersAndObstaclesWired) {
  Build(1);
  ASSERT_EQ(Root().LevelsArray.size(), 10u);
  // Only level 1 is started, yet all ten must be built and wired. Levels count from 1 and
  // LevelsArray from 0, hence the n - 1.
  for (int n = 1; n <= 10; ++n) {
    engine::SceneObject& level = Level(n);
    EXPECT_EQ(Root().LevelsArray[n - 1].Get(), &level);
    engine::SceneObject* bay = level.FindChild("Bay");
    ASSERT_NE(bay, nullptr) << n;
    auto* handler = bay->GetComponent<LevelCompleteHandler>();
    ASSERT_NE(handler, nullptr);
    // Every corner carries its own number, 1 to 4, and points at the handler of its own bay. A
    // corner tied to another level's handler would report to the wrong bay.
    for (int c = 1; c <= 4; ++c) {
      auto* checker = bay->FindChild("Corner_" + std::to_string(c))->GetComponent<ParkingChecker>();
      ASSERT_NE(checker, nullptr);
      EXPECT_EQ(checker->check, c);
      EXPECT_EQ(checker->levelComplete.Get(), handler);
    }
    engine::SceneObject* obstacles = level.FindChild("Obstacles");
    ASSERT_GT(obstacles->ChildCount(), 0u);
    for (std::size_t i = 0; i < obstacles->ChildCount(); ++i) {
      EXPECT_NE(obstacles->Child(i)->GetComponent<LevelFailTrigger>(), nullptr);
      // Obstacles are solid colliders, not triggers, although the component that fails the level
      // on them is called a trigger.
      EXPECT_FALSE(obstacles->Child(i)->GetComponent<engine::BoxCollider>()->IsTrigger());
    }
  }
  // Covers the trigger child of every taxi in the chapter, not just the one in use.
  for (const engine::ObjectRef& taxi : Root().vehicles) EXPECT_EQ(taxi->FindChild("MyCar_Trig")->Layer(), 11);
}

TEST_F(ParkingChapterBuild, WarpTaxiBayStandsItSquarelyInTheBayAndItParks) {
  Build(2);
  auto result = RunParkingCommand(rt_, {"warp", "taxi", "bay"});
  // The two checks differ: an empty result means the words are not a parking command, while an
  // error text means they are but could not be carried out.
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->error.empty()) << result->error;
  Run(2);
  // Only the ground offset is compared; height is left out.
  const engine::Vec3 d = Taxi()->WorldPosition() - Bay().WorldPosition();
  EXPECT_LT(std::abs(d.x), 0.05f);
  EXPECT_LT(std::abs(d.z), 0.05f);
  EXPECT_TRUE(CompleteShown());
  // The key is "LevelUnlocked1" followed by the level number, so level 2 gives "LevelUnlocked12".
  // It does not mean level twelve.
  EXPECT_EQ(rt_.Settings().GetInt("LevelUnlocked12", 0), 1);
}

// The chapter's bay to reverse into, and how a taxi stood squarely in it fares by its heading against the bay's.
constexpr int kReversingLevel = 8;
// `turnDeg` is added to the bay's own yaw: 0 points the taxi the way the bay faces, 180 the
// opposite way.
struct Heading {
  const char* name;
  float turnDeg;
  bool parks;
};
class ReversingBay : public ParkingScene, public testing::WithParamInterface<Heading> {};

TEST_P(ReversingBay, ParksATaxiFacingOutAndNotOneDrivenIn) {
  Build(kReversingLevel);
  // The level number is fixed above, so this stops the test with a clear message if the chapter's
  // levels are ever reordered.
  ASSERT_TRUE(Handler().mustFaceOut) << "level " << kReversingLevel << " is not the reversing bay";
  const engine::Vec3 f = Bay().Forward();
  // Yaw is measured from the z axis towards x, so x comes first in atan2: a forward of (1, 0, 0)
  // gives 90 degrees and (0, 0, 1) gives 0.
  const float bayYaw = std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
  ASSERT_TRUE(engine::PlaceCarAtRest(*Taxi(), Bay().WorldPosition(), bayYaw + GetParam().turnDeg));
  Run(2);
  // All four corners are set for either heading, so when the level does not complete, the heading
  // alone is the cause.
  EXPECT_TRUE(Handler().AllCornersSet()) << "stood squarely in the bay either way";
  EXPECT_EQ(CompleteShown(), GetParam().parks);
  EXPECT_EQ(rt_.Settings().GetInt("LevelUnlocked1" + std::to_string(kReversingLevel), 0), GetParam().parks ? 1 : 0);
}
// The heading need not be exact: 172 is 8 degrees short of 180 and still parks. The same 8 degrees
// off the driven-in heading does not help.
INSTANTIATE_TEST_SUITE_P(Cases, ReversingBay,
                         testing::Values(Heading{"DrivenIn", 0, false}, Heading{"SlightlyTurnedIn", 8, false},
                                         Heading{"ReversedIn", 180, true},
                                         Heading{"ReversedInSlightlyTurned", 172, true}),
                         [](const testing::TestParamInfo<Heading>& i) { return std::string(i.param.name); });

// One command and its reply. Where `mine` is false there is no result at all, so `error` is not
// compared.
struct CommandCase {
  const char* name;
  bool parking;
  std::vector<std::string> words;
  bool mine;
  const char* error;  // empty: done or pending
};

class ParkingCommand : public ParkingScene, public testing::WithParamInterface<CommandCase> {};

TEST_P(ParkingCommand, TakesItsOwnWordsAndNamesWhatIsWrong) {
  const CommandCase& c = GetParam();
  if (c.parking) Build(1);
  auto result = RunParkingCommand(rt_, c.words);
  ASSERT_EQ(result.has_value(), c.mine);
  if (!result) return;
  EXPECT_EQ(result->error, c.error);
  // A command that takes time returns something pending. The test only asks whether it was
  // accepted, so the work is given up instead of run to its end.
  if (result->pending) result->pending->Abandon(rt_);
}

// Whether a command is taken can depend on the scene. "drive pickup" is left to others outside
// parking but refused with an error inside it, while "drive bay" is taken in both and fails when
// no level runs. "warp other" is left alone even in a parking level.
const CommandCase kCommands[] = {
    {"BayOutsideParking", false, {"warp", "taxi", "bay"}, true, "no parking level is running"},
    {"DriveBayOutsideParking", false, {"drive", "bay"}, true, "no parking level is running"},
    {"RideTargetsAreNotMine", false, {"drive", "pickup"}, false, ""},
    {"OtherCarIsNotMine", true, {"warp", "other", "hit"}, false, ""},
    {"UnknownDriveTarget", true, {"drive", "pickup"}, true, "no drive target \"pickup\" in a parking level (bay)"},
    {"UnknownPath", true, {"warp", "taxi", "Nowhere/At/All"}, true, "no place or object \"Nowhere/At/All\""},
    {"WarpToAnObstacle", true, {"warp", "taxi", "ParkingLevels/Level_1/Obstacles/crate_3"}, true, ""},
    {"DriveBay", true, {"drive", "bay"}, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, ParkingCommand, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<CommandCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace taxi::modestest
