/*
 * Turns the text of a runner script into a list of typed commands, or into a single error that
 * carries the number of the failing line. ParseScript goes line by line: Tokenize cuts a line into
 * words, the first word picks a branch, and that branch checks its arguments and fills the
 * ScriptCommand fields of its kind. Nothing is run here, and record kinds, targets and object
 * paths are checked for their shape alone.
 */
#include "platform/launch/script.h"

#include "platform/compat/charconv.h"
#include "platform/launch/input_file.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <sstream>

namespace engine::launch {
namespace {

// Splits a line into tokens; a quoted stretch joins the token it belongs to.
bool Tokenize(const std::string& line, std::vector<std::string>& out, std::string& error) {
  std::string current;
  // Kept apart from `current` being empty, so that "" still yields a token, an empty one.
  bool inToken = false;
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inQuotes) {
      // Inside quotes a backslash escapes only a quote or another backslash; before any other
      // character it stays in the text, so "a\b" keeps all three characters.
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        current += line[++i];
      } else if (c == '"') {
        inQuotes = false;
      } else {
        current += c;
      }
      continue;
    }
    // Reached only outside quotes. The comment may start inside a word: `a#b` leaves the token
    // `a`.
    if (c == '#') break;
    if (c == '"') {
      inQuotes = true;
      inToken = true;
      continue;
    }
    // Counting \r as a blank lets scripts with Windows line ends parse, since getline strips only
    // the \n.
    if (c == ' ' || c == '\t' || c == '\r') {
      if (inToken) out.push_back(std::move(current));
      // A moved-from string has no promised content, so it is cleared before the next token.
      current.clear();
      inToken = false;
      continue;
    }
    current += c;
    inToken = true;
  }
  // Each line is tokenized by itself, so a quoted value cannot run on into the next line.
  if (inQuotes) {
    error = "unterminated quoted value";
    return false;
  }
  if (inToken) out.push_back(std::move(current));
  return true;
}

// The whole token must be a number: `5s` fails because the conversion stops before the end.
bool ParseNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  // std::from_chars takes a minus sign but no plus, so a leading plus is skipped here.
  if (*begin == '+') ++begin;
  auto [ptr, ec] = compat::FromChars(begin, end, out);
  // NaN compares false with every bound and would slip through the callers' range tests, so values
  // that are not finite are refused here.
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// A bound as people write it: 100, not 100.000000.
std::string Plain(double value) {
  // Meant for whole bounds: a fraction would be rounded away in the message.
  std::ostringstream text;
  text << std::fixed << std::setprecision(0) << value;
  return text.str();
}

bool ParseOnOff(const std::string& s, bool& out) {
  // The comma expression sets `out`, then returns true. For any other word, `ON` included, `out`
  // keeps its value.
  if (s == "on") return out = true, true;
  if (s == "off") return out = false, true;
  return false;
}

}  // namespace

