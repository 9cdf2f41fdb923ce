/*
 * Composes the names under which progress is stored and recognises those that count as progress.
 * The builders append decimal numbers to shared prefixes, so changing a prefix or the order of the
 * parts leaves values already saved under the old names unfound.
 */
#include "state/stored_keys.h"

#include "state/my_game_constants.h"

namespace taxi::stored_keys {

std::string LevelUnlocked(int mode) { return kLevelUnlockedPrefix + std::to_string(mode); }

// The numbers are joined without a separator: mode 2, card 3 ends in "23".
std::string LevelUnlocked(int mode, int card) {
  return kLevelUnlockedPrefix + std::to_string(mode) + std::to_string(card);
}

std::string LevelStars(int mode, int level) { return kLevelStarsPrefix + std::to_string(mode) + std::to_string(level); }

std::string UnlockMode(int mode) { return kUnlockModePrefix + std::to_string(mode); }

std::string UnlockedTaxis(int vehicle) { return kUnlockedTaxisPrefix + std::to_string(vehicle); }

std::string TaxiStrength(int vehicle) { return kTaxiPrefix + std::to_string(vehicle) + kStrengthSuffix; }

bool IsProgressKey(std::string_view key) {
  const std::string_view exactKeys[] = {
      MyGameConstants::CurrentMode, kCurrentLevel,   kCurrentTaxi, MyGameConstants::CurrentCar,
      MyGameConstants::MyCoins,     kIsFirstTimeUser};
  for (std::string_view exact : exactKeys)
    if (key == exact) return true;
  // A prefix match covers whatever number follows, so new modes, cards, levels or vehicles need no
  // change here.
  for (std::string_view prefix : {kLevelUnlockedPrefix, kUnlockModePrefix, kUnlockedTaxisPrefix, kLevelStarsPrefix})
    if (key.starts_with(prefix)) return true;
  return false;
}

}  // namespace taxi::stored_keys
