#pragma once

#include <string>

#include "platform/component.h"

namespace taxi {

// Stored-settings key names that several components share. Holds no per-instance state.
class MyGameConstants : public engine::ComponentOf<MyGameConstants> {
 public:
  static constexpr const char* kTypeName = "MyGameConstants";

  // Key of the free-mode vehicle index (integer, read with default 0).
  static inline const std::string CurrentCar = "CurrentCar";
  // Key of the game mode about to be played (integer, see game_mode in stored_keys.h).
  static inline const std::string CurrentMode = "CurrentMode";
  // Key of the coin balance (integer).
  static inline const std::string MyCoins = "MyCoins";
};

}  // namespace taxi
