#include "platform/scheduler.h"

#include <algorithm>

#include "platform/assert.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// Absorbs rounding in summed frame times: a wait due at 1.0 counts as over when the clock reads
// 0.9999999999.
constexpr double kEpsilon = 1e-9;

// Where in the frame's interval [lo, hi] a wait ended, so that waits on different clocks can be ordered.
double FractionInFrame(double due, double lo, double hi) {
  // An interval of no length, as when time stands still, has no inside; this also avoids dividing
  // by zero.
  if (hi - lo <= 0) return 0;
  // In a frame from 1.00 to 1.02, a wait due at 1.005 gives 0.25. One that was due before the
  // frame began is clamped to 0.
  return std::clamp((due - lo) / (hi - lo), 0.0, 1.0);
}

RoutineState& StateOf(Routine::Handle h) {
  RoutineState* state = h.promise().state;
  ENGINE_ASSERT(state != nullptr, "a routine waited without having been started by a component");
  return *state;
}

}  // namespace

#if TAXI_ROUTINE_SYMMETRIC_TRANSFER
// A nested routine hands control straight to its parent, which becomes the leaf again. A top
// routine returns the no-op handle, so control goes back to Resume, and its frame stays in place
// for Finish to read the error and destroy it.
std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& promise = h.promise();
  if (promise.continuation) {
    if (promise.state) promise.state->leaf = promise.continuation;
    return promise.continuation;
  }
  if (promise.state) promise.state->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  child.promise().state = parent.promise().state;
  child.promise().continuation = parent;
  if (auto* state = parent.promise().state) state->leaf = child;
  return child;
}
#else
void Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
  auto& promise = h.promise();
  if (promise.continuation) {
    if (promise.state) promise.state->leaf = promise.continuation;
    // The parent's await is still on the stack and goes on by itself; one woken later is resumed from here. Nothing
    // of this frame is touched after that: the parent may destroy it.
    if (!promise.startedByAwait) promise.continuation.resume();
    return;
  }
  if (promise.state) promise.state->finished = true;
}

bool Routine::NestedAwaiter::await_suspend(Handle parent) noexcept {
  child.promise().state = parent.promise().state;
  child.promise().continuation = parent;
  if (auto* state = parent.promise().state) state->leaf = child;
  child.promise().startedByAwait = true;
  child.resume();
  if (child.done()) {
    if (auto* state = parent.promise().state) state->leaf = parent;
    return false;
  }
  child.promise().startedByAwait = false;
  return true;
}
#endif

void Routine::NestedAwaiter::await_resume() const {
  // Throws the child's error again inside the parent, which may catch it at the point of the
  // await.
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  // A wait of zero or less becomes a frame wait, so it still gives up the rest of this step
  // instead of going on at once.
  s.runtime->Routines().BeginWait(s, seconds > 0 ? RoutineState::Wait::Scaled : RoutineState::Wait::Frame, seconds, h);
}

void WaitRealSeconds::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  s.runtime->Routines().BeginWait(s, seconds > 0 ? RoutineState::Wait::Real : RoutineState::Wait::Frame, seconds, h);
}

void NextFrame::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  s.runtime->Routines().BeginWait(s, RoutineState::Wait::Frame, 0, h);
}

std::uint64_t WaitUntil::Hold(std::function<bool()> condition) {
  Runtime* rt = Runtime::CurrentOrNull();
  ENGINE_ASSERT(rt != nullptr, "WaitUntil made with no engine runtime");
  // Tickets start at 1, so 0 matches no held condition.
  return rt ? rt->Routines().HoldCondition(std::move(condition)) : 0;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  Scheduler& scheduler = s.runtime->Routines();
  // A condition that was refused (made outside a routine) never holds: the routine waits until it is stopped.
  if (!scheduler.TakeCondition(s, ticket_)) s.until = [] { return false; };
  // The first check comes in the next frame, even if the condition holds already.
  scheduler.BeginWait(s, RoutineState::Wait::Until, 0, h);
}

Scheduler::~Scheduler() { Clear(); }

void Scheduler::BeginWait(RoutineState& state, RoutineState::Wait kind, double seconds, std::coroutine_handle<> leaf) {
  const Clock& clock = runtime_.Time();
  state.leaf = leaf;
  state.wait = kind;
  // A fresh number for each wait breaks ties, keeps waits begun during RunDue out of that step,
  // and lets RunDue notice an entry that has gone out of date.
  state.waitSequence = nextSequence_++;
  state.resumeFrame = clock.frame + 1;
  // Counts from the frame's time, not from the previous due time: a routine due at 1.005 but
  // resumed at 1.02 that waits 1 more second is due at 2.02.
  if (kind == RoutineState::Wait::Scaled) state.due = clock.time + seconds;
  if (kind == RoutineState::Wait::Real) state.due = clock.realTime + seconds;
}

