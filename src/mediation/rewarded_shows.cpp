/*
 * Keeps the shows in a list, oldest first, and marks each one until Settle picks its single
 * callback. Earn and Close may come in either order, and the second to arrive settles the show as
 * paid; Fail, Expire and the trimming in Start settle it as failed. With Bound::OpenShows,
 * settling also erases the entry, so a Show reference must not be used afterwards.
 */
#include "mediation/rewarded_shows.h"

#include <utility>
#include <vector>

namespace quantora {

RewardedShows::RewardedShows(std::size_t capacity, Bound bound, Deliver deliver,
                             std::function<void(const Show&)> settled)
    : capacity_(capacity), bound_(bound), deliver_(std::move(deliver)), settled_(std::move(settled)) {}

RewardedShows::Id RewardedShows::Start(bool networkA, Callback completed, Callback failed) {
  Show show;
  show.id = nextId_++;
  show.networkA = networkA;
  show.completed = std::move(completed);
  show.failed = std::move(failed);
  shows_.push_back(std::move(show));
  const Id id = shows_.back().id;
  if (bound_ == Bound::AllShows) {
    // Settled shows count too: with a capacity of 4, a fifth start drops the oldest, failing it
    // first if it is still open.
    while (shows_.size() > capacity_) {
      if (!shows_.front().settled) Settle(shows_.front(), false);
      shows_.pop_front();
    }
  } else {
    while (Open() > capacity_) {
      for (Show& s : shows_) {
        if (s.settled) continue;
        Settle(s, false);
        // Settling has erased the entry in this mode, so the scan must restart with fresh
        // iterators.
        break;
      }
    }
  }
  return id;
}

RewardedShows::Show* RewardedShows::Find(Id id) {
  for (Show& s : shows_)
    if (s.id == id) return &s;
  return nullptr;
}

const RewardedShows::Show* RewardedShows::Latest() const {
  for (auto it = shows_.rbegin(); it != shows_.rend(); ++it)
    if (!it->settled) return &*it;
  return nullptr;
}

std::size_t RewardedShows::Open() const {
  std::size_t open = 0;
  for (const Show& s : shows_) open += s.settled ? 0 : 1;
  return open;
}

bool RewardedShows::Earn(Id id, bool* lateAfterFailure) {
  Show* show = Find(id);
  if (!show || show->earned) return false;
  // A paid show was already earned and returned above, so one found settled here has failed.
  if (show->settled) {
    if (lateAfterFailure) *lateAfterFailure = true;
    return false;
  }
  show->earned = true;
  // A reward reported after its close pays now.
  if (show->closed) Settle(*show, true);
  return true;
}

void RewardedShows::Close(Id id, double now) {
  Show* show = Find(id);
  if (!show || show->closed || show->settled) return;
  show->closed = true;
  show->closedAt = now;
  if (show->earned) Settle(*show, true);
}

void RewardedShows::Fail(Id id) {
  if (Show* show = Find(id); show && !show->settled) Settle(*show, false);
}

void RewardedShows::Expire(double now, double lateRewardSeconds) {
  // Ids are gathered first because Fail can erase entries from the list being walked.
  std::vector<Id> expired;
  for (const Show& s : shows_)
    if (s.closed && !s.earned && !s.settled && now - s.closedAt >= lateRewardSeconds) expired.push_back(s.id);
  for (Id id : expired) Fail(id);
}

void RewardedShows::Settle(Show& show, bool paid) {
  show.settled = true;
  show.paid = paid;
  Callback result = std::move(paid ? show.completed : show.failed);
  show.completed = nullptr;
  show.failed = nullptr;
  // Forget may erase the entry behind show, so the callback is moved out and the rest copied
  // before it runs.
  const Show copy = show;
  Forget();
  if (settled_) settled_(copy);
  if (result) deliver_(std::move(result), paid);
}

void RewardedShows::Forget() {
  if (bound_ != Bound::OpenShows) return;
  for (auto it = shows_.begin(); it != shows_.end();) it = it->settled ? shows_.erase(it) : std::next(it);
}

}  // namespace quantora
