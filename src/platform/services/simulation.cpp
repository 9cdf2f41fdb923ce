/*
 * Two execution paths serve the simulated callbacks: a heap of delayed actions drained on the
 * thread that calls Step, and a mutex-guarded worker thread. Ads feed the heap: Present schedules
 * a self-close, and the person's actions take the ad down at once and queue its event. A token,
 * bumped whenever the ad changes, makes a late timer harmless. Step drains the due actions first,
 * since they may hand jobs to the worker, then waits for the worker within a limit and logs what
 * it threw.
 */
#include "platform/services/simulation.h"

#include <algorithm>
#include <exception>

#include "platform/runtime.h"

namespace engine::services {

void WorkerThread::Post(std::string name, std::function<void()> work) {
  std::lock_guard lock(mutex_);
  // The handle is not joinable before the first Post and after Stop has moved it away, so one
  // branch serves both start and restart. A new thread blocks on mutex_ until this call has queued
  // its job.
  if (!thread_.joinable()) {
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
  }
  jobs_.push_back({std::move(name), std::move(work)});
  wake_.notify_one();
}

void WorkerThread::Stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    jobs_.clear();
    // The handle is moved out so that the join happens off the lock: Run needs mutex_ to see
    // stopping_, and joining while holding it would deadlock.
    thread = std::move(thread_);
  }
  wake_.notify_all();
  thread.join();
}

bool WorkerThread::WaitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // An empty queue is not enough, because Run pops a job before running it; running_ covers that
  // last job. Without a thread there is nothing to wait for, and the answer is true at once.
  return idle_.wait_for(lock, limit,
                        [this] { return stopping_ || !thread_.joinable() || (jobs_.empty() && !running_); });
}

std::vector<std::string> WorkerThread::TakeErrors() {
  std::lock_guard lock(mutex_);
  return std::exchange(errors_, {});
}

void WorkerThread::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    if (stopping_) {
      idle_.notify_all();
      return;
    }
    // The pop and running_ change under one lock, so a waiter cannot see an idle moment between
    // them. The job then runs unlocked, which lets it post further jobs.
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    running_ = true;
    lock.unlock();
    std::string error;
    try {
      job.work();
    } catch (const std::exception& e) {
      error = job.name + ": " + e.what();
    } catch (...) {
      error = job.name + ": unknown error";
    }
    job.work = nullptr;  // its captures die off the lock, before the next job
    lock.lock();
    running_ = false;
    if (!error.empty()) errors_.push_back(std::move(error));
    if (jobs_.empty()) idle_.notify_all();
  }
}

Simulation::Simulation(Runtime& rt) : rt_(rt) {}

Simulation::~Simulation() { Shutdown(); }

double Simulation::Now() const { return rt_.Time().realTime; }

namespace {
bool Later(const auto& a, const auto& b) {
  // The standard heap puts its greatest element in front, so ordering by "later" brings the
  // earliest due action there. With equal due times, sequence 4 comes out before sequence 5.
  if (a.due != b.due) return a.due > b.due;
  return a.sequence > b.sequence;
}
}  // namespace

void Simulation::After(double delaySeconds, std::function<void()> action) {
  // The negated test also catches NaN, which would break the heap's ordering.
  if (!(delaySeconds > 0)) delaySeconds = 0;
  queue_.push_back({Now() + delaySeconds, nextSequence_++, std::move(action)});
  std::push_heap(queue_.begin(), queue_.end(), [](const Action& a, const Action& b) { return Later(a, b); });
}

void Simulation::Deliver(CallbackThread thread, std::string_view name, std::function<void()> callback) {
  if (!callback) return;
  if (thread == CallbackThread::Other) {
    worker_.Post(std::string(name), std::move(callback));
    return;
  }
  rt_.Dispatch(stepOwner_, name, [&] { callback(); });
}

void Simulation::Step() {
  RunDueActions();
  // The wait comes first in the condition, so it happens in each step, while the flag limits the
  // log line to one per simulation.
  if (!worker_.WaitUntilIdle(kWorkerWaitLimit) && !reportedSlowWorker_) {
    reportedSlowWorker_ = true;
    rt_.Log("services: a callback on another thread is still running after " +
            std::to_string(kWorkerWaitLimit.count()) + " ms; the frames go on without it");
  }
  for (const std::string& e : worker_.TakeErrors()) rt_.Log("services: a callback from another thread threw: " + e);
}

void Simulation::RunDueActions() {
  // Actions scheduled by this step's actions wait for the next step, so a chain of prompt events moves one frame
  // per link and a step always ends.
  const std::uint64_t limit = nextSequence_;
  const double now = Now();
  std::vector<Action> held;
  auto later = [](const Action& a, const Action& b) { return Later(a, b); };
  while (!queue_.empty() && queue_.front().due <= now) {
    // The action leaves the queue before it runs, because it may call After, which can reallocate
    // the vector.
    std::pop_heap(queue_.begin(), queue_.end(), later);
    Action action = std::move(queue_.back());
    queue_.pop_back();
    // With nextSequence_ at 5 on entry, an action that calls After(0, ...) creates number 5. If it
    // is due by now it is popped here but held; pushing it straight back would make this loop pop
    // it again without end.
    if (action.sequence >= limit) {
      held.push_back(std::move(action));
      continue;
    }
    action.run();
  }
  for (Action& a : held) {
    queue_.push_back(std::move(a));
    std::push_heap(queue_.begin(), queue_.end(), later);
  }
}

