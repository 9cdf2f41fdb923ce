#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "analytics/telemetra_manager.h"
#include "mediation/ads_config.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/runtime.h"
#include "platform/services/device_services.h"
#include "platform/services/service_hub.h"

namespace quantora {

class Quantora;

// Shared helpers of the banner and app-open controllers: the runtime's outside services, the package's log and
// clock, and the hand-over of network callbacks to the main thread.

engine::services::ServiceHub& Services();
// The wall clock's now (UTC).
engine::services::UtcTime UtcNow();
// Seconds since `from` on the wall clock (negative when `from` is later).
double SecondsSince(engine::services::UtcTime from);
// The package's debug log; dropped while there is no controller.
void FormatLog(const std::string& message);
// True while the active scene is the controller's splash scene.
bool SplashSceneActive();

// What the banner and app-open controllers report to the analytics facade.
using ReportStatus = TelemetraManager::AdStatus;
using ReportFormat = TelemetraManager::AdFormats;
// An ad event of network A; `paid` only with AdPaid.
void ReportNetworkA(ReportStatus status, ReportFormat format, Placeholders placement,
                    const engine::services::AdValueA* paid = nullptr);
// An ad event of network B; `record` with clicks and paid events.
void ReportNetworkB(ReportStatus status, ReportFormat format, Placeholders placement,
                    const engine::services::AdInfoB* record = nullptr);
// A paid event from a network's handler, on any thread: the whole event goes to the main thread through `queue`
// (the owner's Runtime::HandOver), where it is reported with the format's current placement and `also` runs.
void HandOverPaid(const std::shared_ptr<engine::HandOverQueue>& queue, ReportFormat format,
                  const engine::services::AdValueA& value, std::function<void()> also = {});
void HandOverPaid(const std::shared_ptr<engine::HandOverQueue>& queue, ReportFormat format,
                  const engine::services::AdInfoB& record, std::function<void()> also = {});

// The launch decision of the analytics facade: this session is late enough for a launch app-open ad and the
// configuration asks for one.
bool LaunchOpenAdWanted();
// The start-up decision runs once per runtime: open until its first caller takes it.
bool StartUpDecisionOpen();
// True (and closed behind it) for the first caller only.
bool TakeStartUpDecision();

// The static `Instance` of a per-network controller, one per runtime: the stored component while it lives, else
// the first active one in the loaded scenes (then stored).
template <class T>
struct ControllerSlot {
  engine::Ref<T> ref;
};
template <class T>
T* RuntimeInstance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  ControllerSlot<T>& slot = rt->Statics<ControllerSlot<T>>();
  if (!slot.ref) slot.ref = rt->FindFirstActive<T>();
  return slot.ref.Get();
}
// On creation: becomes the instance when none lives.
template <class T>
void ClaimInstance(T& component) {
  ControllerSlot<T>& slot = component.RT().template Statics<ControllerSlot<T>>();
  if (!slot.ref) slot.ref = &component;
}

// Runs network callbacks on the main thread. A callback that arrives there runs at once (it is already inside the
// runtime's dispatcher); one from another thread is posted to the hand-over queue and runs at the next hand-over
// step, and only while its owner component still lives. Copies are cheap and safe to use from any thread.
class MainThreadHandOver {
 public:
  MainThreadHandOver() = default;
  explicit MainThreadHandOver(const engine::Component& owner)
      : queue_(owner.RT().HandOver()), mainThread_(std::this_thread::get_id()), owner_(&owner) {}

  void Run(std::function<void()> work) const {
    if (!queue_) return;
    if (std::this_thread::get_id() == mainThread_) {
      if (owner_.GetComponent()) work();
      return;
    }
    queue_->Post([owner = owner_, work = std::move(work)] {
      if (owner.GetComponent()) work();
    });
  }

  // A callback of the network's signature that hands its call over, arguments copied.
  template <class... Args, class F>
  std::function<void(Args...)> Wrap(F handler) const {
    return [self = *this, handler = std::move(handler)](Args... args) {
      self.Run([handler, args...] { handler(args...); });
    };
  }

 private:
  std::shared_ptr<engine::HandOverQueue> queue_;
  std::thread::id mainThread_;
  engine::ComponentRefBase owner_;
};

}  // namespace quantora
