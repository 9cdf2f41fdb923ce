#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/audio_mixer.h"

namespace engine {
class Runtime;
}

namespace engine::media {

// Writes what the mixer would play into a WAV file (16-bit PCM, stereo, 48 kHz), one frame's worth at a time: after
// a frame, Capture hands the runtime's sounds to its own mixer and renders exactly the samples that bring the file
// to the runtime's real time. The same run gives the same bytes: nothing in it depends on the wall clock, and it
// only reads the world (no trace record, no log line).
class AudioRecorder {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChannels = 2;

  AudioRecorder() = default;
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;
  ~AudioRecorder();

  // Creates (or replaces) the file; false with `error` when it cannot be written.
  bool Open(const std::filesystem::path& file, std::string* error);
  bool IsOpen() const { return file_ != nullptr; }
  // Main thread, once a frame after its steps.
  void Capture(Runtime& rt, const Volumes& volumes, bool muted);
  // Writes the header's final sizes and closes the file; false with `error` when the disk refused a write.
  bool Close(std::string* error);
  // Frames written so far.
  std::int64_t Frames() const { return written_; }

 private:
  void* file_ = nullptr;  // SNDFILE*, kept out of this header
  std::unique_ptr<VoiceMixer> mixer_;
  std::vector<float> block_;
  std::int64_t written_ = 0;
  bool failed_ = false;
  std::string failure_;
};

}  // namespace engine::media
