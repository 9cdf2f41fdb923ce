/*
 * Paces a mixer of its own by the runtime's clock and streams the result through libsndfile. Open
 * sets up the file, the mixer and a zero count; Capture appends what is still missing; Close ends
 * both. A failed write is kept in the object: later captures do nothing, and Close reports it.
 */
#include "platform/media/audio_recorder.h"

#include <cmath>

#include <sndfile.h>

#include "platform/runtime.h"

namespace engine::media {

AudioRecorder::~AudioRecorder() { Close(nullptr); }

bool AudioRecorder::Open(const std::filesystem::path& file, std::string* error) {
  Close(nullptr);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = kChannels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!sf) {
    if (error) *error = sf_strerror(nullptr);
    return false;
  }
  // Samples are clamped by the mixer; libsndfile's own clipping keeps a full-scale float from wrapping round.
  sf_command(sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  file_ = sf;
  mixer_ = std::make_unique<VoiceMixer>(kRate, kChannels);
  written_ = 0;
  failed_ = false;
  failure_.clear();
  return true;
}

void AudioRecorder::Capture(Runtime& rt, const Volumes& volumes, bool muted) {
  if (!file_ || failed_) return;
  mixer_->HandFrame(CollectMix(rt), volumes, muted);
  // Rounding the total instead of each frame's length keeps errors from adding up: at 0.025 s with
  // 480 frames written, 1200 - 480 = 720 are due.
  const auto due = static_cast<std::int64_t>(std::llround(rt.Time().realTime * kRate)) - written_;
  if (due <= 0) return;
  block_.resize(static_cast<std::size_t>(due) * kChannels);
  mixer_->Render(block_.data(), static_cast<int>(due));
  auto* sf = static_cast<SNDFILE*>(file_);
  if (sf_writef_float(sf, block_.data(), due) != due) {
    failed_ = true;
    failure_ = sf_strerror(sf);
    return;
  }
  written_ += due;
}

bool AudioRecorder::Close(std::string* error) {
  if (!file_) return true;
  auto* sf = static_cast<SNDFILE*>(file_);
  const int closed = sf_close(sf);
  file_ = nullptr;
  mixer_.reset();
  // An earlier write error takes precedence over a failed close, since it is the more specific
  // message.
  if (failed_ || closed != 0) {
    if (error) *error = failed_ ? failure_ : std::string("the file could not be finished");
    return false;
  }
  return true;
}

}  // namespace engine::media
