// Progress across launches of the real taxi-sim: what play earns is there at the next launch, a kill -9 right after
// a progress value's trace record loses nothing, and a disk that fills is reported and then caught up with.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string Script(const std::string& name) { return std::string(E2E_SCRIPTS_DIR) + "/" + name; }

// A taxi-sim whose trace comes through a pipe of one page, read line by line: the run cannot get more than a page of
// trace ahead of the test, so a kill lands right after the record that asked for it.
class PipedSim {
 public:
  PipedSim(const std::vector<std::string>& args, const fs::path& err) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << std::strerror(errno);
      return;
    }
    ::fcntl(fds[0], F_SETPIPE_SZ, 4096);
    std::vector<std::string> argv{TAXI_SIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string error;
    pid_ = test_process::Start(argv, {"/dev/null", "", err.string(), fds[1]}, std::nullopt, &error);
    ::close(fds[1]);
    read_ = fds[0];
    if (pid_ <= 0) ADD_FAILURE() << error;
  }
  ~PipedSim() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
    if (read_ >= 0) ::close(read_);
  }

  // The next trace record, or none at the end of the trace.
  std::optional<Json> Next() {
    for (;;) {
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return Json::parse(line);
      }
      char chunk[512];
      const ssize_t n = ::read(read_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }

  // The exit code, 128 + the signal when one ended it.
  int Wait() {
    const int code = test_process::Wait(pid_);
    pid_ = -1;
    return code;
  }

 private:
  pid_t pid_ = -1;
  int read_ = -1;
  std::string buffer_;
};

class DurableProgress : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("taxi-durable"); }
  void TearDown() override { fs::remove_all(dir_); }

  // A launch on `data` that runs one frame of the splash: what the next launch of the installation finds.
  struct Relaunch {
    int exitCode = -1;
    std::string err;
    Json values;
  };
  Relaunch Relaunched(const fs::path& data) {
    const fs::path out = dir_ / "relaunch.jsonl";
    const fs::path err = dir_ / "relaunch.txt";
    e2e::Finished done = e2e::WaitSim(e2e::StartSim({"--data", data.string(), "--max-seconds", "0.016"}, out, err));
    Relaunch r{done.exitCode, done.err, Json::object()};
    const auto records = e2e::ParseTrace(done.out);
    if (!records.empty() && records.back()["kind"] == "prefs") r.values = records.back()["values"];
    return r;
  }

  // A ride level played on an installation that has been through the menus.
  std::vector<std::string> RideLevel(const fs::path& data, int level, const std::string& script) {
    return {"--scene",           "GamePlay",    "--data",   data.string(), "--pref",
            "IsFirstTimeUser=1", "--pref",      "Reload=1", "--pref",      "CurrentLevel=" + std::to_string(level),
            "--script",          Script(script)};
  }

  fs::path dir_;
};

bool IsPref(const Json& r, const std::string& key) { return r["kind"] == "pref" && r["key"] == key; }

