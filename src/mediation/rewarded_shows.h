#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

namespace quantora {

// The shows of a rewarded format, each from its show request to its one result: paid (its completion callback) once
// its reward is earned and it has closed, in either order, or failed (its failure callback) when it could not be
// shown, or closed with no reward reported within the late-reward wait. A reward earned by one show never pays
// another, and no show is settled twice. Main thread only.
//
// What differs per format is given at construction: how a result's callback is run (at once, or at the next frame)
// and how many shows are kept.
class RewardedShows {
 public:
  using Id = std::uint64_t;
  using Callback = std::function<void()>;

  struct Show {
    Id id = 0;
    bool networkA = false;
    Callback completed, failed;
    bool earned = false;
    bool closed = false;
    bool settled = false;
    bool paid = false;    // settled by its completion callback
    double closedAt = 0;  // real seconds
  };

  enum class Bound {
    OpenShows,  // at most `capacity` unsettled shows; settled ones are forgotten at once
    AllShows,   // at most `capacity` shows, settled ones kept (a reward reported after a failure is recognised)
  };

  // `deliver(callback, paid)` runs a result's callback (never called with an empty one), `paid` for a completion;
  // `settled(show)`, when given, runs as a show settles, before its callback is delivered.
  using Deliver = std::function<void(Callback, bool paid)>;
  RewardedShows(std::size_t capacity, Bound bound, Deliver deliver, std::function<void(const Show&)> settled = {});

  // A new show, unearned and open; the oldest open one fails when there are too many.
  Id Start(bool networkA, Callback completed, Callback failed);
  Show* Find(Id id);
  // The latest unsettled show, or null.
  const Show* Latest() const;
  // The latest unsettled show of a network matching `test`, from the newest back.
  template <class Test>
  Show* LatestOpen(Test test) {
    for (auto it = shows_.rbegin(); it != shows_.rend(); ++it)
      if (!it->settled && test(*it)) return &*it;
    return nullptr;
  }
  // Unsettled shows.
  std::size_t Open() const;

  // Its reward was earned: paid now when it has closed. False when the show is unknown or was earned before; a
  // show already settled (failed) is not paid (`lateAfterFailure` then says so).
  bool Earn(Id id, bool* lateAfterFailure = nullptr);
  // It closed at real time `now`: paid now when earned, else it waits for a late reward.
  void Close(Id id, double now);
  // It failed to show, or can earn nothing more: its failure callback.
  void Fail(Id id);
  // Fails every closed unearned show whose wait for a late reward is over.
  void Expire(double now, double lateRewardSeconds);

 private:
  void Settle(Show& show, bool paid);
  void Forget();

  std::size_t capacity_;
  Bound bound_;
  Deliver deliver_;
  std::function<void(const Show&)> settled_;
  std::deque<Show> shows_;  // oldest first
  Id nextId_ = 1;
};

}  // namespace quantora
