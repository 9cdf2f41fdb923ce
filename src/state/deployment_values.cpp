#include "state/deployment_values.h"

#include "platform/runtime.h"

namespace taxi {
namespace {

struct InstalledReader {
  DeploymentValues::Reader read;
  bool missingReported = false;
};

}  // namespace

std::string DeploymentValues::Get(engine::Runtime& rt, const std::string& key) {
  InstalledReader& installed = rt.Statics<InstalledReader>();
  if (installed.read) return installed.read(key);
  // A build that forgot the composition would otherwise look like a deployment without values.
  if (!installed.missingReported) {
    installed.missingReported = true;
    rt.Log("DeploymentValues: no reader of the deployment is installed; every value reads empty");
  }
  return {};
}

void DeploymentValues::Install(engine::Runtime& rt, Reader reader) {
  rt.Statics<InstalledReader>().read = std::move(reader);
}

bool DeploymentValues::Installed(engine::Runtime& rt) { return static_cast<bool>(rt.Statics<InstalledReader>().read); }

}  // namespace taxi