std::uint64_t Scheduler::HoldCondition(std::function<bool()> condition) {
  ENGINE_ASSERT(resuming_ != nullptr, "WaitUntil can only be made inside a running timed routine");
  if (!resuming_) return 0;
  const std::uint64_t ticket = nextTicket_++;
  // Kept in the routine being resumed. Several conditions may be held before one is awaited, which
  // is why TakeCondition searches by ticket.
  resuming_->held.emplace_back(ticket, std::move(condition));
  return ticket;
}

bool Scheduler::TakeCondition(RoutineState& state, std::uint64_t ticket) {
  for (auto it = state.held.begin(); it != state.held.end(); ++it) {
    if (it->first != ticket) continue;
    state.until = std::move(it->second);
    state.held.erase(it);
    return true;
  }
  return false;
}

void Scheduler::CountRoutine(const ComponentRefBase& owner, int delta) {
  if (Component* c = owner.GetComponent()) c->routineCount_ += delta;
}

RoutineHandle Scheduler::Start(const ComponentRefBase& owner, Routine routine, std::shared_ptr<void> keepAlive) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  auto state = std::make_unique<RoutineState>();
  state->keepAlive = std::move(keepAlive);
  state->id = nextId_++;
  state->owner = owner;
  state->top = h;
  state->leaf = h;
  state->runtime = &runtime_;
  state->waitSequence = nextSequence_++;
  h.promise().state = state.get();
  RoutineState& ref = *state;
  routines_.push_back(std::move(state));
  byOwner_[OwnerKey(owner)].push_back(&ref);
  CountRoutine(owner, +1);
  const std::uint64_t id = ref.id;
  Resume(ref);
  return {id};
}

void Scheduler::Resume(RoutineState& state) {
  state.running = true;
  // The next awaiter overwrites this through BeginWait. A routine left at None is not picked up by
  // RunDue.
  state.wait = RoutineState::Wait::None;
  // The old condition is dropped only now, outside any call of it.
  state.until = nullptr;
  // Saved and restored because a body may start another routine, whose Resume runs nested inside
  // this one.
  RoutineState* outer = std::exchange(resuming_, &state);
  state.leaf.resume();
  resuming_ = outer;
  state.running = false;
  if (state.top.done()) state.finished = true;
  // A stop requested while the body ran has only set the flag; the frame is destroyed here, now
  // that it is no longer executing.
  if (state.finished || state.stopped) Finish(state);
}

void Scheduler::LogError(const RoutineState& state, std::exception_ptr error) {
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Component* owner = state.owner.GetComponent();
  runtime_.Log("Timed routine of " + (owner ? owner->Type().Name() : std::string("a destroyed component")) +
               " ended by an error: " + what);
}

bool Scheduler::ConditionHolds(RoutineState& state) {
  // The condition runs as part of its routine: stopping the routine from inside it (deactivating its object, say)
  // is deferred until it returns, so the frame its captures point into stays alive meanwhile. An error in it ends
  // the routine like an error in its body.
  bool holds = false;
  state.running = true;
  RoutineState* outer = std::exchange(resuming_, &state);
  try {
    holds = state.until();
  } catch (...) {
    LogError(state, std::current_exception());
    state.stopped = true;
  }
  resuming_ = outer;
  state.running = false;
  // The routine may have been stopped by its own condition. It ends here, and false keeps it off
  // the ready list.
  if (state.stopped || state.finished) {
    Finish(state);
    return false;
  }
  return holds;
}

void Scheduler::Finish(RoutineState& state) {
  if (!state.top) return;
  if (state.top.done() && state.top.promise().error) LogError(state, state.top.promise().error);
  state.top.destroy();
  state.top = {};
  state.leaf = {};
  state.finished = true;
  state.until = nullptr;
  state.held.clear();
  state.keepAlive.reset();
  CountRoutine(state.owner, -1);
  ownersToCompact_.push_back(OwnerKey(state.owner));
  dirty_ = true;
}

void Scheduler::Stop(RoutineHandle handle) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineState* state = routines_[i].get();
    if (state->id != handle.id || state->finished) continue;
    state->stopped = true;
    if (!state->running) Finish(*state);
    return;
  }
}

