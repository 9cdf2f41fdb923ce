/*
 * Turns the argument list into a CommandLine holding the options, a help flag or an error text.
 * Arguments are read left to right as pairs of option and value, and parsing stops at the first
 * one it can't accept, so the options may be half filled when an error is set. Numbers must use up
 * their whole text and pass a range check before they are stored.
 */
#include "platform/launch/run_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "platform/compat/charconv.h"
#include "platform/launch/input_file.h"
#include "platform/launch/script.h"
#include "platform/stored_settings.h"

namespace engine::launch {
namespace {

// from_chars stops quietly at the first character it can't use, so the end pointer is compared
// too: "12x" fails although `out` may already hold 12. Use `out` only after a true result.
bool ParseInt64(const std::string& s, std::int64_t& out) {
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size();
}

// The finite check matters to callers, since NaN compares false with any bound and would pass
// their range tests.
bool ParseDouble(const std::string& s, double& out) {
  auto [ptr, ec] = compat::FromChars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && ptr == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

bool ParsePrefValue(const std::string& text, StoredValue& out) {
  // The point alone picks the type: "1" is stored as an int, "1.0" as a float, and "1e3" fails as
  // an integer.
  if (text.find('.') != std::string::npos) {
    double d;
    // The limit sits just below the largest float, which keeps the narrowing cast in range.
    if (!ParseDouble(text, d) || std::fabs(d) > 3.4e38) return false;
    out = StoredValue::OfFloat(static_cast<float>(d));
    return true;
  }
  std::int64_t i;
  if (!ParseInt64(text, i) || i < INT32_MIN || i > INT32_MAX) return false;
  out = StoredValue::OfInt(static_cast<int>(i));
  return true;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  RunOptions& o = cl.options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once, leaving later arguments unchecked; an earlier error wins over help.
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
      return cl;
    }
    static const char* const kWithValue[] = {"--scene", "--data",   "--config", "--pref",        "--seed",
                                             "--fps",   "--script", "--trace",  "--max-seconds", "--audio-out"};
    bool known = std::find(std::begin(kWithValue), std::end(kWithValue), arg) != std::end(kWithValue);
    if (!known) {
      cl.error = "unknown option \"" + arg + "\"";
      return cl;
    }
    if (i + 1 >= args.size()) {
      cl.error = arg + " needs a value";
      return cl;
    }
    // The next argument is taken whatever it looks like, so `--scene --help` names a scene.
    const std::string& value = args[++i];
    if (arg == "--scene") {
      o.scene = value;
    } else if (arg == "--data") {
      o.dataDir = value;
    } else if (arg == "--config") {
      o.configFile = value;
    } else if (arg == "--pref") {
      std::size_t eq = value.find('=');
      StoredValue parsed;
      if (eq == std::string::npos || eq == 0) {
        cl.error = "--pref expects KEY=VALUE, got \"" + value + "\"";
        return cl;
      }
      if (!ParsePrefValue(value.substr(eq + 1), parsed)) {
        cl.error = "--pref " + value + ": the value must be an integer, or a number with a point for a float";
        return cl;
      }
      // `parsed` serves only as a check; the text itself is kept, and repeated prefs add up in
      // order.
      o.prefs.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else if (arg == "--seed") {
      std::uint64_t seed;
      // An unsigned target makes "-1" fail instead of wrapping round.
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size()) {
        cl.error = "--seed expects a whole number of 0 or more, got \"" + value + "\"";
        return cl;
      }
      o.seed = seed;
    } else if (arg == "--fps") {
      std::int64_t fps;
      if (!ParseInt64(value, fps) || fps < 1 || fps > 1000) {
        cl.error = "--fps expects a whole number from 1 to 1000, got \"" + value + "\"";
        return cl;
      }
      o.fps = static_cast<int>(fps);
    } else if (arg == "--script") {
      o.scriptFile = value;
    } else if (arg == "--trace") {
      o.traceFile = value;
    } else if (arg == "--audio-out") {
      o.audioOut = value;
    } else if (arg == "--max-seconds") {
      double s;
      if (!ParseDouble(value, s) || s <= 0 || s > kMaxSeconds) {
        cl.error = "--max-seconds expects a number above 0 and at most " +
                   std::to_string(static_cast<long long>(kMaxSeconds)) + ", got \"" + Excerpt(value) + "\"";
        return cl;
      }
      o.maxSeconds = s;
    }
  }
  // Checked after the loop because the two options may come in either order.
  if (o.scriptFile == "-" && o.configFile == std::filesystem::path("-")) {
    cl.error = "--script - and --config - cannot both read standard input";
  }
  return cl;
}

}  // namespace engine::launch
