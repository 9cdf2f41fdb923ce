#pragma once

#include <span>
#include <string>
#include <string_view>

namespace engine {
class StoredSettings;
}

namespace taxi {

// What a level of a mode asks of the player, and so which flow, objective and readouts the gameplay scene wires.
enum class ModePlay {
  None,       // a stored number that names no mode: nothing mode-specific is wired
  Fares,      // pick a passenger up and drive them to the drop-off
  Parking,    // park in the marked bay
  FreeDrive,  // drive the city at will, with optional tasks
};

// Which chapter's sun the day-night cycle moves.
enum class ModeSun { None, City, Offroad };

// Which of the HUD's two map cameras the minimap shows.
enum class MiniMapCamera { City, Offroad };

// How one game mode differs from the others. Every place where the mode matters reads these instead of comparing
// mode numbers, so that a new mode is one row of the table in mode_traits.cpp.
struct ModeTraits {
  int mode = -1;                    // its "CurrentMode" value
  std::string_view name;            // a readable name: "ride", "parking", "free", "offroad"
  ModePlay play = ModePlay::None;   // what its levels ask of the player
  std::string_view chapter;         // the world chapter its gameplay scene builds ("city", "offroad", "parking")
  std::string_view levelsDocument;  // the level documents it plays; empty when it has no numbered levels
  // A ride-style level: the opening call scene (or the second one), the route events, the first-play tutorial,
  // the threat monitors and the bootstrap's delayed level start, under the HUD's cut-scene parent.
  bool callScene = false;
  // Pause rules: every mode stops time behind the pause dialog; this one also holds the taxi still.
  bool freezeTaxiOnPause = false;
  // HUD pieces.
  bool miniMapAtStart = true;   // the minimap stays up when the mode's level starts
  bool freeModePanel = false;   // the free-mode panel and the free-mode ad loader
  ModeSun sun = ModeSun::None;  // the directional light the day-night cycle drives
  MiniMapCamera miniMapCamera = MiniMapCamera::City;
  // Analytics events of the result dialogs ("Level Success", "Level Fail").
  bool logsLevelSuccess = false;
  bool logsLevelFail = false;

  // The stored-key prefix of the mode's progress: "LevelUnlocked" followed by the mode number (stored_keys.h), the
  // highest unlocked level without a card number, one card's flag with it.
  std::string LevelUnlockedKey() const;
  std::string LevelUnlockedKey(int card) const;
};

// The rows of every mode, in "CurrentMode" order.
std::span<const ModeTraits> AllModeTraits();

// The traits of `mode`; a number that names no mode gets the neutral row (ModePlay::None, the city chapter, no call
// scene, no HUD piece of its own), which keeps the number itself for its stored keys.
ModeTraits ModeTraitsOf(int mode);

// The traits of the stored "CurrentMode" (read with default 0).
ModeTraits StoredModeTraits(const engine::StoredSettings& prefs);

}  // namespace taxi
