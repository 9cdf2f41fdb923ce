#pragma once

// A runtime with the simulated outside services and the package's persistent objects, for the package's tests.
//
//   class MyTest : public packagetest::PackageTest {};
//   TEST_F(MyTest, Something) {
//     PackageOptions o;
//     o.services = {{"consent", {{"canRequestAds", false}}}};
//     o.scene.configure = [](quantora::Quantora& q) { q.EnableLogs = false; };
//     Launch(o);                       // builds "Splash" with the package objects and runs its first frame
//     RunSeconds(2);
//     EXPECT_EQ(Controller().SDKsessionNumber, 1);
//     Relaunch();                      // a second launch of the same installation (same data folder)
//   }

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "mediation/package_objects.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/service_config.h"
#include "platform/services/service_hub.h"
#include "platform/stored_settings.h"
#include "platform/trace.h"

namespace packagetest {

// Keeps every trace record of a runtime (log lines among them). Main thread only, as the runtime writes it.
class Recorder : public engine::TraceSink {
 public:
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    records.emplace_back(std::string(kind), std::move(fields));
  }
  std::vector<std::pair<std::string, nlohmann::ordered_json>> records;
};

struct PackageOptions {
  // The simulated services' configuration (platform/services/CONFIG.md); empty: every service succeeds promptly.
  nlohmann::json services = nlohmann::json::object();
  // What the splash scene sets on the package's objects.
  quantora::PackageSceneValues scene;
  // The content folder (AdsConfig, deployment); default: the repository's.
  std::optional<std::filesystem::path> contentDir;
  // Stored settings before the first frame.
  std::vector<std::pair<std::string, int>> intPrefs;
  // Extra objects of the splash scene, built after the package's.
  std::function<void(engine::Runtime&)> buildSplash;
  // Extra objects of "MainMenu" (registered empty otherwise).
  std::function<void(engine::Runtime&)> buildMainMenu;
  // A configured simulation, as a run under --config is (the package's logs are on); false: the shipped set-up.
  bool configured = true;
};

class PackageTest : public ::testing::Test {
 protected:
  PackageTest() {
    dataDir_ = std::filesystem::temp_directory_path() /
               ("package-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir_);
    std::filesystem::create_directories(dataDir_);
  }
  ~PackageTest() override {
    rt_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }

  // A launch of the app on this test's data folder: the splash scene with the package's objects, loaded and
  // running its first frame.
  void Launch(PackageOptions options = {}) {
    rt_.reset();
    options_ = std::move(options);
    recorder_ = std::make_unique<Recorder>();
    engine::Runtime::Options ro;
    if (options_.contentDir) ro.contentDir = *options_.contentDir;
    ro.trace = recorder_.get();
    ro.settings = engine::StoredSettings::Open(dataDir_ / "settings.db", nullptr);
    rt_ = std::make_unique<engine::Runtime>(std::move(ro));
    rt_->Statics<engine::ServiceConfig>().values = options_.services;
    rt_->Statics<engine::ServiceConfig>().given = options_.configured;
    for (const auto& [key, value] : options_.intPrefs) rt_->Settings().SetInt(key, value);
    const PackageOptions& o = options_;
    rt_->Scenes().Register(o.scene.SplashSceneName, [&o](engine::Runtime& rt) {
      quantora::BuildPackageObjects(rt, o.scene);
      if (o.buildSplash) o.buildSplash(rt);
    });
    rt_->Scenes().Register(o.scene.MainMenuSceneName, [&o](engine::Runtime& rt) {
      rt.CreateObject("MainMenuRoot");
      if (o.buildMainMenu) o.buildMainMenu(rt);
    });
    rt_->Scenes().Load(o.scene.SplashSceneName);
    Frames(1);
  }
  // The next launch of the same installation, with the same options.
  void Relaunch() {
    rt_->Settings().Save();
    PackageOptions again = options_;
    rt_.reset();
    Launch(std::move(again));
  }

  engine::Runtime& RT() { return *rt_; }
  quantora::Quantora& Controller() {
    quantora::Quantora* q = quantora::Quantora::Instance();
    EXPECT_NE(q, nullptr);
    return *q;
  }
  engine::services::ServiceHub& Services() { return engine::services::ServiceHub::Of(*rt_); }

  // Frames of 1/64 s (exact in binary, so sums meet due times exactly).
  void Frames(int count, double seconds = 1.0 / 64) {
    for (int i = 0; i < count; ++i) rt_->Frame(seconds);
  }
  void RunSeconds(double seconds) { Frames(static_cast<int>(seconds * 64 + 0.5)); }
  // Runs frames until `done` holds; false when `maxSeconds` of frames passed first. With `otherThreads`, each
  // frame also gives the simulation's worker thread a millisecond of wall time, so that callbacks it delivers
  // reach the hand-over queue.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30, bool otherThreads = false) {
    for (int i = 0; i < static_cast<int>(maxSeconds * 64); ++i) {
      if (done()) return true;
      if (otherThreads) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Frames(1);
    }
    return done();
  }

  // Trace queries.
  std::vector<nlohmann::ordered_json> Records(const std::string& kind) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& [k, fields] : recorder_->records)
      if (k == kind) out.push_back(fields);
    return out;
  }
  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (const auto& r : Records("log")) out.push_back(r.value("text", std::string()));
    return out;
  }
  int LogLinesContaining(const std::string& text) const {
    int n = 0;
    for (const auto& line : LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // Event names sent to one analytics service ("primary", "second", "attribution"), in order.
  std::vector<std::string> Events(const std::string& service) const {
    std::vector<std::string> out;
    for (const auto& r : Records("analytics"))
      if (r["service"] == service) out.push_back(r["name"].get<std::string>());
    return out;
  }
  // The records of one event of one service, in order.
  std::vector<nlohmann::ordered_json> Event(const std::string& service, const std::string& name) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : Records("analytics"))
      if (r["service"] == service && r["name"] == name) out.push_back(r);
    return out;
  }
  // The position of the first log line containing `text` among every trace record; -1 when there is none.
  long FirstRecordIndex(const std::function<bool(const std::string&, const nlohmann::ordered_json&)>& match) const {
    for (std::size_t i = 0; i < recorder_->records.size(); ++i)
      if (match(recorder_->records[i].first, recorder_->records[i].second)) return static_cast<long>(i);
    return -1;
  }
  long FirstLogIndex(const std::string& text) const {
    return FirstRecordIndex([&text](const std::string& kind, const nlohmann::ordered_json& r) {
      return kind == "log" && r.value("text", std::string()).find(text) != std::string::npos;
    });
  }
  void ClearRecords() { recorder_->records.clear(); }

  const std::filesystem::path& DataDir() const { return dataDir_; }

 private:
  std::filesystem::path dataDir_;
  PackageOptions options_;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<engine::Runtime> rt_;
};

}  // namespace packagetest