void Scheduler::StopOwnedBy(const ComponentRefBase& owner) {
  // Most components own no routine; this keeps despawns and unloads from even looking them up.
  if (const Component* c = owner.GetComponent(); c && c->routineCount_ == 0) return;
  const auto it = byOwner_.find(OwnerKey(owner));
  if (it == byOwner_.end()) return;
  // By index: a frame freed here may start another routine of the same owner, which joins this list (map nodes
  // stay put, and lists only shrink in Compact).
  std::vector<RoutineState*>& list = it->second;
  for (std::size_t i = 0; i < list.size(); ++i) {
    RoutineState* state = list[i];
    if (state->finished || !(state->owner == owner)) continue;
    state->stopped = true;
    if (!state->running) Finish(*state);
  }
}

// A routine stopped from within its own body already counts as not running, though its frame lives
// until the body returns.
bool Scheduler::IsRunning(RoutineHandle handle) const {
  for (const auto& state : routines_)
    if (state->id == handle.id) return !state->finished && !state->stopped;
  return false;
}

std::size_t Scheduler::RunningCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const auto& s) { return !s->finished && !s->stopped; }));
}

void Scheduler::CallLater(const ComponentRefBase& owner, const std::string& operation, double seconds) {
  const std::uint64_t sequence = nextSequence_++;
  calls_.push_back({owner, operation, runtime_.Time().time + std::max(0.0, seconds), sequence, false});
  callsByOwner_[OwnerKey(owner)].push_back(sequence);
  if (Component* c = owner.GetComponent()) ++c->callCount_;
}

void Scheduler::DropCall(DelayedCall& call) {
  if (call.cancelled) return;
  call.cancelled = true;
  if (Component* c = call.owner.GetComponent()) --c->callCount_;
  callOwnersToCompact_.push_back(OwnerKey(call.owner));
  dirty_ = true;
}

const Scheduler::DelayedCall* Scheduler::CallWithSequence(std::uint64_t sequence) const {
  const auto it = std::lower_bound(calls_.begin(), calls_.end(), sequence,
                                   [](const DelayedCall& c, std::uint64_t s) { return c.sequence < s; });
  return it != calls_.end() && it->sequence == sequence ? &*it : nullptr;
}

template <class F>
void Scheduler::ForEachCallOf(const ComponentRefBase& owner, F&& f) {
  const auto it = callsByOwner_.find(OwnerKey(owner));
  if (it == callsByOwner_.end()) return;
  // f only marks calls cancelled: the list itself changes in Compact alone.
  for (const std::uint64_t sequence : it->second)
    if (DelayedCall* call = CallWithSequence(sequence); call && !call->cancelled && call->owner == owner) f(*call);
}

void Scheduler::Cancel(const ComponentRefBase& owner, const std::string& operation) {
  ForEachCallOf(owner, [&](DelayedCall& call) {
    if (call.operation == operation) DropCall(call);
  });
}

void Scheduler::CancelAll(const ComponentRefBase& owner) {
  if (const Component* c = owner.GetComponent(); c && c->callCount_ == 0) return;
  ForEachCallOf(owner, [&](DelayedCall& call) { DropCall(call); });
}

bool Scheduler::IsPending(const ComponentRefBase& owner, const std::string& operation) const {
  const auto it = callsByOwner_.find(OwnerKey(owner));
  if (it == callsByOwner_.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(), [&](std::uint64_t sequence) {
    const DelayedCall* call = CallWithSequence(sequence);
    return call && !call->cancelled && call->owner == owner && call->operation == operation;
  });
}