// An error discards the commands gathered so far, so the caller gets either the full list or the
// first error. A script without commands gives an empty list, not an error.
std::variant<std::vector<ScriptCommand>, ScriptError> ParseScript(const std::string& text) {
  std::vector<ScriptCommand> commands;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number matches what an editor
    // shows.
    ++number;
    if (line.size() > kMaxScriptLineBytes) {
      return ScriptError{number,
                         "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes: " + Excerpt(line)};
    }
    std::vector<std::string> tokens;
    std::string error;
    if (!Tokenize(line, tokens, error)) return ScriptError{number, error};
    if (tokens.empty()) continue;

    ScriptCommand cmd;
    cmd.line = number;
    // At least one token exists here, so a last non-blank character is found. Indentation and a
    // trailing comment stay in the text.
    cmd.text = line.substr(0, line.find_last_not_of(" \t\r") + 1);
    const std::string& name = tokens[0];
    const std::size_t args = tokens.size() - 1;
    // `name` and this lambda refer into `tokens`, which must therefore stay unchanged for the rest
    // of the pass.
    auto fail = [&](const std::string& message) { return ScriptError{number, Excerpt(name) + ": " + message}; };
    // A time the runner can count in frames without overflow.
    auto parseTime = [](const std::string& token, double& seconds) {
      // Only the upper bound is shared; the lower one is left to the callers, as `wait` accepts 0
      // and `within` does not.
      return ParseNumber(token, seconds) && seconds <= kMaxSeconds;
    };
    const std::string maxText = std::to_string(static_cast<long long>(kMaxSeconds));

    if (name == "wait") {
      cmd.kind = ScriptCommand::Kind::Wait;
      if (args != 1) return fail("expects one argument, the seconds to run (wait S)");
      if (!parseTime(tokens[1], cmd.seconds) || cmd.seconds < 0)
        return fail("seconds must be a number of 0 or more and at most " + maxText + ", got \"" + Excerpt(tokens[1]) +
                    "\"");
    } else if (name == "until") {
      cmd.kind = ScriptCommand::Kind::Until;
      cmd.seconds = kDefaultUntilSeconds;
      if (args < 1) return fail("expects a record kind (until KIND [FIELD=VALUE]... [within S])");
      cmd.recordKind = tokens[1];
      // Catches a forgotten record kind, as in `until state=done`.
      if (cmd.recordKind.find('=') != std::string::npos)
        return fail("the first argument is a record kind, got \"" + Excerpt(cmd.recordKind) + "\"");
      std::size_t i = 2;
      for (; i < tokens.size(); ++i) {
        if (tokens[i] == "within") break;
        std::size_t eq = tokens[i].find('=');
        // The first equals sign splits the pair, so `a=b=c` is field `a` with value `b=c`. The
        // value may be empty, the field name may not.
        if (eq == std::string::npos || eq == 0)
          return fail("expected FIELD=VALUE or \"within S\", got \"" + Excerpt(tokens[i]) + "\"");
        cmd.fields.emplace_back(tokens[i].substr(0, eq), tokens[i].substr(eq + 1));
      }
      if (i < tokens.size()) {
        // In `until ad id=3 within 5` there are 5 tokens and `within` is at index 3, so 3 + 2 must
        // equal 5.
        if (i + 2 != tokens.size()) return fail("\"within\" takes one number and ends the command");
        if (!parseTime(tokens[i + 1], cmd.seconds) || cmd.seconds <= 0)
          return fail("within: seconds must be a number above 0 and at most " + maxText + ", got \"" +
                      Excerpt(tokens[i + 1]) + "\"");
      }
    } else if (name == "press") {
      cmd.kind = ScriptCommand::Kind::Press;
      if (args < 1 || args > 2) return fail("expects Type.Method and an optional argument");
      cmd.target = tokens[1];
      std::size_t dot = cmd.target.find('.');
      // Exactly one dot with text on both sides: `Shop.Buy` passes, while `.Buy`, `Shop.` and
      // `A.B.C` fail.
      if (dot == std::string::npos || dot == 0 || dot + 1 == cmd.target.size() ||
          cmd.target.find('.', dot + 1) != std::string::npos)
        return fail("target must be Type.Method, got \"" + Excerpt(cmd.target) + "\"");
      // Left unset when absent, which differs from an empty argument written as "".
      if (args == 2) cmd.argument = tokens[2];
    } else if (name == "touch") {
      cmd.kind = ScriptCommand::Kind::Touch;
      if (args != 0) return fail("takes no argument");
    } else if (name == "focus" || name == "network") {
      cmd.kind = name == "focus" ? ScriptCommand::Kind::Focus : ScriptCommand::Kind::Network;
      if (args != 1 || !ParseOnOff(tokens[1], cmd.on)) return fail("expects on or off");
    } else if (name == "timescale") {
      cmd.kind = ScriptCommand::Kind::TimeScale;
      if (args != 1) return fail("expects one number");
      if (!ParseNumber(tokens[1], cmd.value) || cmd.value < 0 || cmd.value > kMaxTimeScale)
        return fail("the time scale must be a number of 0 or more and at most " + Plain(kMaxTimeScale) + ", got \"" +
                    Excerpt(tokens[1]) + "\"");
    } else if (name == "quit") {
      cmd.kind = ScriptCommand::Kind::Quit;
      if (args != 0) return fail("takes no argument");
    } else if (name == "expect") {
      cmd.kind = ScriptCommand::Kind::Expect;
      if (args < 1) return fail("expects an object path (expect PATH [active=true|false] [near=X,Y,Z,R])");
      cmd.path = tokens[1];
      // Options may come in any order; a repeated one overrides the earlier.
      for (std::size_t i = 2; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "active=true" || t == "active=false") {
          cmd.active = t == "active=true";
        } else if (t.rfind("near=", 0) == 0) {
          std::array<double, 4> v{};
          // Skips the five characters of `near=`.
          std::size_t start = 5;
          bool ok = true;
          for (int k = 0; k < 4 && ok; ++k) {
            const std::size_t comma = t.find(',', start);
            const bool last = k == 3;
            // The first three numbers need a comma after them and the fourth must have none, so
            // too few or too many values both fail. For `near=1,2,3,4` the numbers start at 5, 7,
            // 9 and 11.
            if (last != (comma == std::string::npos)) ok = false;
            if (!ok) break;
            ok = ParseNumber(t.substr(start, last ? std::string::npos : comma - start), v[static_cast<std::size_t>(k)]);
            // After the fourth number `comma` is npos and the sum wraps to 0, but the loop ends
            // without using `start` again.
            start = comma + 1;
          }
          for (const double c : v) ok = ok && std::fabs(c) <= kMaxCoordinate;
          if (!ok || v[3] < 0)
            return fail("near takes X,Y,Z,R with R of 0 or more, each at most " + Plain(kMaxCoordinate) +
                        " in size, got \"" + Excerpt(t) + "\"");
          cmd.near = v;
        } else {
          return fail("expected active=true, active=false or near=X,Y,Z,R, got \"" + Excerpt(t) + "\"");
        }
      }
    } else if (name == "ad") {
      cmd.kind = ScriptCommand::Kind::Ad;
      if (args != 1 || (tokens[1] != "close" && tokens[1] != "reward" && tokens[1] != "click" && tokens[1] != "fail"))
        return fail("expects close, reward, click or fail (ad close|reward|click|fail)");
      cmd.adAction = tokens[1];
    } else if (name == "inspect") {
      cmd.kind = ScriptCommand::Kind::Inspect;
      if (args != 1) return fail("expects one object path");
      cmd.path = tokens[1];
    } else if (name == "package") {
      cmd.kind = ScriptCommand::Kind::Package;
      if (args < 1) return fail("expects an operation and its arguments (package OPERATION [ARG]...)");
      // The command's name is left out here, whereas `warp` and `drive` keep it as the first word.
      cmd.words.assign(tokens.begin() + 1, tokens.end());
    } else if (name == "warp") {
      cmd.kind = ScriptCommand::Kind::Warp;
      if (args != 2) return fail("expects who and where (warp taxi|other TARGET)");
      if (tokens[1] != "taxi" && tokens[1] != "other")
        return fail("the first argument is taxi or other, got \"" + Excerpt(tokens[1]) + "\"");
      if (tokens[2].empty()) return fail("the target must not be empty");
      cmd.words.assign(tokens.begin(), tokens.end());
      // `warp` has no `within`, so its limit is fixed to the default of `until`.
      cmd.seconds = kDefaultUntilSeconds;
    } else if (name == "drive") {
      cmd.kind = ScriptCommand::Kind::Drive;
      cmd.seconds = kDefaultDriveSeconds;
      // Two arguments are refused because `within` would lack its number.
      if (args != 1 && args != 3) return fail("expects a target and an optional limit (drive TARGET [within S])");
      if (tokens[1].empty()) return fail("the target must not be empty");
      if (args == 3) {
        if (tokens[2] != "within")
          return fail("expected \"within S\" after the target, got \"" + Excerpt(tokens[2]) + "\"");
        if (!parseTime(tokens[3], cmd.seconds) || cmd.seconds <= 0)
          return fail("within: seconds must be a number above 0 and at most " + maxText + ", got \"" +
                      Excerpt(tokens[3]) + "\"");
      }
      // Keeps `drive` and the target; the limit already sits in `seconds`.
      cmd.words.assign(tokens.begin(), tokens.begin() + 2);
    } else if (name == "control") {
      cmd.kind = ScriptCommand::Kind::Control;
      if (args != 2) return fail("expects a control and on or off (control throttle|brake|left|right on|off)");
      if (tokens[1] != "throttle" && tokens[1] != "brake" && tokens[1] != "left" && tokens[1] != "right")
        return fail("the control is throttle, brake, left or right, got \"" + Excerpt(tokens[1]) + "\"");
      if (!ParseOnOff(tokens[2], cmd.on))
        return fail("expects on or off after the control, got \"" + Excerpt(tokens[2]) + "\"");
      cmd.control = tokens[1];
    } else if (name == "key") {
      cmd.kind = ScriptCommand::Kind::Key;
      if (args != 2 || tokens[1].empty()) return fail("expects a key's name and down or up (key NAME down|up)");
      if (tokens[2] != "down" && tokens[2] != "up")
        return fail("expects down or up after the key, got \"" + Excerpt(tokens[2]) + "\"");
      cmd.key = tokens[1];
      cmd.on = tokens[2] == "down";
    } else if (name == "click") {
      cmd.kind = ScriptCommand::Kind::Click;
      double x = 0, y = 0;
      // Two numbers mean a point in the window. Anything else is read as a target, so `click 10`
      // fails for want of a dot.
      if (args == 2 && ParseNumber(tokens[1], x) && ParseNumber(tokens[2], y)) {
        if (x < 0 || y < 0 || x > kMaxPixel || y > kMaxPixel)
          return fail("the point's pixels must be 0 or more and at most " + Plain(kMaxPixel));
        cmd.point = std::array<double, 2>{x, y};
      } else {
        if (args < 1 || args > 2) return fail("expects X Y in window pixels or Type.Method and an optional argument");
        cmd.target = tokens[1];
        const std::size_t dot = cmd.target.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == cmd.target.size() ||
            cmd.target.find('.', dot + 1) != std::string::npos)
          return fail("target must be X Y or Type.Method, got \"" + Excerpt(cmd.target) + "\"");
        if (args == 2) cmd.argument = tokens[2];
      }
    } else if (name == "screenshot") {
      cmd.kind = ScriptCommand::Kind::Screenshot;
      if (args != 1 || tokens[1].empty()) return fail("expects one file name (screenshot FILE)");
      cmd.path = tokens[1];
    } else {
      // Built directly because `fail` would put the unknown name in front a second time.
      return ScriptError{number, "unknown command \"" + Excerpt(name) + "\""};
    }
    commands.push_back(std::move(cmd));
  }
  return commands;
}

}  // namespace engine::launch