TEST_F(DurableProgress, WhatPlayEarnedIsThereAtTheNextLaunch) {
  // Level 3 played to its payout and the next-level press; the second launch finds it all, batched values too.
  const fs::path data = dir_ / "data";
  const fs::path out = dir_ / "out.jsonl";
  e2e::Finished first =
      e2e::WaitSim(e2e::StartSim(RideLevel(data, 3, "ride_next_level_after_payout.txt"), out, dir_ / "err.txt"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto records = e2e::ParseTrace(first.out);
  ASSERT_FALSE(records.empty());
  const Json& claimed = records.back()["values"];
  EXPECT_EQ(claimed.value("LevelUnlocked03", 0), 1);
  EXPECT_EQ(claimed.value("CurrentLevel", 0), 4);
  EXPECT_EQ(claimed.value("MyCoins", 0), 100);
  EXPECT_FALSE(records.back().contains("unsaved"));

  const Relaunch second = Relaunched(data);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  for (const auto& [key, value] : claimed.items()) {
    if (key == "SDKsessionNumber") continue;  // the relaunch counts itself
    EXPECT_EQ(second.values.value(key, Json()), value) << key;
  }
}

// One kind of moment to kill the game at: the record after which the value must be on disk.
struct KillPoint {
  const char* name;
  const char* script;
  std::function<bool(const Json&)> at;
  const char* key;
  int value;
  std::vector<std::string> extraArgs = {};
};

TEST_F(DurableProgress, AKillRightAfterAProgressRecordLosesNothing) {
  const KillPoint points[] = {
      {"the level's unlock", "ride_payout_then_rest.txt", [](const Json& r) { return IsPref(r, "LevelUnlocked03"); },
       "LevelUnlocked03", 1},
      {"the payout's coins", "ride_payout_then_rest.txt",
       [](const Json& r) { return IsPref(r, "MyCoins") && r["value"] == 100; }, "MyCoins", 100},
      {"the next level", "ride_next_level_after_payout.txt",
       [](const Json& r) { return IsPref(r, "CurrentLevel") && r["value"] == 4; }, "CurrentLevel", 4},
      // A batched value (the level starts counted for the rate prompt) is saved by the scene change to the main menu;
      // the tutorial, which saves when it shows, was seen before.
      {"a scene change",
       "ride_pause_to_menu_then_rest.txt",
       [](const Json& r) { return r["kind"] == "scene" && r["name"] == "MainMenu"; },
       "RateCount",
       1,
       {"--pref", "TutorialFirstTime=1"}},
  };
  // Each kind a few times, killed at once or after a short pause, so that kills land at different moments.
  const int trials = std::getenv("KILL_TRIALS") ? std::atoi(std::getenv("KILL_TRIALS")) : 4;
  std::mt19937 random(11);
  for (const KillPoint& p : points) {
    for (int trial = 0; trial < trials; ++trial) {
      SCOPED_TRACE(std::string(p.name) + ", trial " + std::to_string(trial));
      const fs::path data = dir_ / ("data-" + std::to_string(trial));
      fs::remove_all(data);
      bool killed = false;
      {
        std::vector<std::string> args = RideLevel(data, 3, p.script);
        args.insert(args.end(), p.extraArgs.begin(), p.extraArgs.end());
        PipedSim sim(args, dir_ / "err.txt");
        auto at = p.at;
        while (auto record = sim.Next()) {
          if (!at(*record)) continue;
          if (trial % 2 == 1) ::usleep(static_cast<useconds_t>(random() % 2000));
          sim.Kill();
          killed = true;
          break;
        }
        const int code = sim.Wait();
        ASSERT_TRUE(killed) << "the record never came (exit " << code << ")";
      }
      const Relaunch next = Relaunched(data);
      ASSERT_EQ(next.exitCode, 0) << "the lock died with the killed run: " << next.err;
      EXPECT_EQ(next.err.find("corrupt"), std::string::npos) << next.err;
      EXPECT_EQ(next.values.value(p.key, -1), p.value);
    }
  }
}

TEST_F(DurableProgress, AFirstLaunchKilledAnywhereLeavesAnInstallationThatStartsWhole) {
  // Killed after the n-th record of a fresh install's way to the main menu, which seeds the progress: the next launch
  // starts cleanly and finds the seeding either done whole or not at all.
  const int trials = std::getenv("KILL_TRIALS") ? std::atoi(std::getenv("KILL_TRIALS")) * 3 : 12;
  std::mt19937 random(5);
  for (int trial = 0; trial < trials; ++trial) {
    const int after = static_cast<int>(random() % 110);
    SCOPED_TRACE("killed after record " + std::to_string(after));
    const fs::path data = dir_ / "fresh";
    fs::remove_all(data);
    {
      PipedSim sim({"--data", data.string(), "--script", Script("front_first_launch.txt")}, dir_ / "err.txt");
      for (int n = 0; n < after && sim.Next();) ++n;
      sim.Kill();
      sim.Wait();
    }
    const Relaunch next = Relaunched(data);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.err.find("corrupt"), std::string::npos) << next.err;
    EXPECT_FALSE(fs::exists(data / "settings.db.corrupt-1"));
    if (next.values.value("IsFirstTimeUser", 0) == 1) {
      EXPECT_EQ(next.values.value("MyCoins", -1), 100);
      EXPECT_EQ(next.values.value("CurrentTaxi", -1), 1);
      EXPECT_EQ(next.values.value("CurrentLevel", -1), 1);
      EXPECT_EQ(next.values.value("LevelUnlocked0", -1), 1);
    } else {
      EXPECT_FALSE(next.values.contains("MyCoins")) << "no half-done seeding";
    }
  }
}

// A tmpfs of 64 KiB mounted for the test (root only), unmounted afterwards.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

  // Takes all the room there is, then gives back `leave` bytes: SQLite's write-ahead log keeps 32 KiB of shared
  // memory beside the database, so a little more than that lets the store open and fail at its first commits.
  void FillLeaving(std::uintmax_t leave) {
    const fs::path filler = at_ / "filler";
    {
      std::ofstream out(filler, std::ios::binary);
      const std::string block(4096, 'x');
      while (out.write(block.data(), block.size())) {
      }
    }
    const std::uintmax_t size = fs::file_size(filler);
    fs::resize_file(filler, size > leave ? size - leave : 0);
  }
  void Free() { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  bool mounted_ = false;
};

TEST_F(DurableProgress, AFillingDiskIsReportedClaimsOnlyWhatIsOnDiskAndIsCaughtUpWithOnceThereIsRoom) {
  SmallDisk disk(dir_ / "small");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const fs::path data = dir_ / "small" / "data";
  for (const bool roomComesBack : {false, true}) {
    SCOPED_TRACE(roomComesBack ? "room given back at the first failure" : "the disk stays full");
    fs::remove_all(data);
    disk.Free();
    ASSERT_EQ(Relaunched(data).exitCode, 0) << "an installation that has started once";
    disk.FillLeaving(40 * 1024);

    std::vector<Json> records;
    int code = -1;
    {
      PipedSim sim(RideLevel(data, 3, "ride_next_level_after_payout.txt"), dir_ / "err.txt");
      bool freed = false;
      while (auto record = sim.Next()) {
        if (roomComesBack && !freed && (*record)["kind"] == "save" && (*record)["ok"] == false) {
          disk.Free();
          freed = true;
        }
        records.push_back(std::move(*record));
      }
      code = sim.Wait();
    }
    const std::string err = e2e::ReadFile(dir_ / "err.txt");
    EXPECT_EQ(code, 6) << "a run with a failed save says so: " << err;
    EXPECT_NE(err.find("disk is full"), std::string::npos) << err;
    std::vector<Json> saves;
    for (const Json& r : records)
      if (r["kind"] == "save") saves.push_back(r);
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.front()["ok"], false);
    EXPECT_EQ(saves.front()["reason"], "the disk is full");
    ASSERT_FALSE(records.empty());
    const Json& last = records.back();
    ASSERT_EQ(last["kind"], "prefs");

    const Relaunch next = Relaunched(data);
    ASSERT_EQ(next.exitCode, 0) << next.err;
    for (const auto& [key, value] : last["values"].items()) {
      if (key == "SDKsessionNumber") continue;  // the relaunch counts itself
      EXPECT_EQ(next.values.value(key, Json()), value) << key << ": the record claimed what is not on disk";
    }
    if (roomComesBack) {
      EXPECT_EQ(saves.back()["ok"], true) << "the values kept were written once there was room";
      EXPECT_FALSE(last.contains("unsaved"));
      EXPECT_EQ(next.values.value("LevelUnlocked03", 0), 1);
      EXPECT_EQ(next.values.value("MyCoins", 0), 100);
      EXPECT_EQ(next.values.value("CurrentLevel", 0), 4);
    } else {
      ASSERT_TRUE(last.contains("unsaved"));
      EXPECT_EQ(last["unsaved"].value("MyCoins", 0), 100) << "what the player lost is named";
      EXPECT_FALSE(next.values.contains("MyCoins"));
    }
  }
}

}  // namespace
