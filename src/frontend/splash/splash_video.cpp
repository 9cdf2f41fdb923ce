/*
 * Plays a video full screen as a splash scene begins; SplashVideo waits for it before loading the
 * next scene.
 */
#include "frontend/splash/splash_video.h"

#include "platform/runtime.h"
#include "platform/video/full_screen_video.h"

namespace taxi {

void SplashVideo::OnFirstFrame() { StartRoutine(PlayThenLoad()); }

engine::Routine SplashVideo::PlayThenLoad() {
  const std::uint64_t playback = engine::video::FullScreenVideo::Of(RT()).Play(kSplashVideoFile, true);
  co_await engine::video::WaitForVideo(RT(), playback);
  // Checked after the wait, so an unregistered name still shows the video and then leaves the
  // current scene up.
  if (!RT().Scenes().Has(sceneToLoad)) {
    RT().Log("SplashVideo: no scene named \"" + sceneToLoad + "\" to load");
    co_return;
  }
  RT().Scenes().Load(sceneToLoad);
  RT().Log("Loading..." + sceneToLoad);
}

void GameSplash::OnCreated() {
  if (videoName.empty()) return;
  engine::video::FullScreenVideo::Of(RT()).Play(videoName, true);
}

}  // namespace taxi
