#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "analytics/telemetra_manager.h"
#include "platform/handle.h"
#include "platform/runtime.h"
#include "platform/services/ad_network_a.h"
#include "platform/services/ad_network_b.h"

namespace quantora {

// The per-runtime slot of a manager's static Instance: the stored one while it lives, else the first active one
// found in the loaded scenes.
template <class T>
struct InstanceSlot {
  engine::Ref<T> ref;
};

template <class T>
T* FindManagerInstance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  InstanceSlot<T>& slot = rt->Statics<InstanceSlot<T>>();
  T* held = slot.ref.Get();
  if (held && !held->IsDestroyed()) return held;
  slot.ref = rt->template FindFirstActive<T>();
  return slot.ref.Get();
}

// Runs a network's callback on the main thread: at once when it came there, else through the hand-over queue.
// The component is looked up again on the main thread, so a callback for one that has gone meanwhile does nothing.
template <class T>
class MainThreadCalls {
 public:
  MainThreadCalls() = default;
  explicit MainThreadCalls(T& owner)
      : queue_(owner.RT().HandOver()), thread_(std::this_thread::get_id()), owner_(&owner) {}

  const std::shared_ptr<engine::HandOverQueue>& Queue() const { return queue_; }

  // `work(T&)` on the main thread; it sees its owner only while the owner lives.
  template <class F>
  void Run(F&& work) const {
    if (!queue_) return;
    if (std::this_thread::get_id() == thread_) {
      if (T* owner = owner_.Get()) work(*owner);
      return;
    }
    queue_->Post([owner = owner_, work = std::forward<F>(work)]() mutable {
      if (T* o = owner.Get()) work(*o);
    });
  }

 private:
  std::shared_ptr<engine::HandOverQueue> queue_;
  std::thread::id thread_;
  engine::Ref<T> owner_;
};

// A network handler of `handler`'s signature that runs it on the main thread (arguments copied), while the owner
// lives: every callback of an outside party may come from any thread.
template <class T, class... Args>
std::function<void(const Args&...)> OnMainThread(const MainThreadCalls<T>& main, void (T::*handler)(const Args&...)) {
  return
      [main, handler](const Args&... args) { main.Run([handler, args...](T& owner) { (owner.*handler)(args...); }); };
}

class Quantora;

// The runtime's controller as a format manager holds it: found once (as Quantora::Instance finds it), and again only
// once that one has gone. Every request and network event of a manager needs it.
class ControllerRef {
 public:
  Quantora* Get() const;

 private:
  mutable engine::Ref<Quantora> ref_;
};

// Through the controller's debug log; nothing when there is no controller.
void PackageLog(const std::string& msg);

// A paid handler for a full-screen network's ad: the whole event goes to the main thread (see HandOverPaidAd),
// reported as `format`, then `also` runs there. `fullScreen` marks an ad on screen (interstitials, rewarded videos).
std::function<void(const engine::services::AdValueA&)> PaidHandlerA(std::shared_ptr<engine::HandOverQueue> queue,
                                                                    TelemetraManager::AdFormats format, bool fullScreen,
                                                                    std::function<void()> also = {});
std::function<void(const std::string&, const engine::services::AdInfoB&)> PaidHandlerB(
    std::shared_ptr<engine::HandOverQueue> queue, TelemetraManager::AdFormats format);

// A manager's handlers of network B's full-screen events; a null one leaves that event unheard.
template <class T>
struct NetworkBEvents {
  using Info = engine::services::AdInfoB;
  using Error = engine::services::ErrorInfoB;
  void (T::*loaded)(const std::string&, const Info&) = nullptr;
  void (T::*loadFailed)(const std::string&, const Error&) = nullptr;
  void (T::*displayed)(const std::string&, const Info&) = nullptr;
  void (T::*displayFailed)(const std::string&, const Error&, const Info&) = nullptr;
  void (T::*clicked)(const std::string&, const Info&) = nullptr;
  void (T::*hidden)(const std::string&, const Info&) = nullptr;
  void (T::*rewardReceived)(const std::string&, const engine::services::RewardB&, const Info&) = nullptr;
};

