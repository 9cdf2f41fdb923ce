/*
 * Plays small movies through the full-screen video facility and checks playback state, the modal
 * hold on scenes, trace records and log lines as time advances. The fixture builds a content
 * folder and a trace recorder first, then a runtime on top of both, and the tests move time on by
 * calling Frame with fixed steps of 1/64 s, which makes frame counts exact. Play hands back an id
 * that Finished and WaitForVideo take, so a caller follows one playing and not whatever runs at
 * the moment. A recording presenter and a waiting component stand in for the desktop window and
 * for game code.
 */
#include "platform/video/full_screen_video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/lifecycle_probe.h"
#include "platform/runtime.h"
#include "platform/video/mp4_boxes.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using engine::video::FullScreenVideo;
using State = FullScreenVideo::State;

// Half a second is exactly 32 of these steps. A step of 1/60 would add up with rounding error and
// could move the end of a video by one frame.
constexpr double kFrame = 1.0 / 64;  // exact in binary, so that lengths land on frame boundaries

// A content folder of its own: the splash clip, a half-second movie, a corrupt file and a movie outside "video/".
class ContentDir {
 public:
  // The process id keeps test programs that run side by side apart. Within one process the path is
  // the same for each instance, so two of them must not be alive together, and the folder is
  // emptied first in case an earlier run left something.
  ContentDir() : dir_(fs::temp_directory_path() / ("video-content-" + std::to_string(::getpid()))) {
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "video");
    // copy_file does not create folders, so "video" has to exist by now. Write further down makes
    // its own parents, which is how "intro" comes to be.
    fs::copy_file(mp4::SplashClip(), dir_ / "video/Brisa.mp4");
    // 500 units at 1000 units a second give 0.5 s.
    mp4::Write(dir_ / "video/half.mp4", mp4::Movie(1000, 500));
    // The first four bytes read as a big-endian box size far beyond the 300 bytes present, which
    // is why the log line speaks of a box outside its container.
    mp4::Write(dir_ / "video/corrupt.mp4", mp4::Bytes(300, 0xee));
    mp4::Write(dir_ / "intro/other.mp4", mp4::Movie(600, 600));
  }
  ~ContentDir() { fs::remove_all(dir_); }
  const fs::path& Path() const { return dir_; }

 private:
  fs::path dir_;
};

// Calls of a desktop presenter, in order.
struct Presenter : engine::video::VideoPresenter {
  std::vector<std::string> calls;
  bool accept = true;
  bool throwOnShow = false;
  // The length is noted in whole milliseconds, cut off and not rounded: 0.5 s becomes "begin
  // half.mp4 500".
  bool Begin(const fs::path& file, double seconds) override {
    calls.push_back("begin " + file.filename().string() + " " + std::to_string(static_cast<int>(seconds * 1000)));
    return accept;
  }
  // A throwing call leaves no "show" entry, because the throw comes before the push.
  void Show(double) override {
    if (throwOnShow) throw std::runtime_error("no frame");
    calls.push_back("show");
  }
  void End() override { calls.push_back("end"); }
};

class FullScreenVideoTest : public ::testing::Test {
 protected:
  FullScreenVideoTest() : rt(Options()) {}
  engine::Runtime::Options Options() {
    engine::Runtime::Options o;
    o.trace = &trace;
    o.contentDir = content.Path();
    return o;
  }
  // Looked up on each call. Once the facility's object is destroyed, the next call yields a new
  // facility, and a reference kept from before would dangle.
  FullScreenVideo& Video() { return FullScreenVideo::Of(rt); }
  void Run(double seconds) {
    // Adding 0.5 rounds to the nearest whole frame: 0.5 s gives 32 turns, and 3 s less one frame
    // gives 191.
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) rt.Frame(kFrame);
  }
  std::vector<std::string> VideoRecords() const {
    std::vector<std::string> out;
    for (const auto& [kind, fields] : trace.records)
      if (kind == "video") out.push_back(fields.dump());
    return out;
  }
  // Records are compared as text, so the order of the keys and the form of the number ("3.0", not
  // "3") have to match the dump exactly.
  static std::string Record(const char* event, const char* file, const char* duration) {
    return std::string(R"({"event":")") + event + R"(","file":")" + file + R"(","duration":)" + duration + "}";
  }

  // The order of these members matters: the runtime's options take the folder's path and the
  // recorder's address, so both must be constructed before it and destroyed after it.
  ContentDir content;
  TraceRecorder trace;
  engine::Runtime rt;
};

