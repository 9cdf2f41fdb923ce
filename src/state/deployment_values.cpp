#include "state/deployment_values.h"

#include "platform/runtime.h"

namespace taxi {
namespace {

struct InstalledReader {
  DeploymentValues::Reader read;
};

}  // namespace

std::string DeploymentValues::Get(engine::Runtime& rt, const std::string& key) {
  const Reader& read = rt.Statics<InstalledReader>().read;
  return read ? read(key) : std::string();
}

void DeploymentValues::Install(engine::Runtime& rt, Reader reader) {
  rt.Statics<InstalledReader>().read = std::move(reader);
}

bool DeploymentValues::Installed(engine::Runtime& rt) { return static_cast<bool>(rt.Statics<InstalledReader>().read); }

}  // namespace taxi
