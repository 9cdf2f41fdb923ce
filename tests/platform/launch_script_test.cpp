/*
 * Checks the script language by parsing text and looking at the result, without running a command.
 * ParseScript returns either the list of commands or a single ScriptError with a line number and
 * message. Parse covers the accepting tests by turning an error into a test failure, while the
 * refusing tests read the error directly. Tables of lines pin down the words of the messages, the
 * numeric limits and the length limits.
 */
#include "platform/launch/script.h"

#include <gtest/gtest.h>

namespace engine::launch {
namespace {

// Returns the commands of a script that must be valid. On an error it records a failure and
// returns an empty list, so callers assert the size before they index.
std::vector<ScriptCommand> Parse(const std::string& text) {
  auto result = ParseScript(text);
  if (auto* e = std::get_if<ScriptError>(&result)) {
    ADD_FAILURE() << "line " << e->line << ": " << e->message;
    return {};
  }
  return std::get<std::vector<ScriptCommand>>(result);
}

TEST(HeadlessScript, ParsesEveryCommandWithItsArguments) {
  auto cmds = Parse(
      "# a comment line\n"
      "\n"
      "wait 1.5\n"
      "until hub event=SetTheLevel within 2   # trailing comment\n"
      "until log text=\"Quantora: Init # done\"\n"
      "press GPUIController.Pause\n"
      "press LevelSelection.SelectLevel 3\n"
      "touch\n"
      "focus off\n"
      "network on\n"
      "timescale 0\n"
      "quit\n");
  // Twelve lines give ten commands: the comment line and the blank one produce none.
  ASSERT_EQ(cmds.size(), 10u);
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Wait);
  EXPECT_EQ(cmds[0].line, 3);
  EXPECT_DOUBLE_EQ(cmds[0].seconds, 1.5);

  EXPECT_EQ(cmds[1].kind, ScriptCommand::Kind::Until);
  EXPECT_EQ(cmds[1].recordKind, "hub");
  ASSERT_EQ(cmds[1].fields.size(), 1u);
  EXPECT_EQ(cmds[1].fields[0], (std::pair<std::string, std::string>{"event", "SetTheLevel"}));
  // For until, seconds holds the limit given by within; without one it is kDefaultUntilSeconds, as
  // the next command shows.
  EXPECT_DOUBLE_EQ(cmds[1].seconds, 2);

  EXPECT_EQ(cmds[2].fields[0].second, "Quantora: Init # done") << "quotes keep spaces and #";
  EXPECT_DOUBLE_EQ(cmds[2].seconds, kDefaultUntilSeconds);

  EXPECT_EQ(cmds[3].target, "GPUIController.Pause");
  EXPECT_FALSE(cmds[3].argument.has_value());
  // The argument stays text; parsing does not turn it into a number.
  EXPECT_EQ(cmds[4].argument, std::optional<std::string>("3"));
  EXPECT_EQ(cmds[5].kind, ScriptCommand::Kind::Touch);
  EXPECT_EQ(cmds[6].kind, ScriptCommand::Kind::Focus);
  EXPECT_FALSE(cmds[6].on);
  EXPECT_TRUE(cmds[7].on);
  EXPECT_DOUBLE_EQ(cmds[8].value, 0);
  EXPECT_EQ(cmds[9].kind, ScriptCommand::Kind::Quit);
  EXPECT_EQ(cmds[9].line, 12);
}

TEST(HeadlessScript, UntilTakesSeveralFieldsAndEscapedQuotes) {
  auto cmds = Parse("until scene name=GamePlay how=load\nuntil log text=\"say \\\"hi\\\"\"\n");
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].fields.size(), 2u);
  EXPECT_EQ(cmds[0].fields[1].first, "how");
  // A backslash before a quote puts the quote into the value instead of ending it.
  EXPECT_EQ(cmds[1].fields[0].second, "say \"hi\"");
}