// Network B's handlers for a manager: every event but the paid one runs on the main thread while the manager lives;
// the paid one is handed over whole (fullScreen), reported as `paidFormat`.
template <class T>
engine::services::FullScreenHandlersB NetworkBHandlers(const MainThreadCalls<T>& main, const NetworkBEvents<T>& events,
                                                       TelemetraManager::AdFormats paidFormat) {
  engine::services::FullScreenHandlersB h;
  if (events.loaded) h.loaded = OnMainThread(main, events.loaded);
  if (events.loadFailed) h.loadFailed = OnMainThread(main, events.loadFailed);
  if (events.displayed) h.displayed = OnMainThread(main, events.displayed);
  if (events.displayFailed) h.displayFailed = OnMainThread(main, events.displayFailed);
  if (events.clicked) h.clicked = OnMainThread(main, events.clicked);
  if (events.hidden) h.hidden = OnMainThread(main, events.hidden);
  if (events.rewardReceived) h.rewardReceived = OnMainThread(main, events.rewardReceived);
  h.revenuePaid = PaidHandlerB(main.Queue(), paidFormat);
  return h;
}

// Loads a network A full-screen ad of `format` for `unit`: its result (the ad, or an error) reaches
// `done(manager, ad, error)` on the main thread, while the manager lives.
template <class T, class Done>
void LoadNetworkAAd(engine::services::AdNetworkA& network, const MainThreadCalls<T>& main,
                    engine::services::AdFormatA format, const std::string& unit, Done done) {
  network.Load(format, unit, engine::services::AdRequestA{},
               [main, done](std::shared_ptr<engine::services::FullScreenAdA> ad,
                            std::optional<engine::services::AdErrorA> error) {
                 main.Run([done, ad = std::move(ad), error = std::move(error)](T& m) { done(m, ad, error); });
               });
}

// A manager's handlers of one network A full-screen ad: the log lines of its opening and impression, its click,
// close and failed show (told which ad they are for), and what its paid event is reported as.
template <class T>
struct NetworkAEvents {
  const char* openedLine = "";
  const char* impressionLine = "";
  void (T::*clicked)() = nullptr;
  void (T::*closed)(const engine::services::FullScreenAdA*) = nullptr;
  void (T::*failedToShow)(const engine::services::FullScreenAdA*, const engine::services::AdErrorA&) = nullptr;
  TelemetraManager::AdFormats paidFormat = TelemetraManager::AdFormats::Interestitial;
  const char* paidLine = nullptr;  // logged after the paid event was reported, when set
};

// Sets `ad`'s handlers: each event runs on the main thread while the manager lives (the paid one is handed over).
template <class T>
void AttachNetworkA(const MainThreadCalls<T>& main, const std::shared_ptr<engine::services::FullScreenAdA>& ad,
                    const NetworkAEvents<T>& events) {
  const engine::services::FullScreenAdA* which = ad.get();
  engine::services::FullScreenHandlersA h;
  h.opened = [main, line = events.openedLine] { main.Run([line](T&) { PackageLog(line); }); };
  h.impression = [main, line = events.impressionLine] { main.Run([line](T&) { PackageLog(line); }); };
  h.clicked = [main, clicked = events.clicked] { main.Run([clicked](T& m) { (m.*clicked)(); }); };
  h.closed = [main, closed = events.closed, which] { main.Run([closed, which](T& m) { (m.*closed)(which); }); };
  h.failedToShow = [main, failed = events.failedToShow, which](const engine::services::AdErrorA& error) {
    main.Run([failed, which, error](T& m) { (m.*failed)(which, error); });
  };
  std::function<void()> also;
  if (events.paidLine) also = [line = events.paidLine] { PackageLog(line); };
  h.paid = PaidHandlerA(main.Queue(), events.paidFormat, true, std::move(also));
  ad->SetHandlers(std::move(h));
}

// The package's trace of a request it refused or put off: kind "ad" with the rule that decided it.
void TraceAdDecision(std::string_view network, std::string_view format, std::string_view action, std::string_view unit,
                     std::string_view reason);

// The screen of the package's full-screen ads: one at a time, held by a format from its show request until its
// close or failure. A request of any format meanwhile is refused locally ("on screen"): a network would refuse it
// too, some without a callback. Main thread only; per runtime.
// The format holding the screen ("interstitial", "rewarded", "rewardedInterstitial", "appOpen"), or nullptr.
const char* FullScreenHolder();
// Takes the screen for `format` (a static name as above).
void TakeFullScreen(const char* format);
// Gives the screen back, if `format` holds it.
void ReleaseFullScreen(const char* format);

// The remote switch that guards every advertisement (true while no remote-config holder exists).
bool AdsEnabled();

}  // namespace quantora
