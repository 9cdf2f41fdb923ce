#pragma once

#include <functional>
#include <string>

#include "analytics/telemetra_manager.h"
#include "mediation/ads_config.h"
#include "mediation/placeholder_reader.h"

namespace engine {
class Runtime;
}

namespace quantora {

// What the analytics facade asks of the package's controller: its switches, session number and placements, and the
// steps of start-up and of a fetched configuration that are the controller's. The controller implements it, so the
// facade builds without it and the controller links the facade, not the reverse. Main thread only.
class PackageHost {
 public:
  // The host of the current runtime: the controller, found as the controller finds itself; null while there is none.
  static PackageHost* Current();
  // Set once by the controller of `rt` when it is created: how the facade finds it.
  static void Install(engine::Runtime& rt, PackageHost* (*find)());

  // The package's debug log.
  virtual void HostLog(const std::string& msg) = 0;
  virtual bool HostOrbiskEnabled() const = 0;
  virtual bool HostTelemetraLogsEnabled() const = 0;
  virtual bool HostTestMode() const = 0;
  virtual bool HostChildDirected() const = 0;
  virtual bool HostTrailmarkExtraEvents() const = 0;
  virtual int HostSessionNumber() const = 0;
  virtual void HostSetSessionNumber(int session) = 0;
  // The placement the controller holds now for ads of `format` (a paid event reports it).
  virtual Placeholders HostPlacement(TelemetraManager::AdFormats format) const = 0;
  // A full-screen ad was paid for: it is on screen, and the interval counts from now.
  virtual void HostFullScreenAdPaid() = 0;
  // Revenue towards the lifetime value (any thread).
  virtual void HostRevenue(double value, const std::string& format) = 0;
  // Start-up goes on to the app-open logic and the first internet check.
  virtual void HostStartOpenAds() = 0;
  // The app-open backup routine, for when the primary service never answers.
  virtual void HostStartBackupRoutine() = 0;
  // A fetch ended: the current configuration's switches, then its stored switches, then (after the game's hook)
  // the applied values' log line and the test units; `logAdRequests` and `logBannerAdData` are the facade's own.
  virtual void HostApplySettings(const PackageSettings& settings) = 0;
  virtual void HostStoreRemoteSwitches() = 0;
  virtual void HostRemoteValuesApplied(bool logAdRequests, bool logBannerAdData) = 0;
  // The second service's hook run after a good fetch of its values.
  virtual void HostSetOrbiskGameLogic(std::function<void()> pull) = 0;

 protected:
  ~PackageHost() = default;
};

}  // namespace quantora
