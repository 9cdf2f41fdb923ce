/*
 * Pins the exact text of the keys under which progress is stored, since a renamed key would leave
 * existing saves unread. One test compares the built composite keys with literals in memory. The
 * other goes through a settings file in a temporary directory: it writes through the constants and
 * key builders, saves, closes the store, then reads back by literal name from a second store on
 * the same file.
 */
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/stored_settings.h"

#include "state/my_game_constants.h"
#include "state/stored_keys.h"

namespace {

namespace fs = std::filesystem;
namespace keys = taxi::stored_keys;

TEST(StoredKeys, CompositeKeysConcatenatePlainNumbers) {
  struct Case {
    std::string built;
    const char* expected;
  };
  // Mode and level are joined with no separator or padding: mode 0 with level 10 gives "010", and
  // leaving the level out ends the key after the mode digit.
  const Case cases[] = {
      {keys::LevelUnlocked(taxi::game_mode::kRide, 10), "LevelUnlocked010"},
      {keys::LevelUnlocked(taxi::game_mode::kOffroad, 0), "LevelUnlocked30"},
      {keys::LevelUnlocked(taxi::game_mode::kParking), "LevelUnlocked1"},
      {keys::UnlockMode(taxi::game_mode::kFree), "Unlock_Mode2"},
      {keys::UnlockedTaxis(0), "Unlocked_Taxis0"},
      {keys::UnlockedTaxis(12), "Unlocked_Taxis12"},
      {keys::TaxiStrength(2), "Taxi2Strength"},
      {keys::TaxiStrength(10), "Taxi10Strength"},
      {keys::LevelStars(taxi::game_mode::kParking, 10), "LevelStars110"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

// Saved progress is found only under the name it was saved with, so each constant must stay the exact name the game
// stores. Every key is written with its own value to a file, and read back by its literal name from a fresh store.
class StoredKeysOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id plus a random number keeps test processes running at the same time out of each
    // other's directory.
    dir_ = fs::temp_directory_path() /
           ("stored_keys_test-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload reports a failed removal through ec instead of throwing, so cleanup
    // can't fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Each call opens the same path, so a second store sees only what reached the file. The callback
  // captures the fixture, which must outlive the store.
  std::unique_ptr<engine::StoredSettings> Open() {
    return engine::StoredSettings::Open(dir_ / "settings.db", [this](const std::string& m) { reports.push_back(m); });
  }

  std::vector<std::string> reports;

 private:
  fs::path dir_;
};

TEST_F(StoredKeysOnDisk, EveryKeyIsSavedUnderTheNameTheGameStores) {
  struct Case {
    std::string key;
    const char* stored;
  };
  // Order matters: a row's position fixes its value, 101 for the first and 105 for MyCoins, in
  // both loops.
  const Case ints[] = {
      {taxi::MyGameConstants::CurrentMode, "CurrentMode"},
      {keys::kCurrentLevel, "CurrentLevel"},
      {keys::kCurrentTaxi, "CurrentTaxi"},
      {taxi::MyGameConstants::CurrentCar, "CurrentCar"},
      {taxi::MyGameConstants::MyCoins, "MyCoins"},
      {keys::kIsFirstTimeUser, "IsFirstTimeUser"},
      {keys::kAppOpen, "AppOpen"},
      {keys::kReload, "Reload"},
      {keys::kRateNever, "RateNever"},
      {keys::kRateCount, "RateCount"},
      {keys::kRateDialogShow, "rateDialoug_show"},
      {keys::kFirstTimeTone, "FirstTimeTone"},
      {keys::kTutorialFirstTime, "TutorialFirstTime"},
      {keys::kSdkSessionNumber, "SDKsessionNumber"},
      {keys::kEnableNoInternetCheck, "EnableNoInternetCheck"},
      {keys::kUserHasReviewed, "userhasreviewed"},
      {keys::LevelUnlocked(taxi::game_mode::kParking), "LevelUnlocked1"},
      {keys::LevelUnlocked(taxi::game_mode::kRide, 1), "LevelUnlocked01"},
      {keys::UnlockMode(taxi::game_mode::kOffroad), "Unlock_Mode3"},
      {keys::UnlockedTaxis(3), "Unlocked_Taxis3"},
      {keys::TaxiStrength(0), "Taxi0Strength"},
  };
  {
    // The inner scope destroys this store before the file is opened again.
    auto store = Open();
    int value = 100;
    for (const Case& c : ints) store->SetInt(c.key, ++value);
    store->SetFloat(keys::kUserLevelLtv, 0.75f);
    ASSERT_TRUE(store->Save());
  }

  auto reopened = Open();
  EXPECT_THAT(reports, ::testing::IsEmpty());
  int value = 100;
  // The fallback of -1 is never a written value, so a missing key fails here.
  for (const Case& c : ints) EXPECT_EQ(reopened->GetInt(c.stored, -1), ++value) << c.stored;
  // 0.75 is exact in binary, so plain equality holds.
  EXPECT_EQ(reopened->GetFloat("userLevelLTV", -1), 0.75f);
  // No two constants share a name.
  EXPECT_EQ(reopened->All().size(), std::size(ints) + 1);
}

}  // namespace
