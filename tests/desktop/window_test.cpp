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

// An RGBA picture read back from a PNG, with the share of pixels in a rectangle that pass a colour test.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;

  static Picture Load(const fs::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* pixels = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    if (!pixels) return p;
    p.rgba.assign(pixels, pixels + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    stbi_image_free(pixels);
    return p;
  }
  const unsigned char* At(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
  }
  // Share of the pixels in [x0, x1) x [y0, y1) (top-left origin) for which `test` holds.
  template <class Test>
  double Share(int x0, int y0, int x1, int y1, Test test) const {
    int hits = 0, all = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x, ++all) {
        const unsigned char* p = At(x, y);
        if (test(p[0], p[1], p[2])) ++hits;
      }
    return all ? static_cast<double>(hits) / all : 0;
  }
};

bool Yellow(int r, int g, int b) { return r > 190 && g > 140 && b < 90; }
bool SkyBlue(int r, int g, int b) { return b > 180 && b > r + 30 && g > r; }
bool Asphalt(int r, int g, int b) { return r > 45 && r < 120 && std::abs(r - g) < 18 && std::abs(g - b) < 18; }
bool White(int r, int g, int b) { return r > 180 && g > 180 && b > 180; }
bool DarkGrey(int r, int g, int b) { return r < 90 && g < 90 && b < 90 && std::abs(r - b) < 25; }
int Difference(const unsigned char* a, const unsigned char* b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Ride level 1 as a player sees it at 640x360, then the same level paused by a real click on the pause button, then
// the keyboard's throttle. Regions are those of the HUD's layout scaled to the window.
TEST_F(Window, RideLevelOneShowsTheCityTheTaxiAndTheHudAndAClickPausesIt) {
  const fs::path driving = dir_ / "driving.png", paused = dir_ / "paused.png", trace = dir_ / "trace.jsonl";
  const std::string script =
      "until hub event=LevelHasSet within 30\n"
      "press StartingCutScene.SkipCutScene\n"
      "wait 1.5\n"
      "screenshot " +
      driving.string() +
      "\n"
      "click GPUIController.ShowPauseDialog\n"
      "wait 0.3\n"
      "screenshot " +
      paused.string() +
      "\n"
      "click GPUIController.ResumeGame\n"
      "wait 0.3\n"
      "inspect Taxi_2\n"
      "key Up down\n"
      "wait 2\n"
      "key Up up\n"
      "inspect Taxi_2\n";
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay", "--size", "640x360", "--script",
                            Script(script).string(), "--trace", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const Picture a = Picture::Load(driving);
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 360);
  // The city: sky over the street ahead, asphalt under the taxi.
  EXPECT_GT(a.Share(280, 0, 640, 60, SkyBlue), 0.3);
  EXPECT_GT(a.Share(150, 300, 490, 360, Asphalt), 0.3);
  // The yellow taxi, seen from behind in the middle of the lower half.
  EXPECT_GT(a.Share(250, 180, 390, 290, Yellow), 0.3);
  // The HUD: the driving keys (dark, with their white arrows and pedals) in both lower corners: the left arrow and
  // the throttle pedal; the pause button at the top right.
  for (const auto& [x0, y0, x1, y1] : {std::array<int, 4>{22, 287, 72, 337}, std::array<int, 4>{570, 265, 617, 338},
                                       std::array<int, 4>{597, 14, 626, 43}}) {
    EXPECT_GT(a.Share(x0, y0, x1, y1, DarkGrey), 0.4) << x0 << "," << y0;
    EXPECT_GT(a.Share(x0, y0, x1, y1, White), 0.003) << x0 << "," << y0;
  }
  // The minimap in its corner (viewport x 0.026-0.186, y 0.63-0.81 from the bottom): its own picture, so across its
  // left and bottom edges the colours jump on most lines.
  const int left = 17, right = 119, top = 68, bottom = 133;
  int jumps = 0, lines = 0;
  for (int y = top + 3; y < bottom - 3; ++y, ++lines)
    if (Difference(a.At(left - 4, y), a.At(left + 4, y)) > 40) ++jumps;
  for (int x = left + 3; x < right - 3; ++x, ++lines)
    if (Difference(a.At(x, bottom + 4), a.At(x, bottom - 4)) > 40) ++jumps;
  EXPECT_GT(static_cast<double>(jumps) / lines, 0.6) << jumps << " of " << lines;

  // Paused by the click: the dialog's buttons cover the taxi's body, the driving buttons are gone.
  const Picture b = Picture::Load(paused);
  ASSERT_EQ(b.width, 640);
  EXPECT_GT(a.Share(253, 240, 387, 270, Yellow), 0.3);
  EXPECT_LT(b.Share(253, 240, 387, 270, Yellow), 0.05);
  EXPECT_GT(b.Share(253, 240, 387, 270, White), 0.003);
  EXPECT_LT(b.Share(570, 265, 617, 338, White), 0.002) << "the throttle pedal hides under the dialog";

  // Resumed by a click, then the Up key: the taxi drives off.
  std::vector<nlohmann::json> taxi, clicks;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    if (record["kind"] == "object" && record["path"] == "Taxi_2") taxi.push_back(record);
    if (record["kind"] == "click") clicks.push_back(record);
  }
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_GT(clicks[0]["x"].get<int>(), 590) << "the pause button sits at the top right";
  ASSERT_EQ(taxi.size(), 2u) << ReadFile(trace);
  ASSERT_TRUE(taxi[0]["active"].get<bool>());
  const auto& p0 = taxi[0]["position"];
  const auto& p1 = taxi[1]["position"];
  const double dx = p1[0].get<double>() - p0[0].get<double>(), dz = p1[2].get<double>() - p0[2].get<double>();
  EXPECT_GT(std::sqrt(dx * dx + dz * dz), 3.0) << p0 << " -> " << p1;
  // The run kept its data folder like taxi-sim's.
  EXPECT_TRUE(fs::exists(dir_ / "data" / "settings.db"));
}

