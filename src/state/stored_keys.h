#pragma once

#include <string>
#include <string_view>

namespace taxi {

// Values of the "CurrentMode" key.
namespace game_mode {
inline constexpr int kRide = 0;  // taxi levels with passengers
inline constexpr int kParking = 1;
inline constexpr int kFree = 2;
inline constexpr int kOffroad = 3;  // ride-style levels of the offroad chapter
}  // namespace game_mode

// Level numbers of every level-based mode run from kFirstLevel to kLastLevel.
inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 10;

// Vehicles of the garage and of the gameplay scene's templates ("Taxi_1" to "Taxi_8"); vehicle numbers run from 0
// to kTaxiCount - 1.
inline constexpr int kTaxiCount = 8;

// Keys of the stored settings. All values are integers except kUserLevelLtv (float). The mode, the free-mode
// vehicle and the coin balance are MyGameConstants' (my_game_constants.h).
namespace stored_keys {

// Progress and selection.
inline constexpr const char* kCurrentLevel = "CurrentLevel";  // level number in the current mode
inline constexpr const char* kCurrentTaxi = "CurrentTaxi";    // 0-based vehicle number

// One-time flags and counters (0 = not yet, 1 = done).
inline constexpr const char* kIsFirstTimeUser = "IsFirstTimeUser";
inline constexpr const char* kAppOpen = "AppOpen";
inline constexpr const char* kReload = "Reload";
inline constexpr const char* kRateNever = "RateNever";
inline constexpr const char* kRateCount = "RateCount";  // a count, not a flag
inline constexpr const char* kRateDialogShow = "rateDialoug_show";
inline constexpr const char* kFirstTimeTone = "FirstTimeTone";
inline constexpr const char* kTutorialFirstTime = "TutorialFirstTime";

// Choices of the player.
inline constexpr const char* kHideDrivingControls = "HideDrivingControls";  // 1: the on-screen pedals hidden

// Advertising and analytics package.
inline constexpr const char* kSdkSessionNumber = "SDKsessionNumber";
inline constexpr const char* kEnableNoInternetCheck = "EnableNoInternetCheck";
inline constexpr const char* kUserLevelLtv = "userLevelLTV";  // float: accumulated ad revenue
inline constexpr const char* kUserHasReviewed = "userhasreviewed";

// Prefixes of the composite keys below.
inline constexpr const char* kLevelUnlockedPrefix = "LevelUnlocked";
inline constexpr const char* kUnlockModePrefix = "Unlock_Mode";
inline constexpr const char* kUnlockedTaxisPrefix = "Unlocked_Taxis";
inline constexpr const char* kLevelStarsPrefix = "LevelStars";
inline constexpr const char* kTaxiPrefix = "Taxi";
inline constexpr const char* kStrengthSuffix = "Strength";

// Collisions a ride level survives when the strength key is absent (it is never written).
inline constexpr int kDefaultTaxiStrength = 5;

// Composite keys: prefix and plain decimal numbers, no padding or separators (mode 0, level 10 ->
// "LevelUnlocked010"). Any int is accepted; negative numbers keep their sign.

// Highest unlocked level of `mode`.
std::string LevelUnlocked(int mode);
// Unlock flag of the level card at 0-based position `card` of `mode` (card n shows level n + 1).
std::string LevelUnlocked(int mode, int card);
// Unlock flag of a game mode.
std::string UnlockMode(int mode);
// Stars earned on level `level` (1-based) of `mode`: the most its complete dialogs have shown, 0 before the first win.
std::string LevelStars(int mode, int level);
// Ownership flag of 0-based vehicle `vehicle`.
std::string UnlockedTaxis(int vehicle);
// Collision limit of 0-based vehicle `vehicle` ("Taxi2Strength").
std::string TaxiStrength(int vehicle);

// Progress a player earns or pays for: the balance, the selections and every unlock. These reach the disk when the
// piece of game code that wrote them ends; other keys wait for the next scene change, focus loss or quit.
bool IsProgressKey(std::string_view key);

}  // namespace stored_keys
}  // namespace taxi