void Simulation::Shutdown() { worker_.Stop(); }

void Simulation::TraceAd(std::string_view network, std::string_view format, std::string_view action,
                         std::string_view unit, nlohmann::ordered_json extra) {
  if (!rt_.Tracing()) return;
  nlohmann::ordered_json fields;
  fields["network"] = network;
  fields["format"] = format;
  fields["action"] = action;
  fields["unit"] = unit;
  for (auto& [key, value] : extra.items()) fields[key] = std::move(value);
  rt_.Trace("ad", std::move(fields));
}

void Simulation::TraceAnalytics(std::string_view service, std::string_view name, nlohmann::ordered_json params) {
  if (!rt_.Tracing()) return;
  nlohmann::ordered_json fields;
  fields["service"] = service;
  fields["name"] = name;
  fields["params"] = std::move(params);
  rt_.Trace("analytics", std::move(fields));
}

std::uint64_t Simulation::Present(ScreenAd ad, ScreenAdActions actions, double onScreenSeconds) {
  // Tokens are not reused: the first ad gets 1, ending it moves the counter to 2, and the next ad
  // gets 3. The first ad's timer stays in the queue but still holds 1, so it does nothing.
  const std::uint64_t token = ++screenToken_;
  ad.shownAt = Now();
  ad.closesAt = ad.shownAt + onScreenSeconds;
  screenAd_ = std::move(ad);
  screenActions_ = std::move(actions);
  After(onScreenSeconds, [this, token] {
    if (screenAd_ && screenToken_ == token) EndScreenAd(&ScreenAdActions::watched);
  });
  return token;
}

void Simulation::Withdraw(std::uint64_t token) {
  // A stale token is ignored, so a network that destroys an old ad cannot take down a newer one.
  if (!screenAd_ || token != screenToken_) return;
  screenAd_.reset();
  screenActions_ = {};
  ++screenToken_;
}

void Simulation::EndScreenAd(std::function<void()> ScreenAdActions::*which) {
  // The handler is moved out and the screen cleared before the call, so the handler sees no ad and
  // may present the next. It runs directly, since the timer is already an action inside a step.
  std::function<void()> action = std::move(screenActions_.*which);
  screenAd_.reset();
  screenActions_ = {};
  ++screenToken_;  // the self-close timer of this ad now does nothing
  if (action) action();
}

bool Simulation::CloseAd() {
  if (!screenAd_) return false;
  std::function<void()> close = std::move(screenActions_.close);
  screenAd_.reset();
  screenActions_ = {};
  ++screenToken_;
  After(0, std::move(close));
  return true;
}

bool Simulation::WatchAdToEnd() {
  if (!screenAd_) return false;
  std::function<void()> watched = std::move(screenActions_.watched);
  screenAd_.reset();
  screenActions_ = {};
  ++screenToken_;
  After(0, std::move(watched));
  return true;
}

bool Simulation::ClickAd() {
  if (!screenAd_) return false;
  // Copied, not moved: the ad stays up and may be clicked again.
  if (screenActions_.click) After(0, screenActions_.click);
  return true;
}

bool Simulation::FailAd() {
  if (!screenAd_) return false;
  std::function<void()> fail = std::move(screenActions_.fail);
  screenAd_.reset();
  screenActions_ = {};
  ++screenToken_;
  After(0, std::move(fail));
  return true;
}

void Simulation::AddBannerSource(std::string network, BannerSource source) {
  bannerSources_.emplace_back(std::move(network), std::move(source));
}

std::vector<ScreenBanner> Simulation::Banners() const {
  std::vector<ScreenBanner> out;
  for (const auto& [network, source] : bannerSources_) {
    std::vector<ScreenBanner> some = source.list();
    out.insert(out.end(), some.begin(), some.end());
  }
  return out;
}

bool Simulation::ClickBanner(std::string_view network, std::string_view format) {
  for (const auto& [name, source] : bannerSources_)
    if (name == network) return source.click(format);
  return false;
}

std::optional<std::string> Simulation::ToastOnScreen() const {
  if (Now() < toastUntil_) return toast_;
  return std::nullopt;
}

void Simulation::ShowToast(std::string text, double seconds) {
  toast_ = std::move(text);
  // A new toast replaces the current one. Shown at 10 for 2 seconds, it is visible until just
  // before 12.
  toastUntil_ = Now() + seconds;
}

ProblemSink Simulation::ConfigProblems() {
  // The sink captures this, so it must not outlive the simulation.
  return [this](const std::string& problem) { rt_.Log("services config: " + problem); };
}

void ServiceStep::OnCreated() {
  if (auto sim = simulation_.lock()) sim->SetStepOwner(this);
}

void ServiceStep::OnFrame() {
  if (auto sim = simulation_.lock()) sim->Step();
}

void ServiceStep::OnDestroyed() {
  if (auto sim = simulation_.lock()) {
    // Cleared only if this component is still the registered owner, so a successor's registration
    // survives.
    if (sim->StepOwner() == this) sim->SetStepOwner(nullptr);
    sim->Shutdown();
  }
}

}  // namespace engine::services
