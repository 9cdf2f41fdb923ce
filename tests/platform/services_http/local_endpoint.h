#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace httptest {

// An analytics endpoint on 127.0.0.1 for one test: GET /config answers what the test set, POST /events keeps each
// event by id (a repeat is counted, not stored again) and confirms the batch, unless the test scripted a failing
// status or holds the batch. Bind first, Start later: a test can fork while no server thread runs yet.
class LocalEndpoint {
 public:
  // On a free port (0), or on `port`; with a certificate and its key, over TLS.
  explicit LocalEndpoint(int port = 0, X509* certificate = nullptr, EVP_PKEY* key = nullptr)
      : server_(certificate ? std::make_unique<httplib::SSLServer>(certificate, key)
                            : std::make_unique<httplib::Server>()),
        tls_(certificate != nullptr) {
    if (port == 0) {
      port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
      port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    // One request per connection: a kept-alive one would hold stop() for its idle timeout.
    server_->set_keep_alive_max_count(1);
    // TLS on one worker: ThreadSanitizer reports a race between two workers inside the library's own TLS code,
    // which is not built for it to see into.
    if (tls_) server_->new_task_queue = [] { return new httplib::ThreadPool(1); };
    server_->Get("/config", [this](const httplib::Request& req, httplib::Response& res) { OnConfig(req, res); });
    server_->Post("/events", [this](const httplib::Request& req, httplib::Response& res) { OnEvents(req, res); });
  }
  ~LocalEndpoint() {
    Release();
    if (thread_.joinable()) {
      // stop() before the accept loop runs would be missed.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!server_->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      server_->stop();
      thread_.join();
    }
  }
  void Start() {
    thread_ = std::thread([this] { server_->listen_after_bind(); });
  }
  bool Bound() const { return port_ > 0; }
  std::string Url() const { return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_); }

  // What GET /config answers; with an etag, a request that names it gets 304.
  void AnswerConfig(int status, std::string body, std::string etag = "") {
    std::lock_guard lock(mutex_);
    configStatus_ = status;
    configBody_ = std::move(body);
    configEtag_ = std::move(etag);
  }
  // GET /config waits, without answering, until Release.
  void StallConfig() {
    std::lock_guard lock(mutex_);
    stallConfig_ = true;
  }
  int ConfigRequests() const {
    std::lock_guard lock(mutex_);
    return configRequests_;
  }

  // The statuses of the next batch answers (their events are not kept); then batches are confirmed again.
  void FailNextBatches(std::vector<int> statuses) {
    std::lock_guard lock(mutex_);
    failures_.insert(failures_.end(), statuses.begin(), statuses.end());
  }
  // Of each confirmed batch, confirm only the first `count` events (the rest stay with the sender).
  void ConfirmOnlyFirst(std::size_t count) {
    std::lock_guard lock(mutex_);
    confirmLimit_ = count;
  }
  // Names, in each batch, the events whose name is `name` as rejected for good.
  void RejectNamed(std::string name) {
    std::lock_guard lock(mutex_);
    rejectName_ = std::move(name);
  }
  // The next batch is kept (its events stored) but its answer waits until Release: a sender killed meanwhile
  // never learns that it arrived.
  void HoldNextBatch() {
    std::lock_guard lock(mutex_);
    holdNext_ = true;
  }
  bool WaitForHeldBatch() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return holding_; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  // Every event kept, in arrival order, each once.
  std::vector<nlohmann::json> Stored() const {
    std::lock_guard lock(mutex_);
    return stored_;
  }
  std::size_t StoredCount() const {
    std::lock_guard lock(mutex_);
    return stored_.size();
  }
  // Ids that arrived again after they were kept.
  std::vector<std::string> Repeats() const {
    std::lock_guard lock(mutex_);
    return repeats_;
  }
  // The ids of every batch that arrived, in order, whatever it was answered.
  std::vector<std::vector<std::string>> Batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }
  std::vector<std::string> HeldIds() const {
    std::lock_guard lock(mutex_);
    return heldIds_;
  }
  std::string LastAuthorization() const {
    std::lock_guard lock(mutex_);
    return authorization_;
  }

 private:
  void OnConfig(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    ++configRequests_;
    if (stallConfig_) changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
    if (!configEtag_.empty()) res.set_header("ETag", configEtag_);
    if (!configEtag_.empty() && req.get_header_value("If-None-Match") == configEtag_) {
      res.status = 304;
      return;
    }
    res.status = configStatus_;
    res.set_content(configBody_, "application/json");
  }

  void OnEvents(const httplib::Request& req, httplib::Response& res) {
    std::unique_lock lock(mutex_);
    authorization_ = req.get_header_value("Authorization");
    const nlohmann::json batch = nlohmann::json::parse(req.body, nullptr, false);
    if (batch.is_discarded() || !batch.contains("events") || !batch["events"].is_array()) {
      res.status = 400;
      return;
    }
    std::vector<std::string> ids;
    for (const auto& e : batch["events"]) ids.push_back(e.value("id", std::string()));
    batches_.push_back(ids);
    if (!failures_.empty()) {
      res.status = failures_.front();
      failures_.pop_front();
      return;
    }
    nlohmann::json accepted = nlohmann::json::array(), rejected = nlohmann::json::array();
    for (const auto& e : batch["events"]) {
      if (accepted.size() >= confirmLimit_) break;
      const std::string id = e.value("id", std::string());
      if (!rejectName_.empty() && e.value("name", std::string()) == rejectName_) {
        rejected.push_back(id);
        continue;
      }
      if (keptIds_.insert(id).second) {
        stored_.push_back(e);
      } else {
        repeats_.push_back(id);
      }
      accepted.push_back(id);
    }
    if (holdNext_) {
      holdNext_ = false;
      holding_ = true;
      heldIds_ = ids;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(20), [&] { return released_; });
    }
    res.status = 200;
    res.set_content(nlohmann::json{{"accepted", accepted}, {"rejected", rejected}}.dump(), "application/json");
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int configStatus_ = 200;
  std::string configBody_ = R"({"values": {}})";
  std::string configEtag_;
  bool stallConfig_ = false;
  int configRequests_ = 0;
  std::deque<int> failures_;
  std::size_t confirmLimit_ = static_cast<std::size_t>(-1);
  std::string rejectName_;
  bool holdNext_ = false;
  bool holding_ = false;
  bool released_ = false;
  std::vector<std::string> heldIds_;
  std::set<std::string> keptIds_;
  std::vector<nlohmann::json> stored_;
  std::vector<std::string> repeats_;
  std::vector<std::vector<std::string>> batches_;
  std::string authorization_;
};

}  // namespace httptest
