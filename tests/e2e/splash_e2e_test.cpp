// Runs the real taxi-sim binary from the splash scene's studio video to the main menu.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sim_process.h"

namespace {

namespace fs = std::filesystem;

// Holds what one finished run left behind. exitCode starts at -1, so a run that was never filled
// in fails each test's check for 0.
struct SplashRun {
  int exitCode = -1;
  std::string err;
  std::vector<nlohmann::json> records;
  // Returns copies in trace order, so index 0 is the first record of that kind; a kind that never
  // occurs gives an empty list.
  std::vector<nlohmann::json> Of(const std::string& kind) const {
    std::vector<nlohmann::json> out;
    for (const auto& r : records)
      if (r["kind"] == kind) out.push_back(r);
    return out;
  }
  // The "MainMenu" activations: the menu comes once.
  std::vector<nlohmann::json> MenuActivations() const {
    std::vector<nlohmann::json> out;
    for (const auto& r : Of("scene"))
      if (r["name"] == "MainMenu" && r["how"] == "activate") out.push_back(r);
    return out;
  }
};

class SplashE2e : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = e2e::FreshTestDir("splash-e2e"); }
  void TearDown() override { fs::remove_all(dir_); }
  // Blocks until the process has ended, so the records are complete when a test reads them.
  SplashRun Sim(const std::string& script) {
    e2e::Finished done = e2e::WaitSim(e2e::StartSim({"--script", std::string(E2E_SCRIPTS_DIR) + "/" + script},
                                                    dir_ / "trace.jsonl", dir_ / "err.txt"));
    SplashRun run;
    run.exitCode = done.exitCode;
    run.err = done.err;
    run.records = e2e::ParseTrace(done.out);
    return run;
  }
  // content/video/Brisa.mp4 lasts 3 s (content/video/make_video.sh).
  static constexpr double kClipSeconds = 3.0;
  fs::path dir_;
};

TEST_F(SplashE2e, TheStudioVideoPlaysToItsEndAndTheMainMenuComesOnce) {
  SplashRun run = Sim("splash_plays.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto videos = run.Of("video");
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[0]["event"], "start");
  EXPECT_EQ(videos[0]["file"], "Brisa.mp4");
  EXPECT_DOUBLE_EQ(videos[0]["duration"].get<double>(), kClipSeconds);
  EXPECT_EQ(videos[1]["event"], "end");
  // The length is measured from the start record's own time, not from zero: a start at 0.5 s needs
  // an end between 3.48 and 3.52 s.
  EXPECT_NEAR(videos[1]["t"].get<double>() - videos[0]["t"].get<double>(), kClipSeconds, 0.02);
  const auto menus = run.MenuActivations();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_GT(menus[0]["f"].get<int>(), videos[1]["f"].get<int>());
  EXPECT_EQ(run.Of("scene").front()["name"], "Splash");
}

TEST_F(SplashE2e, ATouchCancelsTheVideoEarly) {
  SplashRun run = Sim("splash_touch.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto videos = run.Of("video");
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[1]["event"], "cancelled");
  // This is the trace's own time, not the time since the start record: 0.95 to 1.05 s passes.
  EXPECT_NEAR(videos[1]["t"].get<double>(), 1.0, 0.05);
  EXPECT_EQ(run.MenuActivations().size(), 1u);
}

TEST_F(SplashE2e, AMenuAllowedWhileTheVideoPlaysComesRightAfterIt) {
  SplashRun run = Sim("splash_menu_allowed_early.txt");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto videos = run.Of("video");
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[1]["event"], "end");
  const auto menus = run.MenuActivations();
  ASSERT_EQ(menus.size(), 1u);
  // Exactly one frame later, not just later: a video that ends in frame 200 needs the menu
  // activated in frame 201, with no further wait.
  EXPECT_EQ(menus[0]["f"].get<int>(), videos[1]["f"].get<int>() + 1);
}

}  // namespace
