/*
 * Helpers around showing ads: finding the controller, tracing decisions, passing paid-ad values to
 * a queue, and one slot per runtime that names the format holding the full screen. Most of them do
 * nothing, or return a default, when there is no runtime or controller.
 */
#include "mediation/fullscreen_support.h"

#include <nlohmann/json.hpp>

#include "analytics/orbisk_remote_config.h"
#include "mediation/quantora.h"

namespace quantora {

// Looks the controller up again once the remembered one is gone or destroyed; the result can still
// be null.
Quantora* ControllerRef::Get() const {
  if (Quantora* q = ref_.Get(); q && !q->IsDestroyed()) return q;
  Quantora* q = Quantora::Instance();
  ref_ = q;
  return q;
}

// Leaves before building any JSON when tracing is off.
void TraceAdDecision(std::string_view network, std::string_view format, std::string_view action, std::string_view unit,
                     std::string_view reason) {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt || !rt->Tracing()) return;
  nlohmann::ordered_json fields;
  fields["network"] = network;
  fields["format"] = format;
  fields["action"] = action;
  fields["unit"] = unit;
  fields["reason"] = reason;
  rt->Trace("ad", std::move(fields));
}

// The handler shares ownership of the queue, so it can outlive its creator. `also` is not moved
// out, so the handler can run repeatedly.
std::function<void(const engine::services::AdValueA&)> PaidHandlerA(std::shared_ptr<engine::HandOverQueue> queue,
                                                                    TelemetraManager::AdFormats format, bool fullScreen,
                                                                    std::function<void()> also) {
  return
      [queue = std::move(queue), format, fullScreen, also = std::move(also)](const engine::services::AdValueA& value) {
        PaidAd paid;
        paid.format = format;
        paid.networkA = value;
        paid.fullScreen = fullScreen;
        HandOverPaidAd(queue, std::move(paid), also);
      };
}

std::function<void(const std::string&, const engine::services::AdInfoB&)> PaidHandlerB(
    std::shared_ptr<engine::HandOverQueue> queue, TelemetraManager::AdFormats format) {
  return [queue = std::move(queue), format](const std::string&, const engine::services::AdInfoB& info) {
    PaidAd paid;
    paid.format = format;
    paid.networkB = info;
    paid.fullScreen = true;
    HandOverPaidAd(queue, std::move(paid));
  };
}

namespace {
// Keeps the pointer, not a copy of the text, so the name must outlive the hold.
struct ScreenSlot {
  const char* holder = nullptr;
};
}  // namespace

const char* FullScreenHolder() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return rt ? rt->Statics<ScreenSlot>().holder : nullptr;
}

// Replaces any current holder without a test.
void TakeFullScreen(const char* format) {
  if (engine::Runtime* rt = engine::Runtime::CurrentOrNull()) rt->Statics<ScreenSlot>().holder = format;
}

// Compares the text, not the address, so a release by another format leaves the holder in place.
void ReleaseFullScreen(const char* format) {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return;
  ScreenSlot& slot = rt->Statics<ScreenSlot>();
  if (slot.holder && std::string_view(slot.holder) == format) slot.holder = nullptr;
}

void PackageLog(const std::string& msg) {
  if (Quantora* q = Quantora::Instance()) q->log(msg);
}

// Without a remote config, ads count as enabled.
bool AdsEnabled() {
  const OrbiskRemoteConfig* config = OrbiskRemoteConfig::instance();
  return !config || config->Default_Values.EnableAds;
}

}  // namespace quantora
