#pragma once

#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json_depth.h"
#include "platform/math.h"

// The pieces of a strict reader of a JSON content document: every key known, every member present, and an error
// that says where ("levels[2].spawn: missing \"position\"").
namespace engine::json_document {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] inline void Fail(const std::string& where, const std::string& what) { throw Error(where + ": " + what); }

// `object` is an object whose keys are all among `keys`.
inline void OnlyKeys(const nlohmann::json& object, std::initializer_list<const char*> keys, const std::string& where) {
  if (!object.is_object()) Fail(where, "expected an object");
  const std::set<std::string> known(keys.begin(), keys.end());
  for (auto it = object.begin(); it != object.end(); ++it)
    if (!known.count(it.key())) Fail(where, "unknown key \"" + it.key() + "\"");
}

inline const nlohmann::json& Member(const nlohmann::json& object, const char* key, const std::string& where) {
  auto it = object.find(key);
  if (it == object.end()) Fail(where, std::string("missing \"") + key + "\"");
  return *it;
}

// A finite number of at most a million in size: content's distances, times and angles.
inline float Number(const nlohmann::json& value, const std::string& where) {
  if (!value.is_number()) Fail(where, "expected a number");
  const double d = value.get<double>();
  if (!std::isfinite(d) || std::abs(d) > 1e6) Fail(where, "out of range");
  return static_cast<float>(d);
}

// [x, y, z] of such numbers.
inline Vec3 Point(const nlohmann::json& value, const std::string& where) {
  if (!value.is_array() || value.size() != 3) Fail(where, "expected [x, y, z]");
  return {Number(value[0], where + "[0]"), Number(value[1], where + "[1]"), Number(value[2], where + "[2]")};
}

// Reads `text` as a document `label` with `read(root)`: nothing, and `error` set to "<label>: <why>", when it nests
// deeper than `maxDepth`, is not JSON (a number that overflows included), or `read` fails (through Fail, a wrong JSON
// type or any other exception).
template <class T, class Read>
std::optional<T> ReadDocument(std::string_view text, const std::string& label, int maxDepth, std::string* error,
                              Read&& read) {
  auto failed = [&](const std::string& why) -> std::optional<T> {
    if (error) *error = label + ": " + why;
    return std::nullopt;
  };
  if (FirstTooDeep(text, maxDepth)) return failed("nested too deeply");
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // A syntax error and a number too large for a double ([1e400]) alike: the text is not a document we can read.
    return failed(std::string("not JSON (") + e.what() + ")");
  }
  try {
    return read(root);
  } catch (const Error& e) {
    return failed(e.what());
  } catch (const std::exception& e) {
    // A wrong JSON type, a missing element: whatever the reader stumbles on refuses the document, never the caller.
    return failed(e.what());
  }
}

}  // namespace engine::json_document
