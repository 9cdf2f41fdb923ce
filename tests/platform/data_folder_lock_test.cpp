/*
 * Checks that a folder lock admits one holder at a time and that a refused attempt explains itself
 * through a failure code and a message. Each test gets a fresh temporary directory. Attempts go
 * through one helper that writes into shared fixture fields, so those describe the latest attempt
 * only.
 */
#include "platform/data_folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes running side by side out of each
    // other's folders.
    dir_ = fs::temp_directory_path() / ("data-folder-lock-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::optional<DataFolderLock> Acquire(const fs::path& folder) {
    message_.clear();
    return DataFolderLock::TryAcquire(folder, failure_, message_);
  }

  fs::path dir_;
  DataFolderLock::Failure failure_{};
  std::string message_;
};

TEST_F(DataFolder, OneHolderAtATimeUntilTheLockIsReleased) {
  std::optional<DataFolderLock> first = Acquire(dir_);
  ASSERT_TRUE(first.has_value()) << message_;

  EXPECT_FALSE(Acquire(dir_).has_value());
  EXPECT_EQ(failure_, DataFolderLock::Failure::Busy);
  EXPECT_NE(message_.find(dir_.string()), std::string::npos) << message_;
  EXPECT_NE(message_.find("in use"), std::string::npos) << message_;

  // Moving the lock keeps it held.
  std::optional<DataFolderLock> moved = std::move(first);
  // A moved-from optional still holds a value, so this destroys the emptied lock object, which
  // must not release what was moved out.
  first.reset();
  EXPECT_FALSE(Acquire(dir_).has_value());

  moved.reset();
  EXPECT_TRUE(Acquire(dir_).has_value()) << message_;
  EXPECT_TRUE(fs::exists(dir_ / DataFolderLock::kFileName));
}

TEST_F(DataFolder, AFolderWhereNoFileCanBeCreatedIsReportedAsUnwritable) {
  // Nothing can be created beneath a regular file, whatever rights the user has, so this works
  // even for root.
  std::ofstream(dir_ / "plain-file") << "not a folder";
  EXPECT_FALSE(Acquire(dir_ / "plain-file").has_value());
  EXPECT_EQ(failure_, DataFolderLock::Failure::Unwritable);
  EXPECT_NE(message_.find("cannot be written"), std::string::npos) << message_;
}

}  // namespace
}  // namespace engine
