#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/component.h"
#include "platform/services/sim_config.h"

namespace engine {
class Runtime;
}

namespace engine::services {

// Runs callbacks off the main thread, one at a time, in the order posted. Owned by the simulation; Stop drops what
// has not started and joins. It never touches a runtime: a throw is kept as text for the main thread to log.
class WorkerThread {
 public:
  WorkerThread() = default;
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;
  ~WorkerThread() { Stop(); }

  // Starts the thread on first use (again after Stop).
  void Post(std::string name, std::function<void()> work);
  void Stop();
  std::vector<std::string> TakeErrors();
  // Waits until every job posted so far has run, at most `limit` of wall time; false when the limit was crossed.
  bool WaitUntilIdle(std::chrono::milliseconds limit);

 private:
  struct Job {
    std::string name;
    std::function<void()> work;
  };
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::condition_variable idle_;
  bool running_ = false;  // a job is under way off the lock
  std::vector<std::string> errors_;
  bool stopping_ = false;
  std::thread thread_;
};

// A full-screen ad on screen, for the desktop to draw and the runner to act on.
struct ScreenAd {
  std::string network;  // "A" or "B"
  std::string format;   // the network's format name
  std::string unit;
  bool rewarded = false;
  double shownAt = 0;   // real seconds since start
  double closesAt = 0;  // when it closes itself
};

// A banner or medium rectangle on screen.
struct ScreenBanner {
  std::string network;
  std::string format;
  std::string unit;
  std::string position;  // the network's position name
};

// What the network's simulation does when the person acts on its full-screen ad.
struct ScreenAdActions {
  std::function<void()> close;    // closed before the end
  std::function<void()> watched;  // watched to the end (a rewarded ad earns its reward), then closed
  std::function<void()> click;    // clicked; the ad stays on screen
  std::function<void()> fail;     // failed to show
};

// The per-runtime core of the simulated services: the event queue on the runtime's real clock, the worker thread,
// the configuration, the trace records and what is on screen. Main thread only, except where marked.
class Simulation {
 public:
  explicit Simulation(Runtime& rt);
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;
  ~Simulation();

  Runtime& RT() const { return rt_; }
  // Real (unscaled) seconds since the runtime started.
  double Now() const;

  // Runs `action` on the main thread at the first simulation step (frame step 6) at or after `delaySeconds` of
  // real time from now; never inside this call, and not in the step that is running now. Due actions run in
  // due-time order, then in the order they were scheduled.
  void After(double delaySeconds, std::function<void()> action);
  // From inside an action: calls a package callback on the main thread at once, through the dispatcher, or hands
  // it to the worker thread. `name` names it in the logs.
  void Deliver(CallbackThread thread, std::string_view name, std::function<void()> callback);
  // The step: runs the due actions, then waits (at most kWorkerWaitLimit of wall time) until the worker thread has
  // run every callback handed to it, and logs what they threw. Called by the step component. A device's threads
  // answer within a frame; without the wait a runner far faster than real time would see them seconds late.
  void Step();
  static constexpr std::chrono::milliseconds kWorkerWaitLimit{2000};
  std::size_t PendingActions() const { return queue_.size(); }
  // Joins the worker thread (dropping the callbacks it has not started); a later Deliver starts it again.
  void Shutdown();

  // The component whose frame step drives this simulation (named as the owner of dispatched callbacks).
  void SetStepOwner(const Component* owner) { stepOwner_ = owner; }
  const Component* StepOwner() const { return stepOwner_; }

  // A trace record of kind "ad": network, format, action, unit, then `extra` fields.
  void TraceAd(std::string_view network, std::string_view format, std::string_view action, std::string_view unit,
               nlohmann::ordered_json extra = nlohmann::ordered_json::object());
  // A trace record of kind "analytics": service, name, params (an ordered array of [name, value]).
  void TraceAnalytics(std::string_view service, std::string_view name, nlohmann::ordered_json params);

  // The full-screen ad on screen. Presenting one replaces nothing: the networks refuse a show while one is up.
  bool AdOnScreen() const { return screenAd_.has_value(); }
  std::optional<ScreenAd> FullScreenAd() const { return screenAd_; }
  // Puts an ad on screen until an action ends it or `onScreenSeconds` of real time have passed (then it is
  // watched to the end). Returns a token for Withdraw.
  std::uint64_t Present(ScreenAd ad, ScreenAdActions actions, double onScreenSeconds);
  // Takes the ad off screen without any event (its network destroyed it).
  void Withdraw(std::uint64_t token);

  // The person's actions on the full-screen ad; false (and nothing happens) when none is on screen. The events
  // they cause come at the next step.
  bool CloseAd();
  bool WatchAdToEnd();
  bool ClickAd();
  bool FailAd();

  // Banners: each network lists its own and takes clicks on them.
  struct BannerSource {
    std::function<std::vector<ScreenBanner>()> list;
    std::function<bool(std::string_view format)> click;
  };
  void AddBannerSource(std::string network, BannerSource source);
  std::vector<ScreenBanner> Banners() const;
  // A click on the network's banner of `format` ("banner" or "mediumRectangle"); false when none is on screen.
  bool ClickBanner(std::string_view network, std::string_view format);

  // The toast on screen, if any (shown for 2 s, or 3.5 s when long).
  std::optional<std::string> ToastOnScreen() const;
  void ShowToast(std::string text, double seconds);

  // Configuration: where relative file paths are read from, and the sink of configuration problems.
  const std::filesystem::path& ConfigFolder() const { return configFolder_; }
  void SetConfigFolder(std::filesystem::path folder) { configFolder_ = std::move(folder); }
  ProblemSink ConfigProblems();

 private:
  struct Action {
    double due;
    std::uint64_t sequence;
    std::function<void()> run;
  };
  void RunDueActions();
  void EndScreenAd(std::function<void()> ScreenAdActions::*which);

  Runtime& rt_;
  const Component* stepOwner_ = nullptr;
  std::vector<Action> queue_;  // a heap on (due, sequence)
  std::uint64_t nextSequence_ = 1;
  WorkerThread worker_;
  std::optional<ScreenAd> screenAd_;
  ScreenAdActions screenActions_;
  std::uint64_t screenToken_ = 0;
  std::vector<std::pair<std::string, BannerSource>> bannerSources_;
  std::string toast_;
  double toastUntil_ = -1;
  std::filesystem::path configFolder_;
  bool reportedSlowWorker_ = false;
};

// The persistent component whose every-frame call steps the simulation.
class ServiceStep : public ComponentOf<ServiceStep>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "ServiceStep";
  explicit ServiceStep(std::weak_ptr<Simulation> simulation) : simulation_(std::move(simulation)) {}

 protected:
  void OnCreated() override;
  void OnFrame() override;
  void OnDestroyed() override;

 private:
  std::weak_ptr<Simulation> simulation_;
};

}  // namespace engine::services
