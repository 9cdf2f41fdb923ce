/*
 * Builds the fixed table of game modes and answers lookups in it. Each row starts in Row with the
 * identifying values, and a function per mode then switches on what departs from the defaults in
 * ModeTraits. A stored mode number passes from StoredModeTraits to ModeTraitsOf, which searches
 * the table and falls back to a neutral row.
 */
#include "state/mode_traits.h"

#include <array>

#include "platform/stored_settings.h"
#include "state/my_game_constants.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

// Fields not passed here keep their header defaults, so a mode function states only its
// differences. The string views are stored uncopied; the text behind them must outlive the row, as
// string literals do.
constexpr ModeTraits Row(int mode, std::string_view name, ModePlay play, std::string_view chapter,
                         std::string_view levelsDocument) {
  ModeTraits t;
  t.mode = mode;
  t.name = name;
  t.play = play;
  t.chapter = chapter;
  t.levelsDocument = levelsDocument;
  return t;
}

constexpr ModeTraits Ride() {
  ModeTraits t = Row(game_mode::kRide, "ride", ModePlay::Fares, "city", "levels/ride");
  t.callScene = true;
  t.freezeTaxiOnPause = true;
  t.sun = ModeSun::City;
  t.logsLevelSuccess = true;
  t.logsLevelFail = true;
  return t;
}

constexpr ModeTraits Parking() {
  ModeTraits t = Row(game_mode::kParking, "parking", ModePlay::Parking, "parking", "levels/parking");
  // The parking levels start on their own, with the bay in view instead of the map.
  t.miniMapAtStart = false;
  return t;
}

constexpr ModeTraits Free() {
  ModeTraits t = Row(game_mode::kFree, "free", ModePlay::FreeDrive, "city", "");
  t.freeModePanel = true;
  return t;
}

constexpr ModeTraits Offroad() {
  ModeTraits t = Row(game_mode::kOffroad, "offroad", ModePlay::Fares, "offroad", "levels/offroad");
  t.callScene = true;
  t.sun = ModeSun::Offroad;
  t.miniMapCamera = MiniMapCamera::Offroad;
  t.logsLevelSuccess = true;
  return t;
}

constexpr std::array<ModeTraits, 4> kModes = {Ride(), Parking(), Free(), Offroad()};

}  // namespace

std::string ModeTraits::LevelUnlockedKey() const { return stored_keys::LevelUnlocked(mode); }

std::string ModeTraits::LevelUnlockedKey(int card) const { return stored_keys::LevelUnlocked(mode, card); }

std::span<const ModeTraits> AllModeTraits() { return kModes; }

// Returns a copy because the fallback row exists in no table. Mode 99, say, matches nothing and
// yields a row named "none" with mode 99.
ModeTraits ModeTraitsOf(int mode) {
  for (const ModeTraits& t : kModes)
    if (t.mode == mode) return t;
  return Row(mode, "none", ModePlay::None, "city", "");
}

ModeTraits StoredModeTraits(const engine::StoredSettings& prefs) {
  return ModeTraitsOf(prefs.GetInt(MyGameConstants::CurrentMode, 0));
}

}  // namespace taxi
