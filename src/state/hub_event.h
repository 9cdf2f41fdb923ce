#pragma once

#include <concepts>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

namespace hub_detail {

// Trace form of one event argument: a scene object as its name (null when empty), a float through its
// shortest text so that 0.1f reads 0.1.
nlohmann::ordered_json ArgJson(const engine::ObjectRef& object);
nlohmann::ordered_json ArgJson(float value);
inline nlohmann::ordered_json ArgJson(const std::string& text) { return text; }
inline nlohmann::ordered_json ArgJson(bool value) { return value; }
inline nlohmann::ordered_json ArgJson(int value) { return value; }

// Adds the "hub" trace record of one raise through the current runtime, when one is tracing.
void TraceRaise(const std::string& hub, const std::string& event, nlohmann::ordered_json args);
bool TraceWanted();

// A member operation may take `const T&` where the event passes a `T`.
template <class Param, class Arg>
concept ParamFor = std::same_as<Param, Arg> || std::same_as<Param, const Arg&>;

}  // namespace hub_detail

template <class Sig>
class HubEvent;

// A named multicast event of a hub: a list of (owner component, handler) pairs of one signature.
// Handlers run in the order they were added, each to completion, on the raising thread. A handler whose owner
// has been destroyed is skipped; one added during a raise first runs in the next raise. Nothing unsubscribes:
// handlers live as long as the hub.
template <class R, class... A>
class HubEvent<R(A...)> {
 public:
  using Handler = std::function<R(A...)>;
  // What a raise yields: nothing for void events, else the last handler's value (empty when no handler ran).
  using Result = std::conditional_t<std::is_void_v<R>, void, std::optional<R>>;

  // `hub` and `event` are the names written into the trace record of every raise.
  HubEvent(std::string hub, std::string event) : hub_(std::move(hub)), event_(std::move(event)) {}
  // A copied hub starts with no handlers, like any other copied component.
  HubEvent(const HubEvent& other) : hub_(other.hub_), event_(other.event_) {}
  HubEvent& operator=(const HubEvent&) = delete;

  const std::string& HubName() const { return hub_; }
  const std::string& EventName() const { return event_; }

  // `owner` must be a component on a scene object; its destruction silences `handler`. An empty handler is ignored.
  void Add(engine::Component& owner, Handler handler) {
    if (handler) handlers_.push_back(Entry{engine::ComponentRefBase(&owner), std::move(handler)});
  }

  // Adds `(owner->*op)(args...)`; a null owner is ignored.
  // clang-format off
  template <class C, class... P>
    requires std::derived_from<C, engine::Component> && (sizeof...(P) == sizeof...(A)) &&
             (hub_detail::ParamFor<P, A> && ...)
  void Add(C* owner, R (C::*op)(P...)) {
    // clang-format on
    // The raw pointer is only used while the owner's handle still resolves, i.e. while it is alive.
    if (owner) Add(*owner, Handler([owner, op](A... args) -> R { return (owner->*op)(args...); }));
  }
  // clang-format off
  template <class C, class... P>
    requires std::derived_from<C, engine::Component> && (sizeof...(P) == sizeof...(A)) &&
             (hub_detail::ParamFor<P, A> && ...)
  void Add(C* owner, R (C::*op)(P...) const) {
    // clang-format on
    if (owner) Add(*owner, Handler([owner, op](A... args) -> R { return (owner->*op)(args...); }));
  }

  // Traces the raise, then runs the handlers present at its start. Raising with no handlers does nothing else.
  Result Raise(A... args) {
    if (hub_detail::TraceWanted()) {
      auto list = nlohmann::ordered_json::array();
      (list.push_back(hub_detail::ArgJson(args)), ...);
      hub_detail::TraceRaise(hub_, event_, std::move(list));
    }
    // A deque keeps the running handler in place while handlers are appended from inside it.
    // Each handler runs through the dispatcher: one that throws is logged and the next one still runs.
    const std::size_t count = handlers_.size();
    if constexpr (std::is_void_v<R>) {
      for (std::size_t i = 0; i < count; ++i)
        if (Entry& entry = handlers_[i]; engine::Component* owner = Live(entry))
          owner->RT().Dispatch(owner, event_, [&] { entry.handler(args...); });
    } else {
      std::optional<R> result;
      for (std::size_t i = 0; i < count; ++i)
        if (Entry& entry = handlers_[i]; engine::Component* owner = Live(entry))
          owner->RT().Dispatch(owner, event_, [&] { result = entry.handler(args...); });
      return result;
    }
  }
  Result operator()(A... args) { return Raise(std::move(args)...); }

 private:
  struct Entry {
    engine::ComponentRefBase owner;
    Handler handler;
  };

  static engine::Component* Live(const Entry& entry) {
    engine::Component* owner = entry.owner.GetComponent();
    return owner && !owner->IsDestroyed() ? owner : nullptr;
  }

  std::string hub_;
  std::string event_;
  std::deque<Entry> handlers_;
};

}  // namespace taxi
