#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/component.h"
#include "platform/routine.h"

namespace engine {
class Runtime;
}

namespace engine::video {

// What a desktop front end plugs in to draw the playing video (frames from its decoder over a black screen). Every
// call comes on the main thread through the runtime's dispatcher; a call that throws ends the video.
class VideoPresenter {
 public:
  virtual ~VideoPresenter() = default;
  // A video starts: its file and its length in seconds. False ends it at once, as if it had played.
  virtual bool Begin(const std::filesystem::path& file, double durationSeconds) = 0;
  // Every frame while it plays (frame step 6): real seconds since its start.
  virtual void Show(double seconds) = 0;
  // It ended, was cancelled or was replaced by another video.
  virtual void End() = 0;
};

// The runtime's full-screen video player: one video at a time, full screen on a black background, optionally
// cancelled by a touch (the runtime's input), a click or a key (UserInput). Its length is the file's movie header
// duration; headless it lasts that much real time. A missing, unreadable or corrupt file logs why and counts as
// ended at once.
//
// Modal, as a phone's full-screen player is: while a video plays the scene manager holds back background-loaded
// scenes (SceneManager::SetModalHold), so a scene whose activation is allowed meanwhile replaces the current one at
// the frame after the video ends. A plain scene load is not held, and the video goes on through it: the facility's
// object persists across scene loads.
//
// Trace records `video` with `event` ("start", "end", "cancelled"), `file` (the name given to Play) and `duration`
// (the file's length in seconds, 3 decimals; 0 when it could not be read, with only an "end" record).
class FullScreenVideo : public ComponentOf<FullScreenVideo>, public FrameCalls {
 public:
  static constexpr const char* kTypeName = "FullScreenVideo";

  enum class State { Idle, Playing, Ended, Cancelled };

  // The runtime's facility: the persistent root object "FullScreenVideo", made on first use.
  static FullScreenVideo& Of(Runtime& rt);
  // True once playback `id` is over (ended, cancelled, replaced, or never started); false while it plays.
  static bool Finished(Runtime& rt, std::uint64_t id);

  // Plays `fileName`, a content file name looked up in the content folder's "video" folder (or a path inside the
  // content folder, e.g. "video/Brisa.mp4"; names that would leave it are refused). A video already playing is
  // cancelled first. Returns the playback's number for Finished and WaitForVideo (never 0).
  std::uint64_t Play(const std::string& fileName, bool cancelOnInput);
  // The desktop's click or key: cancels a cancellable video.
  void UserInput();
  // Cancels the video that plays, if any.
  void Stop();

  bool IsPlaying() const { return state_ == State::Playing; }
  State PlaybackState() const { return state_; }
  std::uint64_t CurrentPlayback() const { return playback_; }
  const std::string& File() const { return file_; }
  // Seconds of the current (or last) video; 0 when its file could not be read.
  double Duration() const { return duration_; }

  // Not owned by any scene: a front end's presenter lives as long as it is set. Null removes it.
  void SetPresenter(std::shared_ptr<VideoPresenter> presenter) { presenter_ = std::move(presenter); }

 protected:
  void OnFrame() override;
  // Hiding or destroying the facility ends its video without a record.
  void OnDeactivated() override;
  void OnDestroyed() override;

 private:
  void Finish(State how, bool record);
  void Record(const char* event, double duration);
  std::filesystem::path Resolve(const std::string& fileName, std::string& error) const;

  State state_ = State::Idle;
  std::uint64_t playback_ = 0;
  std::string file_;
  double duration_ = 0;
  double startRealTime_ = 0;
  bool cancelOnInput_ = false;
  bool userInput_ = false;
  std::shared_ptr<VideoPresenter> presenter_;
};

// From a timed routine: co_await WaitForVideo(RT(), id) resumes once playback `id` is over (checked once per frame).
Routine WaitForVideo(Runtime& rt, std::uint64_t id);

}  // namespace engine::video
