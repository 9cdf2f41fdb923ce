/*
 * Turns one JSON object of the service configuration into typed values, using the caller's
 * fall-back and reporting through the sink wherever a member has the wrong shape. Each typed read
 * goes through Take, which finds the member and records its key; the destructor compares that
 * record with the object and reports whatever is left. A reader borrows the JSON rather than
 * owning it, so the document must outlive the reader and its children. The remote values are read
 * through the same class, with a size-capped helper for those kept in files.
 */
#include "platform/services/sim_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <sstream>
#include <system_error>

namespace engine::services {

Answers::Answers(std::vector<bool> steps) : steps_(std::move(steps)) {
  // Next indexes steps_ without a check, so the list must hold at least one entry; an empty one
  // becomes a single yes.
  if (steps_.empty()) steps_.push_back(true);
}

bool Answers::Next() {
  const bool answer = steps_[next_];
  // The index stops on the last entry, which then repeats: [true, false] answers true, false,
  // false and so on.
  if (next_ + 1 < steps_.size()) ++next_;
  return answer;
}

ConfigReader::ConfigReader(const nlohmann::json* node, std::string path, ProblemSink sink)
    : node_(node), path_(std::move(path)), sink_(std::move(sink)) {
  // A JSON null is a node too, so it is reported here, unlike a null pointer. Clearing node_ makes
  // later reads fall back silently and turns off the unknown-key check.
  if (node_ && !node_->is_object()) {
    if (sink_)
      sink_((path_.empty() ? std::string("the configuration") : path_) + ": expected an object; defaults used");
    node_ = nullptr;
  }
}

ConfigReader::ConfigReader(ConfigReader&& other) noexcept
    : node_(other.node_), path_(std::move(other.path_)), sink_(std::move(other.sink_)), read_(std::move(other.read_)) {
  // With node_ cleared the moved-from reader's destructor returns at once, so only the new owner,
  // which now holds the record of read keys, reports unknown members.
  other.node_ = nullptr;
}

ConfigReader::~ConfigReader() {
  // Runs when the reader's scope ends, so the sink and whatever it refers to must still be usable
  // then.
  if (!node_ || !sink_) return;
  for (const auto& [key, value] : node_->items())
    if (!read_.contains(key)) sink_(PathOf(key) + ": unknown key, ignored");
}

// With path "store.review" the key "launch" gives "store.review.launch"; with an empty path the
// key stands alone.
std::string ConfigReader::PathOf(std::string_view key) const {
  return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

void ConfigReader::Problem(std::string_view key, const std::string& what) const {
  if (sink_) sink_(PathOf(key) + ": " + what);
}

bool ConfigReader::Has(std::string_view key) const { return node_ && node_->contains(key); }

const nlohmann::json* ConfigReader::Take(std::string_view key) {
  if (!node_) return nullptr;
  auto it = node_->find(key);
  if (it == node_->end()) return nullptr;
  // Recorded before the caller checks the type, so a member of the wrong type is reported for that
  // alone and not again as unknown. The pointer returned leads into the borrowed document.
  read_.emplace(key);
  return &*it;
}

ConfigReader ConfigReader::Child(std::string_view key) {
  const nlohmann::json* member = Take(key);
  if (member && !member->is_object()) {
    Problem(key, "expected an object; defaults used");
    // The child gets null instead of the bad member, because its constructor would report the same
    // problem a second time.
    member = nullptr;
  }
  return ConfigReader(member, PathOf(key), sink_);
}

bool ConfigReader::Bool(std::string_view key, bool fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  if (v->is_boolean()) return v->get<bool>();
  Problem(key, std::string("expected true or false; using ") + (fallback ? "true" : "false"));
  return fallback;
}

double ConfigReader::Number(std::string_view key, double fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  if (v->is_number()) {
    const double d = v->get<double>();
    if (std::isfinite(d)) return d;
  }
  std::ostringstream text;
  text << "expected a number; using " << fallback;
  Problem(key, text.str());
  return fallback;
}

double ConfigReader::Seconds(std::string_view key, double fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  if (v->is_number()) {
    const double d = v->get<double>();
    // A negative or non-finite number falls through to the same report as a wrong type, so -1
    // gives the fall-back.
    if (std::isfinite(d) && d >= 0) return d;
  }
  std::ostringstream text;
  text << "expected seconds (a number >= 0); using " << fallback;
  Problem(key, text.str());
  return fallback;
}

std::int64_t ConfigReader::Integer(std::string_view key, std::int64_t fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  // Judged by how the number is stored, not by its value: 3 is accepted, while 3.0 is held as a
  // floating-point number and reported.
  if (v->is_number_integer()) return v->get<std::int64_t>();
  Problem(key, "expected a whole number; using " + std::to_string(fallback));
  return fallback;
}

std::string ConfigReader::Text(std::string_view key, const std::string& fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  if (v->is_string()) return v->get<std::string>();
  Problem(key, "expected a text; using \"" + fallback + "\"");
  return fallback;
}

std::string ConfigReader::Choice(std::string_view key, std::initializer_list<std::string_view> options,
                                 const std::string& fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    // The match is exact, including case. The fall-back is not checked against the options, so
    // callers must pass one they can handle.
    for (std::string_view o : options)
      if (s == o) return s;
  }
  std::string list;
  for (std::string_view o : options) list += (list.empty() ? "\"" : ", \"") + std::string(o) + "\"";
  Problem(key, "expected one of " + list + "; using \"" + fallback + "\"");
  return fallback;
}

Answers ConfigReader::AnswersOf(std::string_view key, const Answers& fallback) {
  const nlohmann::json* v = Take(key);
  if (!v) return fallback;
  if (v->is_string()) {
    if (*v == "always") return Answers::Always();
    if (*v == "never") return Answers::Never();
  }
  if (v->is_array() && !v->empty()) {
    std::vector<bool> steps;
    for (const auto& e : *v) {
      if (!e.is_boolean()) {
        // One entry that is not a boolean rejects the whole list: [true, 1] is emptied here, fails
        // the check after the loop and ends in the report and the fall-back.
        steps.clear();
        break;
      }
      steps.push_back(e.get<bool>());
    }
    if (!steps.empty()) return Answers(std::move(steps));
  }
  Problem(key, "expected \"always\", \"never\" or a list of true and false; using the default");
  return fallback;
}

CallbackThread ConfigReader::Thread(std::string_view key) {
  return Choice(key, {"main", "other"}, "main") == "other" ? CallbackThread::Other : CallbackThread::Main;
}

std::map<std::string, double, std::less<>> ConfigReader::Latencies(std::string_view key,
                                                                   std::initializer_list<const char*> steps) {
  std::map<std::string, double, std::less<>> out;
  // Each step gets its entry before anything is read, so callers can use at() with these names
  // whichever return is taken.
  for (const char* s : steps) out[s] = 0;
  const nlohmann::json* v = Take(key);
  if (!v) return out;
  if (v->is_number()) {
    const double d = v->get<double>();
    if (std::isfinite(d) && d >= 0) {
      for (auto& [step, seconds] : out) seconds = d;
      return out;
    }
  } else if (v->is_object()) {
    // The inner reader reports a bad value under its step's path and, when it ends, names outside
    // the steps as unknown. For steps "update" and "form", {"update": 2} gives 2 and 0.
    ConfigReader inner(v, PathOf(key), sink_);
    for (auto& [step, seconds] : out) seconds = inner.Seconds(step, 0);
    return out;
  }
  std::string list;
  for (const char* s : steps) list += (list.empty() ? "" : ", ") + std::string(s);
  Problem(key, "expected seconds (a number >= 0) or an object of seconds per step (" + list + "); using 0");
  return out;
}

namespace {

// A bounded read that stops at the cap whatever the file claims as its size (files of /proc say 0), of regular
// files only (a device or a pipe could hang the run or never end).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path, std::string& error) {
  // O_NONBLOCK keeps the open itself from waiting on a pipe with no writer. The type is checked
  // afterwards on the descriptor, so the check applies to the very file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    error = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
    return std::nullopt;
  }
  std::string text;
  char buffer[65536];
  while (text.size() <= kMaxRemoteFileBytes) {
    // Allows one byte beyond the cap, which is how an oversized file is told from one that just
    // fits: 8388608 bytes pass, while reaching 8388609 ends the loop and is refused below.
    const std::size_t want = std::min(sizeof buffer, kMaxRemoteFileBytes + 1 - text.size());
    const ssize_t n = ::read(fd, buffer, want);
    // A signal interrupted the read before any data came; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // The message is built before the close, which could overwrite errno.
      error = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (text.size() > kMaxRemoteFileBytes) {
    error = "larger than " + std::to_string(kMaxRemoteFileBytes) + " bytes";
    return std::nullopt;
  }
  return text;
}

}  // namespace

