#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Runtime;
}

namespace engine::media {

// A decoded sound: interleaved float PCM in [-1, 1], with its channel count and sample rate. Immutable once made and
// shared by every source that plays it; the desktop mixer reads the samples, the headless build only the length.
class AudioClip {
 public:
  // `samples` holds frames x channels values, frame by frame. Channels and rate below 1 count as 1.
  AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples);

  // Decodes a WAV, Ogg Vorbis or FLAC file (libsndfile). nullptr and `error` set when it cannot.
  static std::shared_ptr<const AudioClip> LoadFile(const std::filesystem::path& file, std::string name,
                                                   std::string* error = nullptr);

  // The name it is known by: the content name it was loaded from, or the one given.
  const std::string& Name() const { return name_; }
  int Channels() const { return channels_; }
  int SampleRate() const { return sampleRate_; }  // frames per second
  std::int64_t Frames() const { return frames_; }
  // Seconds: frames / sample rate.
  double Length() const { return static_cast<double>(frames_) / sampleRate_; }
  const std::vector<float>& Samples() const { return samples_; }

 private:
  std::string name_;
  int channels_;
  int sampleRate_;
  std::int64_t frames_;
  std::vector<float> samples_;
};

// The runtime's clip of content name `name` (a path inside the content folder, with or without its .wav, .ogg or
// .flac ending), decoded on first use and kept for the runtime's life. nullptr (and a log line) when the file is
// missing, unreadable, or its name leaves the content folder.
std::shared_ptr<const AudioClip> LoadAudioClip(Runtime& rt, const std::string& name);
// Puts a clip made in code into the runtime's cache under its name, replacing one of the same name.
void AddAudioClip(Runtime& rt, std::shared_ptr<const AudioClip> clip);

}  // namespace engine::media
