// Runs the real `taxi` binary: ctest starts this program inside a virtual display with the dummy sound driver.
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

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
  // entries ("NAME=VALUE") are added to it, each in place of an inherited one of that name.
  Finished Run(const std::vector<std::string>& args, bool dropDisplay = false,
               const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> argv{TAXI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // A session without a display usually has no runtime folder either.
    const std::vector<std::string> dropped =
        dropDisplay ? std::vector<std::string>{"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}
                    : std::vector<std::string>{};
    const fs::path out = dir_ / "stdout", err = dir_ / "stderr";
    std::string error;
    const pid_t pid = test_process::Start(argv, {"/dev/null", out.string(), err.string(), std::nullopt},
                                          test_process::Environment(dropped, extraEnv), &error);
    Finished done;
    EXPECT_GT(pid, 0) << error;
    if (pid <= 0) return done;
    done.exitCode = test_process::Wait(pid);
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

// Every line the game prints on standard error is its own, "taxi: ...": the libraries' own lines are kept out.
// A leak checker's summary at exit (a line of dashes, then the suppressions it used) is the sanitizer build's, not a
// library's: the lines end there.
void ExpectOnlyOwnLines(const std::string& err) {
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.find_first_not_of('-') == std::string::npos) break;
    EXPECT_EQ(line.rfind("taxi: ", 0), 0u) << line;
  }
}

TEST_F(Window, NoDisplay) {
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay"}, true);
  EXPECT_EQ(run.exitCode, 4) << run.err;
  EXPECT_NE(run.err.find("taxi: no display to open a window on"), std::string::npos) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one clear line:\n" << run.err;
  ExpectOnlyOwnLines(run.err);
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

// The person's road after boarding, by the keyboard alone: W drives the taxi on, S brakes it and then backs it up,
// Escape opens the pause dialog and closes it again.
TEST_F(Window, AfterBoardingTheKeysDriveAndReverseAndEscapePauses) {
  const fs::path paused = dir_ / "paused.png", trace = dir_ / "trace.jsonl";
  const std::string script =
      "until hub event=LevelHasSet within 30\n"
      "press StartingCutScene.SkipCutScene\n"
      "wait 1.2\n"
      "warp taxi pickup\n"
      "until hub event=CustomerInTaxi within 10\n"
      "wait 0.5\n"
      "inspect Taxi_2\n"
      "key W down\n"
      "wait 2\n"
      "key W up\n"
      "inspect Taxi_2\n"
      "key Escape down\n"
      "key Escape up\n"
      "wait 0.3\n"
      "expect GPUI/PauseDialog active=true\n"
      "screenshot " +
      paused.string() +
      "\n"
      "key Escape down\n"
      "key Escape up\n"
      "wait 0.3\n"
      "expect GPUI/PauseDialog active=false\n"
      "key S down\n"
      "wait 3\n"
      "inspect Taxi_2\n"
      "key S up\n";
  const Finished run =
      Run({"--data", Data(), "--scene", "GamePlay", "--size", "640x360", "--pref", "Reload=1", "--pref",
           "IsFirstTimeUser=1", "--script", Script(script).string(), "--trace", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<nlohmann::json> taxi;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json record = nlohmann::json::parse(line);
    if (record["kind"] == "object" && record["path"] == "Taxi_2") taxi.push_back(record);
  }
  ASSERT_EQ(taxi.size(), 3u) << ReadFile(trace);
  auto along = [&](int a, int b) {
    // Metres moved from record a to b along the taxi's heading at a (its yaw about +y, 0 facing +z).
    const double yaw = taxi[a]["rotation"][1].get<double>() * 3.14159265358979 / 180;
    const double dx = taxi[b]["position"][0].get<double>() - taxi[a]["position"][0].get<double>();
    const double dz = taxi[b]["position"][2].get<double>() - taxi[a]["position"][2].get<double>();
    return dx * std::sin(yaw) + dz * std::cos(yaw);
  };
  EXPECT_GT(along(0, 1), 3.0) << "W drove the taxi forward";
  EXPECT_LT(along(1, 2), along(0, 1) - 0.5) << "S stopped it and backed it up: it ended behind where it was braked";
  const Picture p = Picture::Load(paused);
  ASSERT_EQ(p.width, 640);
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

TEST_F(Window, NoSoundDeviceIsOneLineAndVerboseAddsTheFirstFrame) {
  // The sound library asked for a device without its configuration; the game plays either way. A leak checker's
  // summary of the suppressions it used is not the game's either.
  const char* lsan = std::getenv("LSAN_OPTIONS");
  const std::string quietLsan = "LSAN_OPTIONS=" + std::string(lsan ? lsan : "") + ":print_suppressions=0";
  const Finished run = Run({"--data", Data(), "--scene", "GamePlay", "--size", "320x200", "--verbose", "--script",
                            Script("wait 0.2\n").string()},
                           false, {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/nonexistent", quietLsan});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectOnlyOwnLines(run.err);
  EXPECT_NE(run.err.find("taxi: first frame drawn "), std::string::npos) << run.err;
  // With no configuration the library finds no device on any machine, and says so in several lines of its own.
  const std::size_t sound = run.err.find("taxi: no sound");
  ASSERT_NE(sound, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("taxi: no sound", sound + 1), std::string::npos) << run.err;
}

bool NoticeRed(int r, int g, int b) { return r > 110 && g < 60 && b < 60; }

TEST_F(Window, ProgressThatCannotBeSavedIsShownToThePlayer) {
  // A data folder on a 64 KiB disk with room only for the store to open: its saves fail for want of space.
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  if (::geteuid() != 0 || ::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0)
    GTEST_SKIP() << "mounting a small tmpfs needs root";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string data = (disk / "data").string();
  ASSERT_EQ(Run({"--data", data, "--max-seconds", "0.1"}).exitCode, 0);
  {
    std::ofstream filler(disk / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  fs::resize_file(disk / "filler", fs::file_size(disk / "filler") - 40 * 1024);

  const fs::path shot = dir_ / "notice.png";
  const Finished run = Run({"--data", data, "--scene", "GamePlay", "--pref", "MyCoins=5", "--size", "640x360",
                            "--script", Script("wait 0.5\n").string(), "--screenshot", shot.string()});
  EXPECT_EQ(run.exitCode, 6) << run.err;
  const Picture p = Picture::Load(shot);
  ASSERT_EQ(p.width, 640);
  // The notice's box along the middle of the top edge, the corners left to the game's buttons.
  EXPECT_GT(p.Share(200, 4, 440, 30, NoticeRed), 0.5);
  EXPECT_LT(p.Share(600, 4, 640, 30, NoticeRed), 0.2);
}

// The screenshots of the docs, made by the script that makes them: each district of the city, the offroad chapter and
// three parking layouts, each its own picture of the world at 1280x720, the ground drawn under the parking lot.
TEST_F(Window, TheScreenshotScriptShowsEachDistrictTheOffroadAndThreeParkingLayouts) {
  const char* content = std::getenv("TAXI_CONTENT_DIR");
  ASSERT_TRUE(content && *content);
  const fs::path script = fs::path(content).parent_path() / "scripts" / "take-screenshots.sh";
  const fs::path out = dir_ / "shots";
  const std::string command = "sh '" + script.string() + "' '" + TAXI_PATH + "' '" + out.string() + "' > '" +
                              (dir_ / "shots.log").string() + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir_ / "shots.log");
  const std::vector<std::string> names = {"city_downtown", "city_residential", "city_harbour",  "city_park",
                                          "city_stadium",  "city_ring",        "offroad_start", "offroad_pickup",
                                          "parking_bay_1", "parking_bay_6",    "parking_bay_10"};
  std::vector<Picture> shots;
  for (const std::string& name : names) {
    shots.push_back(Picture::Load(out / (name + ".png")));
    ASSERT_EQ(shots.back().width, 1280) << name;
    ASSERT_EQ(shots.back().height, 720) << name;
  }
  auto differs = [](const Picture& a, const Picture& b) {
    long total = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) total += Difference(&a.rgba[i], &b.rgba[i]);
    return static_cast<double>(total) / static_cast<double>(a.rgba.size() / 4);
  };
  for (std::size_t i = 0; i < shots.size(); ++i)
    for (std::size_t j = i + 1; j < shots.size(); ++j)
      EXPECT_GT(differs(shots[i], shots[j]), 12.0) << names[i] << " and " << names[j] << " show the same";
  // Each shows the world: sky over the top, something else than sky below the horizon.
  for (std::size_t i = 0; i < shots.size(); ++i) {
    EXPECT_LT(shots[i].Share(0, 480, 1280, 720, SkyBlue), 0.1) << names[i] << ": ground under the taxi";
    // Downtown's towers and the HUD's top row (distance, objective, buttons) leave only a strip of sky.
    EXPECT_GT(shots[i].Share(0, 0, 1280, 720, SkyBlue), 0.01) << names[i] << ": sky above it";
  }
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

// The garage's offer of a locked taxi for a rewarded advertisement is a panel a person sees and answers: declined
// by a click on "No thanks", it shows no advertisement and unlocks nothing.
TEST_F(Window, TheGaragesOfferPanelIsDrawnAndItsNoThanksDeclinesIt) {
  const fs::path shot = dir_ / "offer.png", trace = dir_ / "trace.jsonl";
  const Finished run = Run({"--data", Data(), "--size", "640x360", "--script",
                            Script("until scene name=MainMenu how=activate within 10\nwait 1\n"
                                   "press MainMenuController.PlayButtonClicked\nwait 4\n"
                                   "press VehicleSelectionController.RightArrowButton\nwait 2.5\nscreenshot " +
                                   shot.string() + "\nclick RewardedInterPanel.Nothanks\nwait 6\n")
                                .string(),
                            "--trace", trace.string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const Picture p = Picture::Load(shot);
  ASSERT_EQ(p.width, 640);
  // The panel's dark card in the middle, its countdown in yellow.
  EXPECT_GT(p.Share(175, 108, 215, 250, [](int r, int g, int b) { return r < 60 && g < 60 && b < 70; }), 0.8);
  EXPECT_GT(p.Share(305, 195, 335, 225, [](int r, int g, int b) { return r > 200 && g > 170 && b < 90; }), 0.05);
  std::vector<nlohmann::json> records;
  std::istringstream in(ReadFile(trace));
  for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
  bool offered = false, clicked = false, shown = false, unlocked = false;
  for (const nlohmann::json& r : records) {
    const bool rvInter = r["kind"] == "ad" && r.value("format", "") == "rewardedInterstitial";
    if (rvInter && r.value("action", "") == "deferred") offered = true;
    if (r["kind"] == "click") clicked = offered;
    if (rvInter && r.value("action", "") == "show") shown = true;
    if (r["kind"] == "pref" && r.value("key", "") == "Unlocked_Taxis1") unlocked = true;
  }
  EXPECT_TRUE(offered);
  EXPECT_TRUE(clicked) << "the click came while the offer counted down";
  EXPECT_FALSE(shown) << "a declined offer shows no advertisement";
  EXPECT_FALSE(unlocked);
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

// The desktop opens addresses through the system's opener: Rate on the main menu hands the store page to the
// `xdg-open` first on PATH (here a stub that records its argument vector), as its one argument.
TEST_F(Window, RateOpensTheStorePageThroughTheSystemOpener) {
  const fs::path bin = dir_ / "bin", opened = dir_ / "opened.txt";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << opened.string()
                                  << "'; done\necho end >> '" << opened.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const Finished run =
      Run({"--data", Data(), "--size", "640x360", "--script",
           Script("until scene name=MainMenu how=activate within 10\nclick MainMenuController.RateUsButtonClicked\n"
                  "wait 1\n")
               .string()},
          false, {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadFile(opened), "market://details?id=com.example.taxi.test\nend\n");
}

// The package's own dialogs in the window: the no-internet dialog (offline, its check on) with its message and
// buttons, Retry clicked once back online; then the rate dialog, five stars clicked and submitted.
TEST_F(Window, TheNoInternetAndRateDialogsAreDrawnAndClickable) {
  const fs::path offline = dir_ / "offline.png", rate = dir_ / "rate.png", trace = dir_ / "trace.jsonl";
  const fs::path doc = dir_ / "ads.json";
  nlohmann::json ads = nlohmann::json::parse(ReadFile(fs::path(std::getenv("TAXI_CONTENT_DIR")) / "AdsConfig.json"));
  ads["Configs"]["Config"]["SDKEnableNoInternetCheck"] = true;
  ads["Configs"]["Config"]["byPassCutomRateUsDialog"] = false;
  std::ofstream(doc) << ads.dump();
  const nlohmann::json config = {{"desktop", {{"reachability", "simulated"}}},
                                 {"analytics", {{"remote", {{"AdsConfig", {{"file", doc.string()}}}}}}}};
  std::ofstream(dir_ / "config.json") << config.dump();
  const Finished run =
      Run({"--data", Data(), "--size", "640x360", "--config", (dir_ / "config.json").string(), "--trace",
           trace.string(), "--script",
           Script("until scene name=MainMenu how=activate within 10\nwait 0.5\nnetwork off\n"
                  "package ShowInterestitial Menu\nwait 0.3\nscreenshot " +
                  offline.string() +
                  "\nclick NoInternetDialog.retry\nnetwork on\nclick NoInternetDialog.retry\n"
                  "package ShowRateUsDialog 3\nwait 0.3\nclick RateUSManager.onRateClicked 5\nwait 0.2\n"
                  "screenshot " +
                  rate.string() + "\nclick RateUSManager.closeButtonPressed\nwait 0.5\n")
               .string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string records = ReadFile(trace);
  EXPECT_NE(records.find("\"name\":\"RetryInternetCheck\""), std::string::npos) << "the first Retry, offline";
  EXPECT_NE(records.find("\"kind\":\"timescale\",\"value\":1"), std::string::npos) << "the second, online";
  EXPECT_NE(records.find("\"name\":\"GoodRatingGiven\""), std::string::npos);

  auto panel = [](int r, int g, int b) {
    return std::abs(r - 31) < 14 && std::abs(g - 36) < 14 && std::abs(b - 51) < 14;
  };
  auto button = [](int r, int g, int b) { return b > 170 && b > r + 90 && g > r + 30; };
  const Picture a = Picture::Load(offline);
  ASSERT_EQ(a.width, 640);
  EXPECT_GT(a.Share(200, 120, 440, 240, panel), 0.3) << "the dialog's panel";
  EXPECT_GT(a.Share(120, 220, 520, 280, button), 0.1) << "its Retry and Quit buttons";
  EXPECT_GT(a.Share(150, 100, 490, 160, White), 0.01) << "its message";
  const Picture b = Picture::Load(rate);
  ASSERT_EQ(b.width, 640);
  EXPECT_GT(b.Share(170, 160, 470, 200, Yellow), 0.2) << "five filled stars";
  EXPECT_GT(b.Share(260, 230, 380, 260, button), 0.3) << "the submit button";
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
