#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/handle.h"
#include "platform/runtime.h"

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

// Through the controller's debug log; nothing when there is no controller.
void PackageLog(const std::string& msg);

// The remote switch that guards every advertisement (true while no remote-config holder exists).
bool AdsEnabled();

}  // namespace quantora
