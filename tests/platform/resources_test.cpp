// Text resources by name from the content folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/resources.h"
#include "platform/runtime.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// A content folder inside a scratch folder, with a secret file next to it (outside the content).
class ResourcesTest : public ::testing::Test {
 protected:
  // Builds a new tree for each test. The random suffix keeps test processes that run at the same
  // time out of each other's folders.
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("resources_test-" + std::to_string(random()));
    content_ = root_ / "content";
    fs::create_directories(content_ / "levels");
    // Sits beside the content folder, so "../secret" leads to a file that really exists, and an
    // empty result for it means refusal rather than a missing file.
    Write(root_ / "secret.txt", "outside");
    Write(content_ / "plain", "plain text");
    Write(content_ / "greeting.txt", "hello");
    Write(content_ / "levels" / "one.json", "{\"level\": 1}");
    // The paired files settle the lookup order: "both" has a bare file and a .txt, "pick" has a
    // .txt and a .json, and the differing texts show which one was read.
    Write(content_ / "both", "no extension");
    Write(content_ / "both.txt", "txt");
    Write(content_ / "pick.txt", "txt wins");
    Write(content_ / "pick.json", "json");
  }
  void TearDown() override {
    // The overload taking an error code reports a failed removal there instead of throwing out of
    // the teardown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
  // statement, so the text is on disk before a test reads it.
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

  fs::path root_;
  fs::path content_;
};

TEST_F(ResourcesTest, LoadsByNameWithTheFirstOfNoExtensionTxtAndJson) {
  engine::Resources resources(content_);
  EXPECT_EQ(resources.LoadText("plain"), "plain text");
  EXPECT_EQ(resources.LoadText("greeting"), "hello");
  EXPECT_EQ(resources.LoadText("greeting.txt"), "hello");
  EXPECT_EQ(resources.LoadText("levels/one"), "{\"level\": 1}");
  EXPECT_EQ(resources.LoadText("both"), "no extension");
  EXPECT_EQ(resources.LoadText("pick"), "txt wins");
  EXPECT_EQ(resources.LoadText("missing"), std::nullopt);
  EXPECT_EQ(resources.LoadText("levels"), std::nullopt) << "a folder is not a text";
}

TEST_F(ResourcesTest, NamesThatWouldLeaveTheContentFolderAreRefused) {
  engine::Resources resources(content_);
  // Without this file the refusals below would also pass for names that simply do not exist.
  ASSERT_TRUE(fs::exists(content_ / ".." / "secret.txt"));
  const std::string refused[] = {
      "../secret",
      "../secret.txt",
      "levels/../../secret",
      "./../secret",
      "..",
      (root_ / "secret.txt").string(),
      (content_ / "greeting.txt").string(),  // absolute, even inside the folder
      "/etc/hostname",
      "",
  };
  for (const std::string& name : refused) EXPECT_EQ(resources.LoadText(name), std::nullopt) << '"' << name << '"';
}

TEST_F(ResourcesTest, RuntimeReadsFromTheFolderItWasGiven) {
  engine::Runtime::Options options;
  options.contentDir = content_;
  engine::Runtime rt(std::move(options));
  EXPECT_EQ(rt.Content().Dir(), content_);
  EXPECT_EQ(rt.Content().LoadText("greeting"), "hello");
  EXPECT_EQ(rt.Content().LoadText("../secret"), std::nullopt);
}

}  // namespace
}  // namespace enginetest