TEST_F(FullScreenVideoTest, PlaysTheFilesLengthOfRealTimeEvenWithTheGamePaused) {
  // A time scale of 0 stops game time, so only a video that counts unscaled frame time can get to
  // its end here.
  rt.SetTimeScale(0);
  FullScreenVideo& video = Video();
  const std::uint64_t id = video.Play("Brisa.mp4", true);
  EXPECT_TRUE(video.IsPlaying());
  EXPECT_NEAR(video.Duration(), 3.0, 0.05);
  EXPECT_TRUE(rt.Scenes().ModalHold());
  Run(video.Duration() - kFrame);
  EXPECT_FALSE(FullScreenVideo::Finished(rt, id)) << "one frame short of its length";
  rt.Frame(kFrame);
  EXPECT_TRUE(FullScreenVideo::Finished(rt, id));
  EXPECT_EQ(video.PlaybackState(), State::Ended);
  EXPECT_FALSE(rt.Scenes().ModalHold());
  EXPECT_EQ(VideoRecords(),
            (std::vector<std::string>{Record("start", "Brisa.mp4", "3.0"), Record("end", "Brisa.mp4", "3.0")}));
}

struct InputCase {
  const char* name;
  bool cancellable;
  bool touch;  // a touch through the runtime's input, else the desktop's click or key
  // The state expected after ten frames, when an uncancelled half.mp4 still has 22 of its 32
  // frames to go.
  State after;
};

class VideoInput : public FullScreenVideoTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(VideoInput, ATouchClickOrKeyCancelsOnlyACancellableVideo) {
  const InputCase& c = GetParam();
  rt.SetInputStep([&] {
    if (c.touch && rt.Time().frame == 10) ++rt.Input().touchesBegan;
  });
  FullScreenVideo& video = Video();
  video.Play("half.mp4", c.cancellable);
  Run(5 * kFrame);
  // Called for non-cancellable videos too, since ignoring the input is the video's own job and not
  // the caller's.
  if (!c.touch) video.UserInput();
  Run(5 * kFrame);
  EXPECT_EQ(video.PlaybackState(), c.after);
  EXPECT_EQ(rt.Scenes().ModalHold(), c.after == State::Playing);
  if (c.after == State::Cancelled) {
    EXPECT_EQ(VideoRecords().back(), Record("cancelled", "half.mp4", "0.5"));
  }
  // Ten frames have run and 32 more follow, which is past the clip's 32, so even the videos that
  // ignored the input have stopped playing.
  Run(0.5);
  EXPECT_NE(video.PlaybackState(), State::Playing);
}

