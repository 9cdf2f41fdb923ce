#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

namespace engine::services {

// The app store's review and update services. Their requests are operations that the caller polls on the main
// thread (a timed routine waiting until IsDone); the store may finish them from any thread.

enum class StoreError { None, Unavailable, NetworkError, Cancelled, InvalidRequest, InternalError };
// "None", "Unavailable", "NetworkError", "Cancelled", "InvalidRequest", "InternalError".
const char* ErrorName(StoreError error);

template <class Result>
class StoreOperation {
 public:
  // Any thread. Once true, Error and Value may be read (on the thread that saw it).
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // Valid once IsDone: StoreError::None when done without an error.
  StoreError Error() const { return error_; }
  // Valid once IsDone: the result, present when done without an error.
  const std::optional<Result>& Value() const { return value_; }

  // For the implementation, on any thread: finishes the operation once; later calls do nothing.
  void Finish(StoreError error, std::optional<Result> value = std::nullopt) {
    if (claimed_.exchange(true, std::memory_order_acq_rel)) return;
    error_ = error;
    if (error == StoreError::None) value_ = std::move(value);
    done_.store(true, std::memory_order_release);
  }

 private:
  std::atomic<bool> claimed_{false};
  std::atomic<bool> done_{false};
  StoreError error_ = StoreError::None;
  std::optional<Result> value_;
};

struct NoResult {};

// What a review flow needs; each one launches once.
struct ReviewInfo {
  int id = 0;
};

class StoreReview {
 public:
  virtual ~StoreReview() = default;
  virtual std::shared_ptr<StoreOperation<ReviewInfo>> RequestReviewFlow() = 0;
  // Done when the flow has ended (the user reviewed or not: the store does not say which).
  virtual std::shared_ptr<StoreOperation<NoResult>> LaunchReviewFlow(const ReviewInfo& info) = 0;
};

enum class UpdateAvailability { Unknown, NotAvailable, Available, InProgress };

struct AppUpdateInfo {
  UpdateAvailability availability = UpdateAvailability::NotAvailable;
  std::optional<int> clientVersionStalenessDays;  // days since the store first offered the update, when known
  int updatePriority = 0;                         // 0 to 5
};

enum class UpdateType { Flexible, Immediate };

struct AppUpdateOptions {
  UpdateType type = UpdateType::Flexible;
  bool allowAssetPackDeletion = false;
  static AppUpdateOptions Flexible(bool allowAssetPackDeletion = false) {
    return {UpdateType::Flexible, allowAssetPackDeletion};
  }
};

class StoreUpdate {
 public:
  virtual ~StoreUpdate() = default;
  virtual std::shared_ptr<StoreOperation<AppUpdateInfo>> RequestUpdateInfo() = 0;
  // Done when the update has been downloaded (or has failed).
  virtual std::shared_ptr<StoreOperation<NoResult>> StartUpdate(const AppUpdateInfo& info,
                                                                const AppUpdateOptions& options) = 0;
  // On success the store installs the update and restarts the app, so the operation never finishes; it finishes
  // only with an error.
  virtual std::shared_ptr<StoreOperation<NoResult>> CompleteUpdate() = 0;
};

}  // namespace engine::services
