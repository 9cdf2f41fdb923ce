/*
 * Plays one full-screen video at a time against the real-time clock: Play finds the file and reads
 * its length, OnFrame ends the video once that time has passed or input cancels it, and Finish is
 * the one way out of the Playing state. Each Play takes a new number from the runtime's statics,
 * so a waiter holding an older number sees its video as over. The scene manager's modal hold is
 * taken in Play and given back in Finish, so the two must stay paired. A presenter is optional and
 * only draws; the timing never depends on its frames.
 */
#include "platform/video/full_screen_video.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/video/movie_header.h"

namespace engine::video {
namespace {

struct VideoStatics {
  Ref<FullScreenVideo> facility;
  std::uint64_t lastPlayback = 0;
};

// Three decimals for the trace: 12.34567 becomes 12.346.
double Rounded(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

const char* kLogPrefix = "Full-screen video \"";

}  // namespace

FullScreenVideo& FullScreenVideo::Of(Runtime& rt) {
  VideoStatics& statics = rt.Statics<VideoStatics>();
  // A destroyed facility is replaced by a new one, and the numbering goes on because the counter
  // lives in the statics.
  if (FullScreenVideo* v = statics.facility.Get(); v && !v->IsDestroyed()) return *v;
  SceneObject& object = rt.CreateObject("FullScreenVideo");
  rt.MarkPersistent(object);
  FullScreenVideo& facility = object.AddComponent<FullScreenVideo>();
  statics.facility = &facility;
  return facility;
}

bool FullScreenVideo::Finished(Runtime& rt, std::uint64_t id) {
  FullScreenVideo* v = rt.Statics<VideoStatics>().facility.Get();
  // A facility that is gone counts as over too, so a waiting routine cannot hang on it.
  return !v || v->IsDestroyed() || v->playback_ != id || v->state_ != State::Playing;
}

std::filesystem::path FullScreenVideo::Resolve(const std::string& fileName, std::string& error) const {
  const std::filesystem::path name(fileName);
  if (fileName.empty() || name.is_absolute()) {
    error = "not a content file name";
    return {};
  }
  // Compared part by part: "a/../b.mp4" is refused, while "a..b.mp4" passes.
  for (const auto& part : name)
    if (part == "..") {
      error = "names that leave the content folder are refused";
      return {};
    }
  const std::filesystem::path& dir = RT().Content().Dir();
  std::filesystem::path inVideo = dir / "video" / name;
  std::error_code ec;
  // The "video" folder wins when both files exist. When neither does, its path is returned without
  // an error, and reading the header then reports the missing file.
  if (!std::filesystem::exists(inVideo, ec) && std::filesystem::exists(dir / name, ec)) return dir / name;
  return inVideo;
}

std::uint64_t FullScreenVideo::Play(const std::string& fileName, bool cancelOnInput) {
  // Must come before the fields below change, so that the "cancelled" record still carries the old
  // file and length.
  if (state_ == State::Playing) Finish(State::Cancelled, true);
  VideoStatics& statics = RT().Statics<VideoStatics>();
  playback_ = ++statics.lastPlayback;
  file_ = fileName;
  duration_ = 0;
  cancelOnInput_ = cancelOnInput;
  userInput_ = false;
  startRealTime_ = RT().Time().realTime;

  std::string error;
  const std::filesystem::path path = Resolve(fileName, error);
  if (error.empty()) {
    MovieHeaderResult header = ReadMovieHeaderFile(path);
    if (header)
      duration_ = header.header->Seconds();
    else
      error = header.error;
  }
  if (!error.empty()) {
    RT().Log(kLogPrefix + fileName + "\" cannot play: " + error + "; counted as ended");
    // The hold has not been taken yet, so this path sets the state directly and does not go
    // through Finish.
    state_ = State::Ended;
    Record("end", 0);
    return playback_;
  }

  state_ = State::Playing;
  RT().Scenes().SetModalHold(true);
  Record("start", duration_);
  if (presenter_) {
    bool shown = false;
    const bool ok = RT().Dispatch(this, "video presenter Begin", [&] { shown = presenter_->Begin(path, duration_); });
    if (!ok || !shown) {
      RT().Log(kLogPrefix + fileName + "\" was refused by its presenter; counted as ended");
      Finish(State::Ended, true);
      return playback_;
    }
  }
  // A readable header may give a length of 0; such a video ends here with both a "start" and an
  // "end" record.
  if (duration_ <= 0) Finish(State::Ended, true);
  return playback_;
}

void FullScreenVideo::UserInput() {
  // Only noted here; the next OnFrame does the cancelling.
  if (state_ == State::Playing && cancelOnInput_) userInput_ = true;
}

void FullScreenVideo::Stop() {
  if (state_ == State::Playing) Finish(State::Cancelled, true);
}

void FullScreenVideo::OnFrame() {
  if (state_ != State::Playing) return;
  if (cancelOnInput_ && (userInput_ || RT().Input().touchesBegan > 0)) {
    Finish(State::Cancelled, true);
    return;
  }
  const double elapsed = RT().Time().realTime - startRealTime_;
  // The tolerance absorbs rounding: for a 2 s video, 1.9999999995 s already counts as the end.
  if (elapsed + 1e-9 >= duration_) {
    Finish(State::Ended, true);
    return;
  }
  if (presenter_ && !RT().Dispatch(this, "video presenter Show", [&] { presenter_->Show(elapsed); }))
    Finish(State::Ended, true);
}

void FullScreenVideo::OnDeactivated() {
  if (state_ == State::Playing) Finish(State::Cancelled, false);
}

void FullScreenVideo::OnDestroyed() {
  if (state_ == State::Playing) Finish(State::Cancelled, false);
}

void FullScreenVideo::Finish(State how, bool record) {
  // The state and the hold are settled before the presenter's End runs, so code called from there
  // already sees the video as over.
  state_ = how;
  userInput_ = false;
  RT().Scenes().SetModalHold(false);
  if (record) Record(how == State::Cancelled ? "cancelled" : "end", duration_);
  if (presenter_) {
    // The presenter may be dropped or replaced from inside its own End.
    std::shared_ptr<VideoPresenter> presenter = presenter_;
    RT().Dispatch(this, "video presenter End", [&] { presenter->End(); });
  }
}

void FullScreenVideo::Record(const char* event, double duration) {
  nlohmann::ordered_json fields;
  fields["event"] = event;
  fields["file"] = file_;
  fields["duration"] = Rounded(duration);
  RT().Trace("video", std::move(fields));
}

Routine WaitForVideo(Runtime& rt, std::uint64_t id) {
  // Captures the runtime and the number but not the facility, which may be destroyed during the
  // wait.
  co_await WaitUntil{[runtime = &rt, id] { return FullScreenVideo::Finished(*runtime, id); }};
}

}  // namespace engine::video
