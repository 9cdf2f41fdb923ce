#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace engine::media {

// A sound: interleaved float PCM in [-1, 1], with its channel count and sample rate. Immutable once made and shared by
// every source that plays it; the desktop mixer reads the samples, the headless build only the length, so a clip read
// from a file is decoded when its samples are first asked for (from any thread), not when it is loaded.
class AudioClip {
 public:
  // `samples` holds frames x channels values, frame by frame. Channels and rate below 1 count as 1.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

  // A WAV, Ogg Vorbis or FLAC file (libsndfile), its header read now. nullptr and `error` set when it cannot be
  // opened. Its length is the header's; samples that cannot be decoded later play as silence.
  static std::shared_ptr<const AudioClip> LoadFile(const std::filesystem::path& file, std::string name,
                                                   std::string* error = nullptr);

  // The name it is known by: the content name it was loaded from, or the one given.
  const std::string& Name() const { return name_; }
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }  // frames per second
  std::int64_t Frames() const { return frames_; }
  // Seconds: frames / sample rate.
  double Length() const { return static_cast<double>(frames_) / sampleRate_; }
  // Frames() x Channels() values. Thread-safe; the first call of a clip read from a file decodes it.
  const std::vector<float>& Samples() const {
    if (!decoded_.load(std::memory_order_acquire)) Decode();
    return samples_;
  }

 private:
  struct FromFile {};
  AudioClip(FromFile, std::filesystem::path file, std::string name, int channels, int sampleRate, std::int64_t frames);
  void Decode() const;

  std::string name_;
  int channels_;
  int sampleRate_;
  std::int64_t frames_;
  std::filesystem::path file_;  // decoded from on first use; empty for a clip made from samples
  mutable std::mutex decodeMutex_;
  mutable std::atomic<bool> decoded_{false};
  mutable std::vector<float> samples_;
};

// The runtime's clip of content name `name` (a path inside the content folder, with or without its .wav, .ogg or
// .flac ending), decoded on first use and kept for the runtime's life. nullptr (and a log line) when the file is
// missing, unreadable, or its name leaves the content folder.
std::shared_ptr<const AudioClip> LoadAudioClip(Runtime& rt, const std::string& name);
// Puts a clip made in code into the runtime's cache under its name, replacing one of the same name.
void AddAudioClip(Runtime& rt, std::shared_ptr<const AudioClip> clip);

}  // namespace engine::media