TEST(HeadlessScript, ExpectAndInspectTakeAPathAndTheirChecks) {
  auto cmds = Parse(
      "expect GPUIController/MiniMap active=false\n"
      "expect Taxi_1 near=-409,0,-40.4,2.5 active=true\n"
      "inspect \"Level 3/Drop off\"\n");
  ASSERT_EQ(cmds.size(), 3u);
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Expect);
  EXPECT_EQ(cmds[0].path, "GPUIController/MiniMap");
  EXPECT_EQ(cmds[0].active, std::optional<bool>(false));
  // A check the line does not name stays empty, which keeps it apart from active=false.
  EXPECT_FALSE(cmds[0].near.has_value());
  ASSERT_TRUE(cmds[1].near.has_value());
  // The four numbers are X, Y, Z and the radius R, in that order.
  EXPECT_EQ(*cmds[1].near, (std::array<double, 4>{-409, 0, -40.4, 2.5}));
  EXPECT_EQ(cmds[1].active, std::optional<bool>(true));
  EXPECT_EQ(cmds[2].kind, ScriptCommand::Kind::Inspect);
  // Quotes let an object path contain spaces.
  EXPECT_EQ(cmds[2].path, "Level 3/Drop off");
}

// A script that must be refused, the line the error must name and a fragment its message must
// contain.
struct BadLine {
  const char* script;
  int line;
  const char* mentions;
};

class HeadlessScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(HeadlessScriptErrors, ReportTheLineAndWhatIsWrong) {
  auto result = ParseScript(GetParam().script);
  auto* error = std::get_if<ScriptError>(&result);
  // Stops the test here if the script parsed, since the checks below read through the pointer.
  ASSERT_NE(error, nullptr) << GetParam().script;
  EXPECT_EQ(error->line, GetParam().line);
  EXPECT_NE(error->message.find(GetParam().mentions), std::string::npos) << error->message;
}

// One fault per row, grouped by command. The first row breaks on its second line, which shows that
// the count moves on past a good line. A wait or timescale may be 0, but a within limit must be
// above it, and times end at 1000000 seconds.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessScriptErrors,
    ::testing::Values(
        BadLine{"wait 1\nfly 2\n", 2, "unknown command"}, BadLine{"wait\n", 1, "one argument"},
        BadLine{"wait -1\n", 1, "0 or more"}, BadLine{"wait 1s\n", 1, "1s"}, BadLine{"wait nan\n", 1, "nan"},
        BadLine{"until\n", 1, "record kind"}, BadLine{"until event=X\n", 1, "record kind"},
        BadLine{"until hub event\n", 1, "FIELD=VALUE"}, BadLine{"until hub within\n", 1, "within"},
        BadLine{"until hub within 0\n", 1, "above 0"}, BadLine{"until hub within 2 event=X\n", 1, "ends the command"},
        BadLine{"press Pause\n", 1, "Type.Method"}, BadLine{"press A.B.C\n", 1, "Type.Method"},
        BadLine{"press\n", 1, "Type.Method"}, BadLine{"press A.B 1 2\n", 1, "optional argument"},
        BadLine{"touch 2\n", 1, "no argument"}, BadLine{"focus maybe\n", 1, "on or off"},
        BadLine{"network\n", 1, "on or off"}, BadLine{"timescale -0.5\n", 1, "0 or more"},
        BadLine{"quit now\n", 1, "no argument"}, BadLine{"until log text=\"open\n", 1, "unterminated"},
        BadLine{"expect\n", 1, "object path"}, BadLine{"expect A bright=yes\n", 1, "active=true"},
        BadLine{"expect A near=1,2,3\n", 1, "X,Y,Z,R"}, BadLine{"expect A near=1,2,3,-1\n", 1, "R of 0"},
        BadLine{"inspect\n", 1, "one object path"}, BadLine{"inspect A B\n", 1, "one object path"},
        BadLine{"wait 1000001\n", 1, "at most 1000000"}, BadLine{"wait 1e30\n", 1, "at most 1000000"},
        BadLine{"until hub within 1e300\n", 1, "at most 1000000"}, BadLine{"warp\n", 1, "warp taxi|other"},
        BadLine{"warp taxi\n", 1, "warp taxi|other"}, BadLine{"warp bus pickup\n", 1, "taxi or other"},
        BadLine{"warp other \"\"\n", 1, "not be empty"}, BadLine{"warp taxi a b\n", 1, "warp taxi|other"},
        BadLine{"drive\n", 1, "drive TARGET"}, BadLine{"drive a b\n", 1, "drive TARGET"},
        BadLine{"drive a after 3\n", 1, "within S"}, BadLine{"drive a within 0\n", 1, "above 0"},
        BadLine{"drive a within 2e6\n", 1, "at most 1000000"}, BadLine{"drive \"\" within 3\n", 1, "not be empty"},
        BadLine{"control\n", 1, "control throttle|brake"}, BadLine{"control horn on\n", 1, "throttle, brake"},
        BadLine{"control left\n", 1, "control throttle|brake"}, BadLine{"control left up\n", 1, "on or off"},
        BadLine{"key Up\n", 1, "key NAME down|up"}, BadLine{"key Up on\n", 1, "down or up"},
        BadLine{"click\n", 1, "X Y"}, BadLine{"click 10 -2\n", 1, "0 or more"},
        BadLine{"click Pause\n", 1, "Type.Method"}, BadLine{"click A.B 1 2\n", 1, "X Y"},
        BadLine{"screenshot\n", 1, "screenshot FILE"}, BadLine{"screenshot a b\n", 1, "screenshot FILE"}),
    // The script's words joined by '_', so a failing case names the line it broke on.
    [](const ::testing::TestParamInfo<BadLine>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique within the suite, so a new row must not reduce to the same words as another.
      std::string name;
      for (const char* c = info.param.script; *c; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')) {
          name += *c;
        } else if (*c == '-') {
          // Spelled out to keep the sign visible: "wait -1" becomes wait_minus1, not wait_1.
          name += "minus";
        } else if (!name.empty() && name.back() != '_') {
          // A run of other characters gives one underscore, and none at the start: "press A.B 1 2"
          // becomes press_A_B_1_2.
          name += '_';
        }
      }
      while (!name.empty() && name.back() == '_') name.pop_back();
      return name;
    });

