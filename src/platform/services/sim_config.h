#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::services {

// Which thread a simulated callback comes from, where the party's interface allows another one.
enum class CallbackThread { Main, Other };

// Yes/no answers, one per attempt: "always", "never", or a list such as [true, false, true] whose last entry holds
// once it is reached.
class Answers {
 public:
  Answers() = default;  // always yes
  explicit Answers(std::vector<bool> steps);
  static Answers Always() { return Answers({true}); }
  static Answers Never() { return Answers({false}); }
  bool Next();

 private:
  std::vector<bool> steps_{true};
  std::size_t next_ = 0;
};

using ProblemSink = std::function<void(const std::string&)>;

// Reads one object of the service configuration. Every read names its fall-back; a member of the wrong type is
// reported and falls back; members that no read asked for are reported as unknown when the reader ends. Reports
// go to the sink once each, with the member's dotted path.
class ConfigReader {
 public:
  // `node` may be null (absent: every read falls back silently) or not an object (reported once).
  ConfigReader(const nlohmann::json* node, std::string path, ProblemSink sink);
  ConfigReader(ConfigReader&& other) noexcept;
  ConfigReader(const ConfigReader&) = delete;
  ConfigReader& operator=(const ConfigReader&) = delete;
  ConfigReader& operator=(ConfigReader&&) = delete;
  ~ConfigReader();

  bool Has(std::string_view key) const;
  // An object member; absent or of the wrong type (reported): a reader with no members.
  ConfigReader Child(std::string_view key);
  bool Bool(std::string_view key, bool fallback);
  // A finite number >= 0.
  double Seconds(std::string_view key, double fallback);
  double Number(std::string_view key, double fallback);
  std::int64_t Integer(std::string_view key, std::int64_t fallback);
  std::string Text(std::string_view key, const std::string& fallback);
  // One of `options`; anything else is reported and falls back.
  std::string Choice(std::string_view key, std::initializer_list<std::string_view> options,
                     const std::string& fallback);
  Answers AnswersOf(std::string_view key, const Answers& fallback);
  // "main" or "other"; main when absent.
  CallbackThread Thread(std::string_view key = "thread");
  // Latency in seconds of each of `steps`: the member is one number for every step, or an object naming some of
  // them; 0 for any step not given.
  std::map<std::string, double, std::less<>> Latencies(std::string_view key, std::initializer_list<const char*> steps);
  // The raw member, marked as read; nullptr when absent.
  const nlohmann::json* Take(std::string_view key);

  // The object read; nullptr when absent or not an object.
  const nlohmann::json* Node() const { return node_; }
  const std::string& Path() const { return path_; }
  std::string PathOf(std::string_view key) const;
  void Problem(std::string_view key, const std::string& what) const;

 private:
  const nlohmann::json* node_ = nullptr;
  std::string path_;
  ProblemSink sink_;
  std::set<std::string, std::less<>> read_;
};

// Remote values named in the configuration: `"KEY": value` where a text, number or boolean is the value itself, an
// object with one member "file" names a file whose text is the value (a relative path is read from `folder`), and
// any other object or array is the value as compact JSON text. A value that cannot be read is reported and left
// out.
std::map<std::string, std::string> ReadRemoteValues(ConfigReader& parent, std::string_view key,
                                                    const std::filesystem::path& folder);

// Files named by the configuration are read up to this size; a larger one is reported and left out.
inline constexpr std::size_t kMaxRemoteFileBytes = 8u << 20;

}  // namespace engine::services
