#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine::launch {

// One line of a runner script.
struct ScriptCommand {
  enum class Kind {
    Wait,
    Until,
    Press,
    Touch,
    Focus,
    Network,
    TimeScale,
    Quit,
    Expect,
    Inspect,
    Ad,
    Package,
    Warp,
    Drive,
    Control,
    Key,
    Click,
    Screenshot
  };

  Kind kind = Kind::Wait;
  int line = 0;            // 1-based line in the script
  std::string text;        // the command as written, for messages
  double seconds = 0;      // wait: real seconds; until, drive: the limit (default 30; drive: 180 s of game time)
  std::string recordKind;  // until: trace record kind
  std::vector<std::pair<std::string, std::string>> fields;  // until: FIELD=VALUE pairs
  std::string target;                                       // press: "Type.Method"
  std::optional<std::string> argument;                      // press: the binding's argument text
  bool on = false;                                          // focus, network
  double value = 0;                                         // timescale
  std::string path;                                         // expect, inspect: the object's path
  std::optional<bool> active;                               // expect: active in the hierarchy
  std::optional<std::array<double, 4>> near;                // expect: x, y, z and the radius in metres
  std::string adAction;                                     // ad: "close", "reward", "click" or "fail"
  std::vector<std::string>
      words;            // package: the operation, then its arguments; warp, drive: every word, the name first
  std::string control;  // control: "throttle", "brake", "left" or "right" (and `on`)
  std::string key;      // key: the key's name (and `on` for down)
  std::optional<std::array<double, 2>> point;  // click: window pixels from the top left (else `target`, `argument`)
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a whole script: one command a line, `#` starts a comment outside double quotes, values may be double-quoted
// (with \" and \\ escapes) to hold spaces. The first bad line stops the parse.
std::variant<std::vector<ScriptCommand>, ScriptError> ParseScript(const std::string& text);

// Default limit of `until` in seconds.
inline constexpr double kDefaultUntilSeconds = 30.0;
// Default limit of `drive` in seconds of game (scaled) time: a drive across the city with a turn or two to spare.
inline constexpr double kDefaultDriveSeconds = 180.0;
// The longest time a script or the command line may name (`wait`, `within`, --max-seconds), about 11.6 days:
// at 1,000 frames a second that is 10^9 frames, far from any overflow.
inline constexpr double kMaxSeconds = 1'000'000.0;
// The largest time scale a script may set: far faster than any test needs, far from overflowing a frame's steps.
inline constexpr double kMaxTimeScale = 100.0;
// The largest coordinate or radius of `expect ... near=` in metres, and the largest pixel of `click X Y`.
inline constexpr double kMaxCoordinate = 1'000'000.0;
inline constexpr double kMaxPixel = 100'000.0;
// The longest script line, in bytes.
inline constexpr std::size_t kMaxScriptLineBytes = 4096;

}  // namespace engine::launch