TEST(HeadlessScript, MessagesRepeatOnlyAnExcerptOfALongLineOrToken) {
  // At 3000 characters the token fits within the line limit, so these lines are refused for their
  // content and the message has to shorten the token. The last line, with 5000, is over the limit
  // itself.
  const std::string token(3000, 'x');
  const std::string lines[] = {
      "wait " + token,
      token,
      "until hub " + token,
      "until " + token + "=1",
      "press " + token,
      "timescale " + token,
      "wait 1 " + std::string(5000, 'y'),
  };
  for (const std::string& line : lines) {
    auto result = ParseScript("wait 1\n" + line + "\n");
    auto* error = std::get_if<ScriptError>(&result);
    ASSERT_NE(error, nullptr) << line.substr(0, 20);
    EXPECT_EQ(error->line, 2);
    EXPECT_LT(error->message.size(), 300u) << error->message.substr(0, 300);
    // The dots show that the text was cut, not left out.
    EXPECT_NE(error->message.find("..."), std::string::npos) << error->message.substr(0, 300);
  }
  // "wait 1 #" is 8 bytes, so the line is exactly at the limit. A comment counts towards the
  // length but the newline does not; one more z makes it too long.
  const std::string longest = "wait 1 #" + std::string(kMaxScriptLineBytes - 8, 'z');
  EXPECT_TRUE(std::holds_alternative<std::vector<ScriptCommand>>(ParseScript(longest + "\n")));
  auto tooLong = ParseScript(longest + "z\n");
  ASSERT_TRUE(std::holds_alternative<ScriptError>(tooLong));
  EXPECT_NE(std::get<ScriptError>(tooLong).message.find("longer than 4096 bytes"), std::string::npos);
}

