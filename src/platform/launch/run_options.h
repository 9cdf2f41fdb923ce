#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
struct StoredValue;
}

namespace engine::launch {

// The command line every frame source shares (the desktop adds its own options and refuses --fps):
//   [--scene NAME] [--data DIR] [--config FILE] [--pref KEY=VALUE]... [--seed N] [--fps N]
//   [--script FILE] [--trace FILE] [--max-seconds S] [--audio-out FILE.wav]
struct RunOptions {
  std::string scene;                                // empty: the app's first scene
  std::optional<std::filesystem::path> dataDir;     // empty: a temporary folder removed at exit
  std::optional<std::filesystem::path> configFile;  // simulated services, "-": standard input; empty: all succeed
  std::vector<std::pair<std::string, std::string>> prefs;  // stored before the first frame, in order
  std::uint64_t seed = 1;
  int fps = 60;                                    // frames per second of real time
  std::optional<std::string> scriptFile;           // "-": standard input
  std::optional<std::filesystem::path> traceFile;  // empty: standard output
  std::optional<double> maxSeconds;                // run length without a script (default 60)
  // What the mixer would play for the run, written there as a WAV file (media::AudioRecorder): the stored volumes
  // apply, and the sound is muted while the app is unfocused or a full-screen ad is on screen, as in the window.
  std::optional<std::filesystem::path> audioOut;
};

struct CommandLine {
  RunOptions options;
  bool help = false;
  std::string error;  // non-empty: the command line is bad
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);

// A stored value from the command line (--pref): an integer, or a float when it has a point. False when it is
// neither, or out of the stored value's range.
bool ParsePrefValue(const std::string& text, StoredValue& out);

}  // namespace engine::launch