std::map<std::string, std::string> ReadRemoteValues(ConfigReader& parent, std::string_view key,
                                                    const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  ConfigReader values = parent.Child(key);
  const nlohmann::json* node = values.Node();
  if (!node) return out;
  for (const auto& [name, value] : node->items()) {
    // Any name is allowed here, so each is marked as read; otherwise the reader would report all
    // of them as unknown when it ends.
    values.Take(name);
    const std::string path = values.PathOf(name);
    if (value.is_string()) {
      out[name] = value.get<std::string>();
    } else if (value.is_boolean()) {
      out[name] = value.get<bool>() ? "true" : "false";
    } else if (value.is_number()) {
      out[name] = value.dump();
    } else if (value.is_object() && value.size() == 1 && value.contains("file")) {
      // Only an object whose sole member is "file" names a file; {"file": "a", "x": 1} goes to the
      // branch for documents and is kept as JSON text.
      const nlohmann::json& file = value["file"];
      if (!file.is_string() || file.get<std::string>().empty()) {
        values.Problem(name, "\"file\" should name a file; the key is left out");
        continue;
      }
      std::filesystem::path p = file.get<std::string>();
      // An absolute path ignores the folder. With an empty folder a relative path is left to the
      // process's working directory.
      if (p.is_relative() && !folder.empty()) p = folder / p;
      std::string error;
      if (auto text = ReadTextFile(p, error))
        out[name] = std::move(*text);
      else
        values.Problem(name, "file " + p.string() + " " + error + "; the key is left out");
    } else if (value.is_object() || value.is_array()) {
      out[name] = value.dump();
    } else {
      // A JSON null ends up here, so it cannot be used to give a key an empty value.
      values.Problem(name, "expected a text, number, boolean, document or {\"file\": path}; the key is left out");
    }
  }
  return out;
}

}  // namespace engine::services
