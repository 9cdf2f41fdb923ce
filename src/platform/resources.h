#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Text resources by name, read from the content folder: `name`, `name.txt` or `name.json`, first found wins.
// Names are relative paths inside the folder; names that would leave it are refused.
class Resources {
 public:
  explicit Resources(std::filesystem::path contentDir) : dir_(std::move(contentDir)) {}

  // The folder from TAXI_CONTENT_DIR when set, else the one the build knows.
  static std::filesystem::path DefaultContentDir();

  const std::filesystem::path& Dir() const { return dir_; }
  std::optional<std::string> LoadText(const std::string& name) const;

 private:
  std::filesystem::path dir_;
};

}  // namespace engine
