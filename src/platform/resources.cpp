/*
 * Picks the content folder from the environment or the build and reads whole text files out of it
 * by relative name, with nothing cached between calls.
 */
#include "platform/resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef TAXI_DEFAULT_CONTENT_DIR
#define TAXI_DEFAULT_CONTENT_DIR "content"
#endif

namespace engine {

std::filesystem::path Resources::DefaultContentDir() {
  if (const char* env = std::getenv("TAXI_CONTENT_DIR"); env && *env) return env;
  return TAXI_DEFAULT_CONTENT_DIR;
}

std::optional<std::string> Resources::LoadText(const std::string& name) const {
  std::filesystem::path rel(name);
  if (name.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  // A directory called `levels` fails the regular-file test, so asking for `levels` can still find
  // `levels.json`.
  for (const char* ext : {"", ".txt", ".json"}) {
    std::filesystem::path file = dir_ / (name + ext);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return std::nullopt;
}

}  // namespace engine
