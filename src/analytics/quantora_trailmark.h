#pragma once

#include <string>

#include "analytics/telemetra_manager.h"
#include "platform/component.h"

namespace quantora {

// The attribution service's wrapper: starts its client once per runtime and sends ad revenue, ad-view and level
// events to it. Persistent; one per runtime.
class Quantora_Trailmark final : public engine::ComponentOf<Quantora_Trailmark> {
 public:
  static constexpr const char* kTypeName = "Quantora_Trailmark";

  // The wrapper of the current runtime while its object lives; null otherwise.
  static Quantora_Trailmark* Instance();

  bool TrailmarkInit_Sent = false;
  // A deployment secret, copied in from the deployment settings by the scene builder; never logged or traced.
  std::string TrailmarkDevKey;
  std::string ItunesID;
  bool ObjAddedToScene = false;
  bool callbackNotSet = false;

  // Starts the client once; `telemetraAvailable`: the primary service started (its messaging token then feeds
  // uninstall tracking).
  void initTrailmark(bool telemetraAvailable);
  void trackNetworkBRevenue(const engine::services::AdInfoB& impressionData, TelemetraManager::AdFormats adFormat);
  void trackNetworkARevenue(const engine::services::AdValueA& adValue, TelemetraManager::AdFormats adFormat);
  void sendLevelAchieved(int levelNumber);

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  void AdViewEvent(TelemetraManager::AdFormats adFormat);
  bool subscribed_ = false;
};

}  // namespace quantora
