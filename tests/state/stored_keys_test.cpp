#include <string>

#include <gtest/gtest.h>

#include "state/my_game_constants.h"
#include "state/stored_keys.h"

namespace {

namespace keys = taxi::stored_keys;

TEST(StoredKeys, CompositeKeysConcatenatePlainNumbers) {
  struct Case {
    std::string built;
    const char* expected;
  };
  const Case cases[] = {
      {keys::LevelUnlocked(taxi::game_mode::kRide, 10), "LevelUnlocked010"},
      {keys::LevelUnlocked(taxi::game_mode::kOffroad, 0), "LevelUnlocked30"},
      {keys::LevelUnlocked(taxi::game_mode::kParking), "LevelUnlocked1"},
      {keys::UnlockMode(taxi::game_mode::kFree), "Unlock_Mode2"},
      {keys::UnlockedTaxis(0), "Unlocked_Taxis0"},
      {keys::UnlockedTaxis(12), "Unlocked_Taxis12"},
      {keys::TaxiStrength(2), "Taxi2Strength"},
      {keys::TaxiStrength(10), "Taxi10Strength"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built, c.expected);
}

TEST(StoredKeys, SharedConstantsNameTheSameKeysAsTheKeyList) {
  EXPECT_EQ(taxi::MyGameConstants::CurrentCar, keys::kCurrentCar);
  EXPECT_EQ(taxi::MyGameConstants::CurrentMode, keys::kCurrentMode);
  EXPECT_EQ(taxi::MyGameConstants::MyCoins, keys::kMyCoins);
}

}  // namespace
