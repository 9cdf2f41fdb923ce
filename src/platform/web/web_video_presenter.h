#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/video/full_screen_video.h"

namespace engine::web {

// Shows the runtime's full-screen video through the browser's own decoder: the packed file plays in a hidden
// <video> element (muted, inline, as phones allow without a gesture), and each new picture is copied out as RGBA for
// the frame's drawing. A file the browser cannot play leaves the screen black for the video's length.
class WebVideoPresenter : public video::VideoPresenter {
 public:
  struct Frame {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows top first
  };

  ~WebVideoPresenter() override;
  bool Begin(const std::filesystem::path& file, double durationSeconds) override;
  void Show(double seconds) override;
  void End() override;

  bool Playing() const { return playing_; }
  // The picture to show now; null before the browser has decoded the first one or when none plays.
  const Frame* Picture() const { return playing_ && shown_ ? &frame_ : nullptr; }
  // Grows by one with every new picture, so a drawer uploads each only once.
  std::uint64_t Revision() const { return revision_; }

 private:
  Frame frame_;
  std::uint64_t revision_ = 0;
  bool playing_ = false;
  bool shown_ = false;
};

}  // namespace engine::web
