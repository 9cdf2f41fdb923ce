/*
 * Holds the game's remotely served ad switch and refreshes it from the second analytics service.
 * The first frame gives the package host a hook that calls SetOrbiskData, which reads the
 * document, parses it and replaces the current values only if the parse succeeds. A bad document
 * therefore leaves the last good values in force.
 */
#include "analytics/orbisk_remote_config.h"

#include "analytics/package_host.h"
#include "analytics/remote_document.h"
#include "analytics/telemetra_manager.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

struct RemoteConfigSlot {
  engine::Ref<OrbiskRemoteConfig> first;
};

}  // namespace

std::optional<General_Values> ParseGeneralValues(const std::string& text, std::string* error) {
  auto doc = ParseRemoteObject(text, error);
  if (!doc) return std::nullopt;
  auto it = doc->find("EnableAds");
  // The type is checked strictly: {"EnableAds":1} is refused, while {"EnableAds":false,"Other":2}
  // gives false and the extra key is ignored.
  if (it == doc->end() || !it->is_boolean()) {
    if (error) *error = "it holds no boolean \"EnableAds\"";
    return std::nullopt;
  }
  General_Values values;
  values.EnableAds = it->get<bool>();
  return values;
}

std::string SerializeGeneralValues(const General_Values& values) {
  return nlohmann::json{{"EnableAds", values.EnableAds}}.dump();
}

OrbiskRemoteConfig* OrbiskRemoteConfig::instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  OrbiskRemoteConfig* config = rt->Statics<RemoteConfigSlot>().first.Get();
  return config && !config->IsDestroyed() ? config : nullptr;
}

void OrbiskRemoteConfig::OnCreated() {
  RemoteConfigSlot& slot = RT().Statics<RemoteConfigSlot>();
  // A later copy stays alive but does not take the slot. As instance() skips a destroyed holder, a
  // new component can claim the slot without the old one having released it.
  if (instance()) return;
  slot.first = this;
  engine::SceneObject* root = &Object();
  while (root->Parent()) root = root->Parent();
  if (!root->IsPersistent()) RT().MarkPersistent(*root);
}

void OrbiskRemoteConfig::OnFirstFrame() {
  if (PackageHost* q = PackageHost::Current()) {
    const engine::Ref<OrbiskRemoteConfig> self(this);
    // The hook can outlive this component, so it checks the reference on each run and does nothing
    // once the component is gone.
    q->HostSetOrbiskGameLogic([self] {
      if (OrbiskRemoteConfig* config = self.Get()) config->SetOrbiskData();
    });
  }
}

void OrbiskRemoteConfig::SetOrbiskData() {
  TelemetraManager& telemetra = TelemetraManager::Instance();
  // The fallback is the current values in document form, so if it comes back it parses to what is
  // already held.
  const std::string fallback = SerializeGeneralValues(Default_Values);
  telemetra.log("General_Values default: " + fallback);
  const std::string received =
      engine::services::ServiceHub::Of(RT()).SecondAnalytics().GetRemoteString(RemoteKey, fallback);
  // Its length only: a remote document may hold anything, and the log goes into traces.
  telemetra.log("General_Values received: " + std::to_string(received.size()) + " bytes");
  std::string error;
  if (auto values = ParseGeneralValues(received, &error)) {
    Default_Values = *values;
  } else {
    telemetra.log("General_Values is not used (" + error + "); the current values stay.");
  }
}

}  // namespace quantora
