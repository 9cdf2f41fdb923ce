// Runs the real `taxi` binary: ctest starts this program inside a virtual display with the dummy sound driver.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Finished {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  std::string out, err;
};

class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("taxi-window-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }

  // Runs taxi with `args`; `dropDisplay` takes DISPLAY and WAYLAND_DISPLAY out of its environment, `extraEnv`
  // entries ("NAME=VALUE") are added to it.
  Finished Run(const std::vector<std::string>& args, bool dropDisplay = false,
               const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> argv{TAXI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (dropDisplay && (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
      env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    Finished done;
    EXPECT_EQ(rc, 0) << "cannot start " << argv[0];
    if (rc != 0) return done;
    int status = 0;
    waitpid(pid, &status, 0);
    done.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    done.out = ReadFile(out);
    done.err = ReadFile(err);
    return done;
  }

  fs::path Script(const std::string& text) {
    const fs::path p = dir_ / "script.txt";
    std::ofstream(p) << text;
    return p;
  }

  std::string Data() const { return (dir_ / "data").string(); }

  fs::path dir_;
};

TEST_F(Window, Help) {
  const Finished run = Run({"--help"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* option : {"--scene", "--data", "--config", "--pref", "--seed", "--script", "--trace", "--screenshot",
                             "--max-seconds", "--size", "--fullscreen", "--no-vsync", "F11", "F2", "F4"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option << " missing from\n" << run.out;
}

TEST_F(Window, NoDisplay) {
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay"}, true);
  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_NE(run.err.find("taxi: no display to open a window on"), std::string::npos) << run.err;
  // Refused before the game started: nothing was stored.
  EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.db"));
}

TEST_F(Window, NoGl33Core) {
  // The GL driver told to offer no more than 3.0: no 3.3 core context can be made.
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay"}, false, {"MESA_GL_VERSION_OVERRIDE=3.0"});
  EXPECT_EQ(run.exitCode, 5) << run.err;
  EXPECT_NE(run.err.find("taxi: OpenGL 3.3 core is not available"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "data" / "settings.db"));
}

TEST_F(Window, Screenshot) {
  const fs::path shot = dir_ / "shot.png";
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay", "--size", "640x360", "--script",
                            Script("wait 0.3\n").string(), "--screenshot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "not a readable PNG: " << stbi_failure_reason();
  stbi_image_free(pixels);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 360);
  // The run kept its data folder like taxi-sim's.
  EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.db"));
}

// A rewarded video on screen is drawn over the game: the ad's backdrop and its close button, red while its
// countdown runs.
TEST_F(Window, FullScreenAdCoversTheGame) {
  const fs::path shot = dir_ / "shot.png";
  const fs::path trace = dir_ / "trace.jsonl";
  const Finished run =
      Run({"--data", Data(), "--size", "640x360", "--script",
           Script("until scene name=MainMenu how=activate within 10\npackage initQuantora top topCenter false\n"
                  "package showRewardedVideoAds Reward\nwait 0.5\n")
               .string(),
           "--screenshot", shot.string(), "--trace", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err << ReadFile(trace);
  int w = 0, h = 0, channels = 0;
  unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(pixels, nullptr) << "not a readable PNG: " << stbi_failure_reason();
  auto at = [&](int x, int y) {
    const unsigned char* p = pixels + (static_cast<std::size_t>(y) * w + x) * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const std::array<int, 3> backdrop = at(w / 8, h / 2);
  const std::array<int, 3> close = at(w - 38, 14);  // inside the close button, beside its X
  stbi_image_free(pixels);
  ASSERT_EQ(w, 640);
  EXPECT_NEAR(backdrop[0], 20, 12);
  EXPECT_NEAR(backdrop[1], 26, 12);
  EXPECT_NEAR(backdrop[2], 41, 12);
  EXPECT_GT(close[0], 180);
  EXPECT_LT(close[1], 110);
  EXPECT_LT(close[2], 110);
}

TEST_F(Window, ThrottleMovesTheTaxi) {
  const fs::path trace = dir_ / "trace.jsonl";
  const Finished run =
      Run({"--data", Data(), "--scene", "GamePlay", "--pref", "CurrentMode=2", "--pref", "Reload=1", "--script",
           Script("wait 0.5\ninspect Taxi_1\ncontrol throttle on\nwait 2\ninspect Taxi_1\n").string(), "--trace",
           trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<nlohmann::json> taxi;
  double firstT = -1, lastT = -1;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    if (firstT < 0) firstT = record["t"].get<double>();
    lastT = record["t"].get<double>();
    if (record["kind"] == "object" && record["path"] == "Taxi_1") taxi.push_back(record);
  }
  ASSERT_EQ(taxi.size(), 2u) << ReadFile(trace);
  ASSERT_TRUE(taxi[0]["active"].get<bool>());
  const auto& a = taxi[0]["position"];
  const auto& b = taxi[1]["position"];
  const double dx = b[0].get<double>() - a[0].get<double>(), dz = b[2].get<double>() - a[2].get<double>();
  EXPECT_GT(std::sqrt(dx * dx + dz * dz), 3.0) << a << " -> " << b;
  // Frames took real time: the script's 2.5 s of waits span about as much of the trace's clock.
  EXPECT_GE(lastT - firstT, 2.4);
  EXPECT_LT(lastT - firstT, 10.0);
}

}  // namespace
