/*
 * Plays a video file by pulling decoded frames up to the time asked for, holding one frame read
 * ahead in `next_` until it is due.
 */
#include "platform/desktop/video_presenter.h"

#include <utility>

namespace engine::desktop {

bool DesktopVideoPresenter::Begin(const std::filesystem::path& file, double durationSeconds) {
  End();
  problem_.clear();
  if (!decoder_.Open(file)) {
    problem_ = decoder_.Error();
    return false;
  }
  playing_ = true;
  return true;
}

void DesktopVideoPresenter::Show(double seconds) {
  if (!playing_) return;
  while (!streamOver_) {
    if (!next_) next_ = decoder_.Next();
    if (!next_) {
      streamOver_ = true;
      if (!decoder_.Error().empty()) problem_ = decoder_.Error();
      break;
    }
    if (next_->seconds > seconds) break;
    shown_ = std::move(next_);
    // A moved-from optional still counts as filled; without the reset the loop would never fetch
    // another frame.
    next_.reset();
    ++revision_;
  }
}

void DesktopVideoPresenter::End() {
  playing_ = false;
  streamOver_ = false;
  shown_.reset();
  next_.reset();
  decoder_.Close();
}

}  // namespace engine::desktop
