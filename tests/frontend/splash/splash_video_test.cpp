/*
 * Tests the two splash components: SplashVideo, which plays a clip and then loads a scene, and
 * GameSplash, which just plays one. A test sets the fixture's fields, calls Start to create a
 * runtime with a Splash scene, and runs frames until the menu is active or a time limit passes.
 * The trace supplies the video events and log lines, and frame numbers show how soon the scene
 * follows the end of the clip, a touch or a clip that cannot play.
 */
#include "frontend/splash/splash_video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/video/full_screen_video.h"
#include "platform/video/movie_header.h"
#include "presentation/hud_fixture.h"

namespace taxitest {
namespace {

namespace fs = std::filesystem;
constexpr double kStep = 1.0 / 64;

// The source tree's content folder, or a scratch one whose splash clip is broken.
class SplashTest : public ::testing::Test {
 protected:
  // Requests the load but runs no frame. The fields select the component and its settings when the
  // scene is built, so the tests set them beforehand.
  void Start(const fs::path& content = engine::Resources::DefaultContentDir()) {
    engine::Runtime::Options o;
    o.trace = &trace_;
    o.contentDir = content;
    rt_ = std::make_unique<engine::Runtime>(std::move(o));
    rt_->Scenes().Register("Splash", [this](engine::Runtime& rt) {
      engine::SceneObject& object = rt.CreateObject("SplashVideo");
      if (gameSplash_)
        object.AddComponent<taxi::GameSplash>().videoName = videoName_;
      else
        object.AddComponent<taxi::SplashVideo>().sceneToLoad = sceneToLoad_;
    });
    rt_->Scenes().Register("MainMenu", [](engine::Runtime& rt) { rt.CreateObject("Menu"); });
    rt_->SetInputStep([this] {
      // Adds one touch in the chosen frame. The default of -1 matches no frame, so tests that
      // leave it alone run without a touch.
      if (rt_->Time().frame == touchFrame_) ++rt_->Input().touchesBegan;
    });
    rt_->Scenes().Load("Splash");
  }
  void TearDown() override {
    // The runtime goes first, so that nothing is still using the scratch folder when it is
    // deleted.
    rt_.reset();
    if (!scratch_.empty()) fs::remove_all(scratch_);
  }
  // Frames until the menu is the active scene (at most `limit` seconds); its frame, or -1.
  std::int64_t RunToMenu(double limit = 10) {
    // Counts frames, not real time: the default limit of 10 s is at most 640 frames.
    for (int i = 0; i < static_cast<int>(limit / kStep); ++i) {
      rt_->Frame(kStep);
      if (rt_->Scenes().ActiveSceneName() == "MainMenu") return rt_->Time().frame;
    }
    return -1;
  }
  std::vector<nlohmann::ordered_json> Records(const std::string& kind) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : trace_.records)
      if (r["kind"] == kind) out.push_back(r);
    return out;
  }
  fs::path BrokenContent(bool missing) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    scratch_ = fs::temp_directory_path() / ("splash-content-" + std::to_string(::getpid()));
    fs::create_directories(scratch_ / "video");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // runtime opens the file. In the missing case the folder exists but stays empty.
    if (!missing) std::ofstream(scratch_ / "video" / taxi::kSplashVideoFile) << "not a movie at all";
    return scratch_;
  }
  static double ClipSeconds() {
    // Reads the length from the clip's own header, so replacing the clip does not break the
    // expected times.
    return engine::video::ReadMovieHeaderFile(engine::Resources::DefaultContentDir() / "video" / taxi::kSplashVideoFile)
        .header->Seconds();
  }

  Recorder trace_;
  std::unique_ptr<engine::Runtime> rt_;
  bool gameSplash_ = false;
  std::string sceneToLoad_ = "MainMenu";
  std::string videoName_ = taxi::kSplashVideoFile;
  std::int64_t touchFrame_ = -1;
  fs::path scratch_;
};

