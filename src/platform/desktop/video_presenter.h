#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/video/decode/video_decoder.h"
#include "platform/video/full_screen_video.h"

namespace engine::desktop {

// Shows the runtime's full-screen video in the window: the decoder's frames, each from its own time on. A file the
// decoder cannot open ends the video at once (its reason logged); one that breaks off keeps its last frame until the
// video's length has run.
class DesktopVideoPresenter : public video::VideoPresenter {
 public:
  bool Begin(const std::filesystem::path& file, double durationSeconds) override;
  void Show(double seconds) override;
  void End() override;

  bool Playing() const { return playing_; }
  // The frame to show now; null before the first one has come or when none plays.
  const video::VideoFrame* Picture() const { return playing_ && shown_ ? &*shown_ : nullptr; }
  // Grows by one with every new picture, so a drawer uploads each only once.
  std::uint64_t Revision() const { return revision_; }
  // Why the last file could not be shown to its end; empty when it could.
  const std::string& Problem() const { return problem_; }

 private:
  video::VideoDecoder decoder_;
  std::optional<video::VideoFrame> shown_, next_;
  std::uint64_t revision_ = 0;
  bool playing_ = false;
  bool streamOver_ = false;
  std::string problem_;
};

}  // namespace engine::desktop
