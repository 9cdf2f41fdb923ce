#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/block_pool.h"
#include "platform/handle.h"
#include "platform/routine.h"

namespace engine {

class Runtime;

// Bookkeeping of one started routine, shared by its nested routines.
struct RoutineState {
  enum class Wait { None, Scaled, Real, Frame, Until };

  // From a pool, so that the frame's scan of every routine reads them in the order they were started.
  static void* operator new(std::size_t size) {
    return size == sizeof(RoutineState) ? PoolFor<RoutineState>()->Allocate() : ::operator new(size);
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    if (size == sizeof(RoutineState))
      PoolFor<RoutineState>()->Free(block);
    else
      ::operator delete(block);
  }

  std::uint64_t id = 0;
  ComponentRefBase owner;
  Routine::Handle top;
  std::coroutine_handle<> leaf;  // the innermost routine, resumed when the wait is over
  Wait wait = Wait::None;
  double due = 0;                // scaled or real time at which the wait ends
  std::int64_t resumeFrame = 0;  // for Frame waits
  std::function<bool()> until;
  // Conditions of WaitUntil awaiters made but not yet awaited, by ticket.
  std::vector<std::pair<std::uint64_t, std::function<bool()>>> held;
  std::shared_ptr<void> keepAlive;  // the callable a routine was made from, freed after the routine's frame
  std::uint64_t waitSequence = 0;   // order in which waits began, for ties
  bool running = false;             // resumed or checking its condition: stopping it is deferred until it returns
  bool stopped = false;
  bool finished = false;
  Runtime* runtime = nullptr;
};

// Timed routines and delayed calls; resumed at frame step 7 in due-time order, then start order.
class Scheduler {
 public:
  explicit Scheduler(Runtime& runtime) : runtime_(runtime) {}
  ~Scheduler();

  // `keepAlive` is released only after the routine's frame is gone (the closure of a routine-making lambda).
  RoutineHandle Start(const ComponentRefBase& owner, Routine routine, std::shared_ptr<void> keepAlive = nullptr);
  void Stop(RoutineHandle handle);
  // Ends every routine of `owner` (its object was deactivated or destroyed).
  void StopOwnedBy(const ComponentRefBase& owner);
  bool IsRunning(RoutineHandle handle) const;
  std::size_t RunningCount() const;

  void CallLater(const ComponentRefBase& owner, const std::string& operation, double seconds);
  void Cancel(const ComponentRefBase& owner, const std::string& operation);
  void CancelAll(const ComponentRefBase& owner);
  bool IsPending(const ComponentRefBase& owner, const std::string& operation) const;

  // Frame step 7.
  void RunDue();
  // Drops everything without running it (runtime shutdown).
  void Clear();

  // Called by the wait awaiters.
  void BeginWait(RoutineState& state, RoutineState::Wait kind, double seconds, std::coroutine_handle<> leaf);
  // Keeps a WaitUntil condition in the routine being resumed; 0 (and an assertion) outside a routine.
  std::uint64_t HoldCondition(std::function<bool()> condition);
  // Moves the held condition `ticket` into the state's wait; false when there is none.
  bool TakeCondition(RoutineState& state, std::uint64_t ticket);

 private:
  struct DelayedCall {
    ComponentRefBase owner;
    std::string operation;
    double due = 0;
    std::uint64_t sequence = 0;
    bool cancelled = false;
  };

  void Resume(RoutineState& state);
  void Finish(RoutineState& state);
  bool ConditionHolds(RoutineState& state);  // a WaitUntil check; an error in it ends the routine, logged
  void LogError(const RoutineState& state, std::exception_ptr error);
  void Compact();
  void DropCall(DelayedCall& call);
  const DelayedCall* CallWithSequence(std::uint64_t sequence) const;
  DelayedCall* CallWithSequence(std::uint64_t sequence) {
    return const_cast<DelayedCall*>(std::as_const(*this).CallWithSequence(sequence));
  }
  // The pending calls of `owner`, in the order they were asked for.
  template <class F>
  void ForEachCallOf(const ComponentRefBase& owner, F&& f);
  void CountRoutine(const ComponentRefBase& owner, int delta);
  static std::uint64_t OwnerKey(const ComponentRefBase& owner) {
    return (std::uint64_t{owner.index} << 32) | owner.generation;
  }

  struct Ready {
    double fraction;
    std::uint64_t sequence;
    RoutineState* routine;  // stable: states are only freed by Compact
    std::size_t call;
  };

  Runtime& runtime_;
  std::vector<Ready> ready_;  // reused by every RunDue
  std::vector<std::unique_ptr<RoutineState>> routines_;
  std::vector<DelayedCall> calls_;
  // Each owner's routines in start order, so that an unload stops them without walking every routine; finished
  // ones leave their list in Compact, with the owners that had one finish since the last.
  std::unordered_map<std::uint64_t, std::vector<RoutineState*>> byOwner_;
  std::vector<std::uint64_t> ownersToCompact_;
  // Likewise each owner's delayed calls, by sequence (calls_ is in sequence order, so a call is found by a binary
  // search); cancelled and run ones leave their list in Compact.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> callsByOwner_;
  std::vector<std::uint64_t> callOwnersToCompact_;
  RoutineState* resuming_ = nullptr;  // innermost routine whose body is running now
  std::uint64_t nextTicket_ = 1;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextSequence_ = 1;
  bool dirty_ = false;
};

}  // namespace engine
