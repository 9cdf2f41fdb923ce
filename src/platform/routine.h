#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

#include "platform/compat/coroutine.h"

// One routine hands the thread straight to another (symmetric transfer) where the compiler can make that a tail
// call. The web build cannot have tail calls (Asyncify, which lets its frame loop wait for the browser, refuses
// them): there a routine resumes the next one by a plain call, which nests only while routines finish one another
// without waiting.
#if defined(__EMSCRIPTEN__)
#define TAXI_ROUTINE_SYMMETRIC_TRANSFER 0
#else
#define TAXI_ROUTINE_SYMMETRIC_TRANSFER 1
#endif

namespace engine {

struct RoutineState;

// A timed routine: a C++20 coroutine owned by a component and resumed by the runtime in the timed-routine step of
// the frame. Started through Component::StartRoutine, it runs at once up to its first wait. Inside it:
//   co_await WaitSeconds{s};      scaled time (stretched by the time scale, frozen at 0)
//   co_await WaitRealSeconds{s};  real time, independent of the time scale
//   co_await NextFrame{};         the next frame's timed-routine step
//   co_await WaitUntil{pred};     checked once per frame in the timed-routine step
//   co_await OtherRoutine();      runs the nested routine to its end first
// All routines of a component end when its object is deactivated or destroyed.
//
// Every awaiter is trivially destructible (checked below): g++ 12 destroys a non-trivial awaiter's members twice
// when it is awaited as a temporary. WaitUntil's condition is therefore held by the routine's bookkeeping.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
#if TAXI_ROUTINE_SYMMETRIC_TRANSFER
    std::coroutine_handle<> await_suspend(Handle h) noexcept;
#else
    void await_suspend(Handle h) noexcept;
#endif
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;
#if !TAXI_ROUTINE_SYMMETRIC_TRANSFER
    // Set while the awaiting routine runs this one from inside its own await: ending then must not resume it.
    bool startedByAwait = false;
#endif

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void return_void() const noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  bool Valid() const { return static_cast<bool>(handle_); }

  // Awaiting a routine from another runs it as a nested routine of the same owner.
  struct NestedAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
#if TAXI_ROUTINE_SYMMETRIC_TRANSFER
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
#else
    bool await_suspend(Handle parent) noexcept;  // false: the child ended at once and the parent goes on
#endif
    void await_resume() const;
  };
  NestedAwaiter operator co_await() & noexcept { return {handle_}; }
  NestedAwaiter operator co_await() && noexcept { return {handle_}; }

 private:
  explicit Routine(Handle h) : handle_(h) {}
  Handle handle_;
};

// Names a started routine so that it can be stopped; empty when the routine was not started.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

struct WaitSeconds {
  double seconds;  // scaled time; zero or less resumes at the next frame
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct WaitRealSeconds {
  double seconds;  // real (unscaled) time; zero or less resumes at the next frame
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

// Resumes once `condition` returns true; checked first at the next frame, then once per frame. Only valid inside a
// running timed routine: the condition is moved into that routine's bookkeeping at once and lives as long as the
// routine, so it may refer to anything the routine's frame holds.
//
// g++ 12 copies the temporaries of a co_await expression bitwise and destroys both copies, so a lambda written in
// place must be trivially copyable: capture by reference, or capture pointers and numbers ([&], [this, a, b]). To
// capture strings or other owning values by copy, name the lambda first and pass the name. This is checked at
// compile time.
class WaitUntil {
 public:
  // clang-format off
  template <class F>
    requires std::predicate<std::decay_t<F>&>
  WaitUntil(F&& condition)  // NOLINT: used as WaitUntil{lambda}
      : ticket_(Hold(std::function<bool()>(std::forward<F>(condition)))) {
    // clang-format on
    static_assert(std::is_lvalue_reference_v<F> || std::is_trivially_copyable_v<std::decay_t<F>>,
                  "a condition written in place must capture only references, pointers and numbers; name it first "
                  "to capture owning values by copy");
  }

  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}

 private:
  static std::uint64_t Hold(std::function<bool()> condition);
  std::uint64_t ticket_;  // names the held condition in the running routine's bookkeeping; 0 when refused
};

static_assert(std::is_trivially_destructible_v<Routine::FinalAwaiter>);
static_assert(std::is_trivially_destructible_v<Routine::NestedAwaiter>);
static_assert(std::is_trivially_destructible_v<WaitSeconds>);
static_assert(std::is_trivially_destructible_v<WaitRealSeconds>);
static_assert(std::is_trivially_destructible_v<NextFrame>);
static_assert(std::is_trivially_destructible_v<WaitUntil>);

}  // namespace engine