TEST_F(SplashTest, SplashVideoPlaysTheClipForItsLengthThenLoadsItsScene) {
  Start();
  // A clip of 5 s, for example, would last 320 frames, and the menu would be active in frame 322.
  const std::int64_t menu = RunToMenu();
  const auto videos = Records("video");
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[0]["event"], "start");
  EXPECT_EQ(videos[0]["file"], "Brisa.mp4");
  EXPECT_NEAR(videos[0]["duration"].get<double>(), ClipSeconds(), 0.001);
  EXPECT_EQ(videos[1]["event"], "end");
  // Started in frame 1 (the scene's first frame), over after the clip's length, the load at the next frame.
  EXPECT_EQ(menu, 1 + static_cast<std::int64_t>(ClipSeconds() / kStep + 0.5) + 1);
  EXPECT_TRUE(trace_.Logged("Loading...MainMenu"));
  EXPECT_EQ(trace_.Count("scene", "name", "MainMenu"), 1);
}

TEST_F(SplashTest, ATouchCancelsTheVideoAndTheSceneLoadsAtOnce) {
  touchFrame_ = 64;  // one second in
  Start();
  // The touch in frame 64 cancels the clip and the load follows in frame 65. The two records are
  // the start and the cancellation, with no end event besides.
  EXPECT_EQ(RunToMenu(), touchFrame_ + 1);
  const auto videos = Records("video");
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[1]["event"], "cancelled");
}

TEST_F(SplashTest, AMissingOrCorruptClipCountsAsEndedAndTheSplashGoesOn) {
  for (bool missing : {true, false}) {
    // The trace outlives each pass's runtime, so the records of the first pass would otherwise be
    // counted in the second.
    trace_.records.clear();
    Start(BrokenContent(missing));
    EXPECT_EQ(RunToMenu(), 3) << "the scene's first frame, the routine's next check, the load";
    const auto videos = Records("video");
    // A clip that cannot play reports an end with zero length and no start, so the splash goes on
    // just as it does after a finished clip.
    ASSERT_EQ(videos.size(), 1u);
    EXPECT_EQ(videos[0]["event"], "end");
    EXPECT_EQ(videos[0]["duration"], 0.0);
    EXPECT_TRUE(trace_.Logged("\"Brisa.mp4\" cannot play")) << missing;
    // Same order as in TearDown. The second pass then creates the folder again under the same
    // name, this time with the unplayable file.
    rt_.reset();
    fs::remove_all(scratch_);
  }
}

TEST_F(SplashTest, AnUnknownSceneToLoadIsLoggedNotLoaded) {
  sceneToLoad_ = "NoSuchScene";
  // The early touch ends the clip, so the load is tried well within the single second that
  // RunToMenu is given.
  touchFrame_ = 3;
  Start();
  EXPECT_EQ(RunToMenu(1), -1);
  EXPECT_TRUE(trace_.Logged("no scene named \"NoSuchScene\""));
  EXPECT_EQ(rt_->Scenes().ActiveSceneName(), "Splash");
}

TEST_F(SplashTest, GameSplashOnlyPlaysItsVideoAndATouchCancelsIt) {
  gameSplash_ = true;
  touchFrame_ = 20;
  Start();
  // The first frame builds the scene and starts the video. The touch comes in frame 20, so the
  // clip must still be playing here.
  rt_->Frame(kStep);
  EXPECT_TRUE(engine::video::FullScreenVideo::Of(*rt_).IsPlaying()) << "from its creation";
  EXPECT_EQ(RunToMenu(5), -1) << "it loads nothing";
  const auto videos = Records("video");
  ASSERT_EQ(videos.size(), 2u);
  EXPECT_EQ(videos[1]["event"], "cancelled");
}

TEST_F(SplashTest, GameSplashWithoutAVideoNameDoesNothing) {
  gameSplash_ = true;
  videoName_.clear();
  Start();
  rt_->Frame(kStep);
  rt_->Frame(kStep);
  EXPECT_TRUE(Records("video").empty());
  // Besides playing nothing, an empty name must not leave the scenes held as if a video were on
  // screen.
  EXPECT_FALSE(rt_->Scenes().ModalHold());
}

}  // namespace
}  // namespace taxitest
