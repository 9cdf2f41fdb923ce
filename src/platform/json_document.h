#pragma once

#include <initializer_list>
#include <set>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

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

}  // namespace engine::json_document
