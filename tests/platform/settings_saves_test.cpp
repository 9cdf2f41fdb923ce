// When the runtime's stored settings reach the disk: at focus loss, at a scene change and at quit for every key, and
// for progress keys at the end of the piece of game code that wrote them, as one transaction.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "platform/trace.h"

#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;
using engine::Runtime;
using engine::StoredSettings;

class RecordingTrace : public engine::TraceSink {
 public:
  void Record(std::string_view kind, nlohmann::ordered_json fields) override {
    fields["kind"] = std::string(kind);
    records.push_back(std::move(fields));
  }
  std::vector<nlohmann::ordered_json> Of(const std::string& kind) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : records)
      if (r["kind"] == kind) out.push_back(r);
    return out;
  }
  std::vector<nlohmann::ordered_json> records;
};

class SettingsSaves : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("settings_saves_test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "-" + std::to_string(random()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path File() const { return dir_ / "settings.db"; }

  std::unique_ptr<Runtime> MakeRuntime(StoredSettings::CommitPolicy policy = {}) {
    Runtime::Options options;
    options.settings = StoredSettings::Open(File(), [this](const std::string& m) { reports_.push_back(m); });
    options.settings->SetCommitPolicy(std::move(policy));
    options.trace = &trace_;
    auto rt = std::make_unique<Runtime>(std::move(options));
    rt->Scenes().Register("A", [](Runtime&) {});
    rt->Scenes().Register("B", [](Runtime&) {});
    rt->Scenes().Load("A");
    rt->Frame(0.016);
    return rt;
  }

  // What a launch after this one finds in the file.
  std::optional<int> OnDisk(const std::string& key) {
    auto store = StoredSettings::Open(File(), [this](const std::string& m) { reports_.push_back(m); });
    if (!store->HasKey(key)) return std::nullopt;
    return store->GetInt(key);
  }

  fs::path dir_;
  std::vector<std::string> reports_;
  RecordingTrace trace_;
};

TEST_F(SettingsSaves, EachAutomaticSaveMomentPutsWhatWasWrittenOnDisk) {
  struct Case {
    const char* moment;
    std::function<void(Runtime&)> act;
    bool saved;
  };
  const Case cases[] = {
      {"focus loss", [](Runtime& rt) { rt.SetFocus(false); }, true},
      {"scene change", [](Runtime& rt) { rt.Scenes().Load("B"), rt.Frame(0.016); }, true},
      {"quit", [](Runtime& rt) { rt.Quit(); }, true},
      // The control row: a frame, a focus gain and destroying the runtime save nothing.
      {"none",
       [](Runtime& rt) {
         rt.SetFocus(true);
         rt.Frame(0.016);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {
      auto rt = MakeRuntime();
      rt->Dispatch(nullptr, "game code", [&] { rt->Settings().SetInt("TutorialFirstTime", 1); });
      ASSERT_TRUE(rt->Settings().HasUnsavedChanges()) << "outside the commit policy a write waits";
      c.act(*rt);
    }
    EXPECT_EQ(OnDisk("TutorialFirstTime"), c.saved ? std::optional<int>(1) : std::nullopt);
  }
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SettingsSaves, ProgressIsOnDiskWhenTheGameCodeThatWroteItReturnsAsOneTransaction) {
  auto rt = MakeRuntime([](std::string_view key) { return key == "MyCoins" || key.starts_with("Unlocked_Taxis"); });
  int commits = 0;
  // A purchase: the price and the unlock land together, with the batched write made before them.
  rt->Dispatch(nullptr, "buy", [&] {
    rt->Settings().SetInt("RateCount", 4);
    rt->Settings().SetInt("MyCoins", 20);
    rt->Settings().SetInt("Unlocked_Taxis3", 1);
    EXPECT_EQ(OnDisk("MyCoins"), std::nullopt) << "not before the purchase is whole";
    rt->Settings().SetSaveObserver([&](const StoredSettings::SaveOutcome& o) { commits += o.ok ? 1 : 0; });
  });
  EXPECT_EQ(commits, 1);
  EXPECT_FALSE(rt->Settings().HasUnsavedChanges());
  EXPECT_EQ(OnDisk("MyCoins"), 20);
  EXPECT_EQ(OnDisk("Unlocked_Taxis3"), 1);
  EXPECT_EQ(OnDisk("RateCount"), 4);

  // Nested game code commits once, when the outermost piece returns.
  rt->Dispatch(nullptr, "outer", [&] {
    rt->Dispatch(nullptr, "inner", [&] { rt->Settings().SetInt("MyCoins", 120); });
    EXPECT_EQ(OnDisk("MyCoins"), 20);
  });
  EXPECT_EQ(OnDisk("MyCoins"), 120);
  EXPECT_EQ(commits, 2);

  // A throw still ends the piece of game code: what it wrote first is kept and committed.
  rt->Dispatch(nullptr, "throws", [&] {
    rt->Settings().SetInt("MyCoins", 121);
    throw std::runtime_error("a faulty handler");
  });
  EXPECT_EQ(OnDisk("MyCoins"), 121);

  // Outside game code (a tool, the runner's own writes) progress is committed at once.
  rt->Settings().SetInt("MyCoins", 7);
  EXPECT_EQ(OnDisk("MyCoins"), 7);
  EXPECT_TRUE(trace_.Of("save").empty()) << "successful saves are not traced";
}

TEST_F(SettingsSaves, AFailedCommitIsTracedCountedAndRetriedByTheNextCommit) {
  auto rt = MakeRuntime([](std::string_view key) { return key == "MyCoins"; });
  // Another connection holds the write lock, so the commit cannot write (after the store's busy wait).
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  rt->Dispatch(nullptr, "payout", [&] {
    rt->Settings().SetInt("TutorialFirstTime", 1);
    rt->Settings().SetInt("MyCoins", 100);
  });
  ASSERT_EQ(trace_.Of("save").size(), 1u);
  const auto failed = trace_.Of("save")[0];
  EXPECT_EQ(failed["ok"], false);
  EXPECT_FALSE(failed["reason"].get<std::string>().empty());
  EXPECT_EQ(failed["changes"], 2);
  EXPECT_EQ(rt->FailedSaves(), 1);
  EXPECT_TRUE(rt->SavesFailing());
  EXPECT_EQ(rt->Settings().UnsavedKeys(), (std::vector<std::string>{"MyCoins", "TutorialFirstTime"}));
  EXPECT_TRUE(rt->Settings().OnDisk().empty()) << "the disk has none of it";

  // Other game code does not retry on its own: the next commit does.
  rt->Dispatch(nullptr, "frame", [] {});
  EXPECT_EQ(trace_.Of("save").size(), 1u);
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  rt->Dispatch(nullptr, "coin", [&] { rt->Settings().SetInt("MyCoins", 101); });
  ASSERT_EQ(trace_.Of("save").size(), 2u);
  EXPECT_EQ(trace_.Of("save")[1]["ok"], true);
  EXPECT_EQ(trace_.Of("save")[1]["changes"], 2);
  EXPECT_FALSE(rt->SavesFailing());
  EXPECT_EQ(rt->FailedSaves(), 1) << "the run still says a save failed";
  EXPECT_EQ(OnDisk("MyCoins"), 101);
  EXPECT_EQ(OnDisk("TutorialFirstTime"), 1);
}

}  // namespace
