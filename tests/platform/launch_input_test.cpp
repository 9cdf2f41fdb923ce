/*
 * Checks the bounds on what a launch reads from outside and on what its errors repeat.
 * ReadInputFile turns a path into text or a refusal, and ParseConfig turns text into a JSON object
 * or a refusal. Both return an empty optional and fill the error string when they refuse. Excerpt
 * shortens long text without splitting a character.
 */
#include "platform/launch/input_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace engine::launch {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class InputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("headless-input-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the bytes unchanged and returns the path. The temporary stream closes at the end of its
  // statement, so the file is complete before it is read.
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path file = dir_ / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file.string();
  }

  fs::path dir_;
};

TEST_F(InputFile, ReadsUpToItsBoundAndRefusesFoldersMissingFilesLargerOnesAndNulBytes) {
  struct Case {
    std::string path;
    const char* refusal;  // nullptr: read
  };
  fs::create_directories(dir_ / "folder");
  // A file of exactly 100 bytes is read and one of 101 is refused. The s suffix keeps the bytes
  // after the NUL, which a plain literal would drop.
  const Case cases[] = {
      {Write("exact.txt", std::string(100, 'a')), nullptr},
      {Write("over.txt", std::string(101, 'a')), "larger than 100 bytes"},
      {Write("empty.txt", ""), nullptr},
      {(dir_ / "folder").string(), "is a folder"},
      {(dir_ / "missing.txt").string(), "cannot read"},
      {Write("nul.txt", "wait 1\nwait\0 2\n"s), "NUL byte (line 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    const auto text = ReadInputFile(c.path, 100, error);
    if (!c.refusal) {
      ASSERT_TRUE(text.has_value()) << error;
      // Of the two files that are read, the other is empty: it must give empty text, not a
      // refusal.
      EXPECT_EQ(*text, std::string(c.path.find("exact") != std::string::npos ? 100 : 0, 'a'));
    } else {
      EXPECT_FALSE(text.has_value());
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
}

TEST(Config, NestingIsBoundedOutsideStringsAndErrorsAreShort) {
  // The outer object is one level, so depth - 1 arrays go inside it: nested(64) is an object
  // around 63 arrays.
  auto nested = [](int depth) {
    return "{\"a\": " + std::string(static_cast<std::size_t>(depth - 1), '[') +
           std::string(static_cast<std::size_t>(depth - 1), ']') + "}";
  };
  struct Case {
    std::string text;
    const char* refusal;  // nullptr: parsed
  };
  // Brackets inside a string do not count as nesting, nor does the one after an escaped quote,
  // which must not end the string.
  const Case cases[] = {
      {nested(kMaxConfigDepth), nullptr},
      {nested(kMaxConfigDepth + 1), "more than 64 deep (line 1)"},
      {"{\"a\": \"" + std::string(1000, '[') + "\", \"b\\\"[\": 1}", nullptr},
      {"[1, 2]", "must hold a JSON object"},
      {"{\n\"a\": \"" + std::string(5000, 'x'), "not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string error;
    const auto value = ParseConfig(c.text, error);
    if (!c.refusal) {
      EXPECT_TRUE(value.has_value()) << error;
    } else {
      EXPECT_FALSE(value.has_value());
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      // The last case is over 5000 bytes long, so a message that repeated its input would fail
      // here.
      EXPECT_LT(error.size(), 300u);
    }
  }
}

TEST(Excerpt, CutsLongTextBeforeAUtf8SequenceAndMarksTheCut) {
  EXPECT_EQ(Excerpt("short", 10), "short");
  EXPECT_EQ(Excerpt("exactly10!", 10), "exactly10!");
  EXPECT_EQ(Excerpt("abcdefghijk", 10), "abcdefghij...");
  // "é" is two bytes; a cut at byte 5 would split it.
  EXPECT_EQ(Excerpt("abcd\xc3\xa9xyz", 5), "abcd...");
}

}  // namespace
}  // namespace engine::launch