void Scheduler::RunDue() {
  const Clock& clock = runtime_.Time();
  const std::uint64_t limit = nextSequence_;  // waits begun during this step run next frame at the earliest

  // A routine whose component or object was destroyed earlier in the frame is skipped; destruction ends it at the
  // end of the frame.
  auto ownerGone = [](const RoutineState& state) {
    const Component* owner = state.owner.GetComponent();
    return !owner || owner->IsDestroyed();
  };
  std::vector<Ready>& ready = ready_;
  ready.clear();
  // By index: a condition may start routines, which appends to the list.
  const std::size_t count = routines_.size();
  for (std::size_t i = 0; i < count; ++i) {
    RoutineState& state = *routines_[i];
    if (state.finished || state.stopped || state.running || state.waitSequence >= limit) continue;
    // The clock first: most waits are not over, and looking the owner up costs more than comparing times.
    switch (state.wait) {
      case RoutineState::Wait::Scaled:
        if (clock.time + kEpsilon >= state.due && !ownerGone(state))
          ready.push_back(
              {FractionInFrame(state.due, clock.time - clock.deltaTime, clock.time), state.waitSequence, &state, 0});
        break;
      case RoutineState::Wait::Real:
        if (clock.realTime + kEpsilon >= state.due && !ownerGone(state))
          ready.push_back({FractionInFrame(state.due, clock.realTime - clock.unscaledDeltaTime, clock.realTime),
                           state.waitSequence, &state, 0});
        break;
      case RoutineState::Wait::Frame:
        if (clock.frame >= state.resumeFrame && !ownerGone(state)) ready.push_back({0, state.waitSequence, &state, 0});
        break;
      case RoutineState::Wait::Until:
        if (clock.frame >= state.resumeFrame && state.until && !ownerGone(state) && ConditionHolds(state))
          ready.push_back({0, state.waitSequence, &state, 0});
        break;
      case RoutineState::Wait::None:
        break;
    }
  }
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const DelayedCall& call = calls_[i];
    if (call.cancelled || call.sequence >= limit || clock.time + kEpsilon < call.due) continue;
    ready.push_back({FractionInFrame(call.due, clock.time - clock.deltaTime, clock.time), call.sequence, nullptr, i});
  }
  // Sequences are unique, so the order is total.
  std::sort(ready.begin(), ready.end(), [](const Ready& a, const Ready& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.sequence < b.sequence;
  });

  for (const Ready& r : ready) {
    if (r.routine) {
      RoutineState& state = *r.routine;
      // An earlier entry may have stopped it.
      if (state.finished || state.stopped || state.waitSequence != r.sequence || ownerGone(state)) continue;
      Resume(state);
      continue;
    }
    DelayedCall& call = calls_[r.call];
    if (call.cancelled) continue;
    DropCall(call);  // one-shot
    Component* owner = call.owner.GetComponent();
    if (!owner || owner->IsDestroyed()) continue;
    const std::string operation = call.operation;  // calls_ may grow while the operation runs
    const ComponentType::Operation* op = owner->Type().Find(operation);
    if (op) runtime_.Dispatch(owner, operation.c_str(), [&] { op->invoke(*owner, OpArg{}); });
  }
  Compact();
}

void Scheduler::Compact() {
  if (!dirty_) return;
  auto gone = [](const RoutineState* s) { return s->finished && !s->running; };
  std::vector<std::uint64_t> owners = std::move(ownersToCompact_);
  ownersToCompact_.clear();
  std::sort(owners.begin(), owners.end());
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  for (const std::uint64_t key : owners) {
    const auto it = byOwner_.find(key);
    if (it == byOwner_.end()) continue;
    std::erase_if(it->second, gone);
    // A routine that finished while running stays until a later pass frees it.
    if (std::any_of(it->second.begin(), it->second.end(), [](const RoutineState* s) { return s->finished; }))
      ownersToCompact_.push_back(key);
    if (it->second.empty()) byOwner_.erase(it);
  }
  std::erase_if(routines_, [&](const auto& s) { return gone(s.get()); });
  // The owners' lists first, while the calls can still be found.
  std::vector<std::uint64_t> callOwners = std::move(callOwnersToCompact_);
  callOwnersToCompact_.clear();
  std::sort(callOwners.begin(), callOwners.end());
  callOwners.erase(std::unique(callOwners.begin(), callOwners.end()), callOwners.end());
  for (const std::uint64_t key : callOwners) {
    const auto it = callsByOwner_.find(key);
    if (it == callsByOwner_.end()) continue;
    std::erase_if(it->second, [this](std::uint64_t sequence) {
      const DelayedCall* call = CallWithSequence(sequence);
      return !call || call->cancelled;
    });
    if (it->second.empty()) callsByOwner_.erase(it);
  }
  std::erase_if(calls_, [](const DelayedCall& c) { return c.cancelled; });
  dirty_ = !ownersToCompact_.empty();
}

void Scheduler::Clear() {
  // Frames first, then the closures and conditions they may point into.
  auto routines = std::move(routines_);
  routines_.clear();
  for (auto& state : routines) {
    if (state->top && !state->running) state->top.destroy();
    state->top = {};
  }
  routines.clear();
  byOwner_.clear();
  ownersToCompact_.clear();
  callsByOwner_.clear();
  callOwnersToCompact_.clear();
  calls_.clear();
}

}  // namespace engine