INSTANTIATE_TEST_SUITE_P(Inputs, VideoInput,
                         ::testing::Values(InputCase{"TouchCancels", true, true, State::Cancelled},
                                           InputCase{"ClickCancels", true, false, State::Cancelled},
                                           InputCase{"TouchIgnored", false, true, State::Playing},
                                           InputCase{"ClickIgnored", false, false, State::Playing}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnplayableCase {
  const char* name;
  const char* file;
  // A part of the reason expected in the log line, not the whole of it.
  const char* why;
};

class UnplayableVideo : public FullScreenVideoTest, public ::testing::WithParamInterface<UnplayableCase> {};

TEST_P(UnplayableVideo, CountsAsEndedAtOnceWithALogLine) {
  const UnplayableCase& c = GetParam();
  // The shared_ptr made from this pointer owns the presenter, so the raw pointer is good only
  // while the facility holds on to it.
  Presenter* presenter = new Presenter;
  Video().SetPresenter(std::shared_ptr<Presenter>(presenter));
  const std::uint64_t id = Video().Play(c.file, true);
  EXPECT_TRUE(FullScreenVideo::Finished(rt, id));
  EXPECT_FALSE(rt.Scenes().ModalHold());
  // A file that cannot play leaves a lone "end" record of length 0.0, with no "start" before it.
  EXPECT_EQ(VideoRecords(), std::vector<std::string>{Record("end", c.file, "0.0")});
  const auto lines = trace.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(std::string("\"") + c.file + "\" cannot play"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
  EXPECT_TRUE(presenter->calls.empty()) << "nothing to show";
}

INSTANTIATE_TEST_SUITE_P(Files, UnplayableVideo,
                         ::testing::Values(UnplayableCase{"Missing", "missing.mp4", "no such file"},
                                           UnplayableCase{"Corrupt", "corrupt.mp4", "outside its container"},
                                           UnplayableCase{"Folder", "", "not a content file name"},
                                           UnplayableCase{"LeavesTheContent", "../../outside.mp4", "refused"},
                                           UnplayableCase{"Absolute", "/etc/hostname", "not a content file name"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullScreenVideoTest, AContentPathOutsideTheVideoFolderPlaysToo) {
  // A bare name such as "half.mp4" is found in "video/", while this one with a folder in it is
  // found from the content root.
  Video().Play("intro/other.mp4", false);
  EXPECT_TRUE(Video().IsPlaying());
  EXPECT_DOUBLE_EQ(Video().Duration(), 1.0);
}

// Waits for the video from a routine, as the splash does, and notes when it resumes.
class Waiter : public engine::ComponentOf<Waiter> {
 public:
  static constexpr const char* kTypeName = "VideoWaiter";
  std::string file;
  // Stays -1 until the routine resumes, which the test's loop uses as its stop condition.
  std::int64_t resumedFrame = -1;

 protected:
  void OnFirstFrame() override {
    StartRoutine([this]() -> engine::Routine {
      // Runs on the first frame and not on creation, so the file name set after AddComponent is
      // already in place.
      const std::uint64_t id = FullScreenVideo::Of(RT()).Play(file, true);
      co_await engine::video::WaitForVideo(RT(), id);
      resumedFrame = RT().Time().frame;
    });
  }
};

TEST_F(FullScreenVideoTest, ARoutineResumesTheFrameAfterTheVideoEndsOrFails) {
  for (const char* file : {"half.mp4", "missing.mp4"}) {
    auto& waiter = rt.CreateObject(file).AddComponent<Waiter>();
    waiter.file = file;
    rt.Frame(kFrame);  // first frame: the video starts
    const std::int64_t started = rt.Time().frame;
    // The limit of 100 frames turns a routine that never resumes into a failed assertion instead
    // of an endless loop.
    for (int i = 0; i < 100 && waiter.resumedFrame < 0; ++i) rt.Frame(kFrame);
    ASSERT_GE(waiter.resumedFrame, 0) << file;
    if (std::string(file) == "missing.mp4")
      EXPECT_EQ(waiter.resumedFrame, started + 1) << "a failed video holds nobody";
    else
      EXPECT_EQ(waiter.resumedFrame, started + 32) << "0.5 s of 1/64 s frames";
    rt.Destroy(waiter.Object());
  }
}

TEST_F(FullScreenVideoTest, ABackgroundSceneAllowedDuringTheVideoComesOnceRightAfterIt) {
  rt.Scenes().Register("Splash", [](engine::Runtime& r) { r.CreateObject("SplashThing"); });
  rt.Scenes().Register("Menu", [](engine::Runtime& r) { r.CreateObject("MenuThing"); });
  rt.Scenes().Load("Splash");
  rt.Frame(kFrame);
  // Passing false keeps the loaded scene from activating until SetAllowActivation is called.
  auto load = rt.Scenes().LoadInBackground("Menu", false);
  Video().Play("half.mp4", false);
  rt.Frame(kFrame);
  // Permission comes while the video still plays, so from here on only the modal hold keeps "Menu"
  // back.
  load->SetAllowActivation(true);
  std::int64_t endFrame = -1, menuFrame = -1;
  for (int i = 0; i < 80; ++i) {
    rt.Frame(kFrame);
    if (endFrame < 0 && !Video().IsPlaying()) endFrame = rt.Time().frame;
    if (menuFrame < 0 && rt.Scenes().ActiveSceneName() == "Menu") menuFrame = rt.Time().frame;
  }
  EXPECT_EQ(menuFrame, endFrame + 1);
  int activations = 0;
  for (const auto& [kind, fields] : trace.records)
    if (kind == "scene" && fields["name"] == "Menu" && fields["how"] == "activate") ++activations;
  EXPECT_EQ(activations, 1);
}

TEST_F(FullScreenVideoTest, APlainLoadIsNotHeldAndTheVideoPlaysOnThroughIt) {
  rt.Scenes().Register("Level", [](engine::Runtime& r) { r.CreateObject("LevelThing"); });
  FullScreenVideo& video = Video();
  video.Play("Brisa.mp4", true);
  rt.Scenes().Load("Level");
  rt.Frame(kFrame);
  EXPECT_EQ(rt.Scenes().ActiveSceneName(), "Level");
  // The same address after the load shows that the scene change did not replace the facility.
  EXPECT_EQ(&Video(), &video) << "the facility persists";
  EXPECT_TRUE(video.IsPlaying());
}

TEST_F(FullScreenVideoTest, ANewVideoCancelsTheOneThatPlays) {
  const std::uint64_t first = Video().Play("Brisa.mp4", false);
  rt.Frame(kFrame);
  const std::uint64_t second = Video().Play("half.mp4", false);
  EXPECT_NE(first, second);
  EXPECT_TRUE(FullScreenVideo::Finished(rt, first));
  EXPECT_FALSE(FullScreenVideo::Finished(rt, second));
  // The old video's "cancelled" record precedes the new one's "start". The false passed to Play
  // shuts out user input only, not replacement by another video.
  EXPECT_EQ(VideoRecords(),
            (std::vector<std::string>{Record("start", "Brisa.mp4", "3.0"), Record("cancelled", "Brisa.mp4", "3.0"),
                                      Record("start", "half.mp4", "0.5")}));
  EXPECT_TRUE(rt.Scenes().ModalHold());
}

TEST_F(FullScreenVideoTest, APresenterIsToldOfTheStartEveryFrameAndTheEnd) {
  auto presenter = std::make_shared<Presenter>();
  Video().SetPresenter(presenter);
  Video().Play("half.mp4", false);
  Run(0.5);
  ASSERT_GE(presenter->calls.size(), 3u);
  EXPECT_EQ(presenter->calls.front(), "begin half.mp4 500");
  EXPECT_EQ(presenter->calls.back(), "end");
  // Of the 32 frames, the first 31 each bring a Show, and the last one reaches the length and
  // brings End instead.
  EXPECT_EQ(static_cast<int>(presenter->calls.size()), 1 + 31 + 1) << "shown on every frame but the last";
}

TEST_F(FullScreenVideoTest, APresenterThatRefusesOrThrowsEndsTheVideo) {
  auto presenter = std::make_shared<Presenter>();
  presenter->accept = false;
  Video().SetPresenter(presenter);
  Video().Play("half.mp4", false);
  EXPECT_EQ(Video().PlaybackState(), State::Ended);
  EXPECT_FALSE(rt.Scenes().ModalHold());

  presenter->accept = true;
  presenter->throwOnShow = true;
  Video().Play("half.mp4", false);
  rt.Frame(kFrame);
  rt.Frame(kFrame);
  EXPECT_EQ(Video().PlaybackState(), State::Ended);
  EXPECT_FALSE(rt.Scenes().ModalHold());
  bool logged = false;
  for (const std::string& line : trace.LogLines()) logged |= line.find("no frame") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(FullScreenVideoTest, DestroyingTheFacilityReleasesTheHold) {
  Video().Play("Brisa.mp4", false);
  rt.Frame(kFrame);
  // Destruction is carried out by the frame that follows, so the hold is checked only after it.
  rt.Destroy(Video().Object());
  rt.Frame(kFrame);
  EXPECT_FALSE(rt.Scenes().ModalHold());
  EXPECT_FALSE(Video().IsPlaying()) << "a new facility starts idle";
}

}  // namespace
}  // namespace enginetest