// A fresh launch opens on the studio clip, decoded into the window; a click cancels it.
TEST_F(Window, TheSplashVideoPlaysInTheWindowAndAClickCancelsIt) {
  const fs::path shot = dir_ / "video.png", trace = dir_ / "trace.jsonl";
  const Finished run = Run({"--data", Data(), "--size", "640x360", "--script",
                            Script("wait 1.2\nscreenshot " + shot.string() + "\nclick 320 180\nwait 0.3\n").string(),
                            "--trace", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Picture p = Picture::Load(shot);
  ASSERT_EQ(p.width, 640);
  // The clip's dark blue ground above its orange bar, which runs across the whole picture.
  EXPECT_GT(p.Share(0, 0, 640, 100, [](int r, int g, int b) { return r < 40 && g < 60 && b > 45 && b < 110; }), 0.9);
  EXPECT_GT(p.Share(0, 255, 640, 268, [](int r, int g, int b) { return r > 200 && g > 90 && g < 170 && b < 70; }), 0.9);
  std::vector<std::string> events;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    if (record["kind"] == "video") events.push_back(record["event"].get<std::string>());
  }
  EXPECT_EQ(events, (std::vector<std::string>{"start", "cancelled"}));
}

TEST_F(Window, ScreenshotAtTheEndOfTheScript) {
  const fs::path shot = dir_ / "shot.png";
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay", "--size", "320x200", "--script",
                            Script("wait 0.2\n").string(), "--screenshot", shot.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Picture p = Picture::Load(shot);
  EXPECT_EQ(p.width, 320);
  EXPECT_EQ(p.height, 200);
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

// The person's side of a full-screen ad: F4 opens the inspector over the game, and a click on the ad's close button
// closes it before its end, so no reward is paid.
TEST_F(Window, F4ShowsTheInspectorAndAClickOnCloseEndsTheAdWithoutReward) {
  const fs::path shot = dir_ / "inspector.png", trace = dir_ / "trace.jsonl";
  const Finished run =
      Run({"--data", Data(), "--size", "640x360", "--script",
           Script("until scene name=MainMenu how=activate within 10\npackage initQuantora top topCenter false\n"
                  "package showRewardedVideoAds Reward\nwait 0.5\nkey F4 down\nkey F4 up\nwait 0.2\nscreenshot " +
                  shot.string() + "\nclick 614 26\nwait 0.5\n")
               .string(),
           "--trace", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Picture p = Picture::Load(shot);
  ASSERT_EQ(p.width, 640);
  // The inspector's panel over the lower part, its heading in green at the panel's top left.
  EXPECT_GT(p.Share(0, 160, 160, 180, [](int r, int g, int b) { return g > 150 && r < 130 && b < 150; }), 0.003);
  std::vector<nlohmann::json> records;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  std::size_t click = records.size(), closed = records.size();
  bool rewarded = false;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const nlohmann::json& r = records[i];
    if (r["kind"] == "click" && click == records.size()) click = i;
    if (r["kind"] == "ad" && r.value("format", "") == "rewarded" && r.value("action", "") == "closed" && i > click)
      closed = std::min(closed, i);
    if (r["kind"] == "ad" && r.value("format", "") == "rewarded" && r.value("action", "") == "reward") rewarded = true;
  }
  ASSERT_LT(click, records.size());
  EXPECT_LT(closed, records.size()) << "the click on close closed the ad";
  EXPECT_FALSE(rewarded);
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

// The result and pause dialogs as a player meets them: a real click on each of their buttons does what it says, and
// a click on the view under a dialog (where the HUD's pause button lies, at 1280x720) reaches nothing. The checks
// are the scripts' own `expect` and `until` lines, so a run that passes did all of it.
TEST_F(Window, DialogButtonsDoWhatTheySayAndTheViewUnderADialogTakesNoClick) {
  const std::string parking = "--pref CurrentMode=1 --pref CurrentLevel=1";
  const std::string underDialog = "click 1223 57\nwait 0.3\nexpect GPUI/PauseDialog active=false\n";
  struct Case {
    const char* name;
    std::string prefs;
    std::string script;
  };
  const Case cases[] = {
      {"pause resume", "",
       "until hub event=LevelHasSet within 30\npress StartingCutScene.SkipCutScene\nwait 1.5\n"
       "click GPUIController.ShowPauseDialog\nwait 0.3\nexpect GPUI/PauseDialog active=true\n"
       "click GPUIController.ResumeGame\nwait 0.3\nexpect GPUI/PauseDialog active=false\n"},
      {"pause restart", "",
       "until hub event=LevelHasSet within 30\npress StartingCutScene.SkipCutScene\nwait 1.5\n"
       "click GPUIController.ShowPauseDialog\nwait 0.3\nclick GPUIController.RestartLevel\n"
       "until scene name=GamePlay how=load within 5\n"},
      {"pause main menu", "",
       "until hub event=LevelHasSet within 30\npress StartingCutScene.SkipCutScene\nwait 1.5\n"
       "click GPUIController.ShowPauseDialog\nwait 0.3\nclick GPUIController.GotoMainMenu\n"
       "until scene name=MainMenu how=load within 5\n"},
      {"complete next", parking,
       "wait 1\nwarp taxi bay\nwait 3\nexpect GPUI/LevelCompleteDialog active=true\n" + underDialog +
           "click GPUIController.NextLevel\nuntil pref key=CurrentLevel value=2 within 5\n"
           "until scene name=GamePlay how=load within 5\n"},
      {"complete restart", parking,
       "wait 1\nwarp taxi bay\nwait 3\nclick GPUIController.RestartLevel\nuntil scene name=GamePlay how=load within "
       "5\n"},
      {"complete main menu", parking,
       "wait 1\nwarp taxi bay\nwait 3\nclick GPUIController.GotoMainMenu\nuntil scene name=MainMenu how=load within "
       "5\n"},
      {"failed retry", parking,
       "wait 1\nwarp taxi Chapters/ParkingLevels/Level_1/Obstacles/crate_3\nwait 3.5\n"
       "expect GPUI/LevelFailDialog active=true\n" +
           underDialog + "click GPUIController.RestartLevel\nuntil scene name=GamePlay how=load within 5\n"},
      {"failed main menu", parking,
       "wait 1\nwarp taxi Chapters/ParkingLevels/Level_1/Obstacles/crate_3\nwait 3.5\n"
       "click GPUIController.GotoMainMenu\nuntil scene name=MainMenu how=load within 5\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> args{"--data",   (dir_ / ("data" + std::to_string(n++))).string(),
                                  "--scene",  "GamePlay",
                                  "--script", Script(c.script).string()};
    std::istringstream prefs(c.prefs);
    for (std::string word; prefs >> word;) args.push_back(word);
    const Finished run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
  }
}
