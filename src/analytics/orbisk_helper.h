#pragma once

#include <functional>
#include <string>

#include "analytics/telemetra_manager.h"
#include "platform/component.h"
#include "platform/services/device_services.h"

namespace quantora {

// The second analytics service's side of the package: starts its client, fetches its remote values (retrying every
// 3 s of game time while the client is not ready and a network is reachable), and keeps its own level context and
// per-level ad counters for its progression events. One per runtime: a later copy destroys its own object.
class OrbiskHelper final : public engine::ComponentOf<OrbiskHelper> {
 public:
  static constexpr const char* kTypeName = "OrbiskHelper";

  // The helper of the current runtime while its object lives; null otherwise.
  static OrbiskHelper* Instance();

  int totalInterestitialAds = 0;
  int totalRewardedVideoAds = 0;
  int currentLevelNumber = -1;
  std::string currentLevelType = "Default";
  std::string currentLevelStatus = "Default";
  engine::services::UtcTime LevelStartTime{};
  std::function<void()> customRemoteValuesMethod;

  // Keeps the callback run once remote values have arrived (only while the second service is on).
  void setRemoteConfigOnSuccess(std::function<void()> SuccessMethod);
  void fetchOrbiskRemoteConfig();
  bool isOrbiskInitialized() const;
  // The tracking-authorization path of another platform; nothing to do here.
  void initializeForiOS() {}

  // The second service's share of the facade's events.
  void LogProgression(TelemetraManager::LevelStatus status, const std::string& levelType, int levelNumber,
                      const std::string& failReason);
  void LogPowerUp(const std::string& standardName, const std::string& gameName);
  // A paid ad counts for the level counters and is tracked with the service's ad kind.
  void CountPaidAd(TelemetraManager::AdFormats format);

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;

 private:
  engine::Routine retryConfig();
};

}  // namespace quantora