TEST(HeadlessScript, PackageTakesAnOperationAndItsWordsQuotedOrNot) {
  auto cmds = Parse("package ShowInterestitial Menu\npackage _ShowAndroidToastMessage \"two words\" 3\n");
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].kind, ScriptCommand::Kind::Package);
  // The operation is the first word and the command's own name is left out, unlike warp and drive,
  // which keep theirs.
  EXPECT_EQ(cmds[0].words, (std::vector<std::string>{"ShowInterestitial", "Menu"}));
  EXPECT_EQ(cmds[1].words, (std::vector<std::string>{"_ShowAndroidToastMessage", "two words", "3"}));
  auto bare = ParseScript("package\n");
  ASSERT_TRUE(std::holds_alternative<ScriptError>(bare));
  EXPECT_NE(std::get<ScriptError>(bare).message.find("expects an operation"), std::string::npos);
}

// A line that must parse to one command, with the values expected in it. seconds is not compared
// for a control command.
struct GoodLine {
  const char* line;
  ScriptCommand::Kind kind;
  std::vector<std::string> words;
  double seconds;
  std::string control;
  bool on;
};

TEST(HeadlessScript, GameAndControlCommandsKeepTheirWordsLimitsAndSwitches) {
  using K = ScriptCommand::Kind;
  // The second warp row spells the default limit out as 30 seconds, so changing
  // kDefaultUntilSeconds breaks it. A trailing comment after a quoted word is dropped.
  const GoodLine cases[] = {
      {"warp taxi pickup", K::Warp, {"warp", "taxi", "pickup"}, kDefaultUntilSeconds, "", false},
      {"warp other \"object path/Car\"  # quoted", K::Warp, {"warp", "other", "object path/Car"}, 30, "", false},
      {"drive dropoff", K::Drive, {"drive", "dropoff"}, kDefaultDriveSeconds, "", false},
      {"drive spawn within 42.5", K::Drive, {"drive", "spawn"}, 42.5, "", false},
      {"control throttle on", K::Control, {}, 0, "throttle", true},
      {"control right off", K::Control, {}, 0, "right", false},
  };
  for (const GoodLine& c : cases) {
    auto cmds = Parse(std::string(c.line) + "\n");
    ASSERT_EQ(cmds.size(), 1u) << c.line;
    EXPECT_EQ(cmds[0].kind, c.kind) << c.line;
    EXPECT_EQ(cmds[0].words, c.words) << c.line;
    EXPECT_EQ(cmds[0].control, c.control) << c.line;
    EXPECT_EQ(cmds[0].on, c.on) << c.line;
    if (c.kind != K::Control) {
      EXPECT_EQ(cmds[0].seconds, c.seconds) << c.line;
    }
  }
}

TEST(HeadlessScript, WindowCommandsKeepTheirKeyPointButtonAndFile) {
  using K = ScriptCommand::Kind;
  // A click takes either a point in two numbers or a Type.Method with an optional argument; the
  // form decides whether point or target is filled.
  auto cmds = Parse(
      "key Space down\nkey W up\nclick 12 34.5\nclick GPUIController.ShowPauseDialog\n"
      "click Menu.Level 3\nscreenshot \"out dir/shot.png\"\n");
  ASSERT_EQ(cmds.size(), 6u);
  EXPECT_EQ(cmds[0].kind, K::Key);
  EXPECT_EQ(cmds[0].key, "Space");
  // For a key, on means down and off means up.
  EXPECT_TRUE(cmds[0].on);
  EXPECT_EQ(cmds[1].key, "W");
  EXPECT_FALSE(cmds[1].on);
  EXPECT_EQ(cmds[2].kind, K::Click);
  ASSERT_TRUE(cmds[2].point);
  EXPECT_EQ((*cmds[2].point)[0], 12);
  EXPECT_EQ((*cmds[2].point)[1], 34.5);
  // No point here, which is how the two forms of click are told apart.
  EXPECT_FALSE(cmds[3].point);
  EXPECT_EQ(cmds[3].target, "GPUIController.ShowPauseDialog");
  EXPECT_FALSE(cmds[3].argument);
  EXPECT_EQ(cmds[4].argument, std::optional<std::string>("3"));
  EXPECT_EQ(cmds[5].kind, K::Screenshot);
  // The file name goes into path, the field that expect and inspect use for an object.
  EXPECT_EQ(cmds[5].path, "out dir/shot.png");
}

}  // namespace
}  // namespace engine::launch
