#pragma once

#include <functional>
#include <string>

namespace engine {
class Runtime;
}

namespace taxi {

// The deployment's values the game's own screens read (the store's app id, the maker's pages, the cross-promoted
// apps), never written into code, logs or traces. The game declares what it reads here; the place that composes
// the game with the package installs the reader of the deployment's settings (scenes/package_composition.h).
class DeploymentValues {
 public:
  using Reader = std::function<std::string(const std::string& key)>;

  // The value of `key`, empty when the deployment gives none or no reader is installed (logged once per runtime).
  static std::string Get(engine::Runtime& rt, const std::string& key);
  // Installs the runtime's reader, replacing any other.
  static void Install(engine::Runtime& rt, Reader reader);
  static bool Installed(engine::Runtime& rt);
};

}  // namespace taxi
