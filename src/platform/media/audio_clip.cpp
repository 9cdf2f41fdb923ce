/*
 * Finds, loads and caches sounds from the content folder. A lookup goes to the runtime's cache
 * first, then to the file search, and only the header is read at that point. The PCM data is
 * filled in by the first Samples() call, which runs Decode() under a mutex and then sets an atomic
 * flag that later readers check without locking. Clips built from samples set that flag in their
 * constructor and never touch a file.
 */
#include "platform/media/audio_clip.h"

#include <map>
#include <system_error>

#include <sndfile.h>

#include "platform/runtime.h"

namespace engine::media {
namespace {

struct AudioClipCache {
  std::map<std::string, std::shared_ptr<const AudioClip>> clips;
};

// The file of a content name, or empty when the name is unsafe or nothing matches.
std::filesystem::path FindContentFile(const std::filesystem::path& dir, const std::string& name) {
  std::filesystem::path rel(name);
  if (name.empty() || rel.is_absolute()) return {};
  // Compares whole path components, so "a/../b" is refused while "a..b" passes.
  for (const auto& part : rel)
    if (part == "..") return {};
  // The ending is appended, not substituted, and the bare name is tried first: "step" tries step,
  // step.wav, step.ogg, then step.flac.
  for (const char* ending : {"", ".wav", ".ogg", ".flac"}) {
    std::filesystem::path file = dir / (name + ending);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  return {};
}

}  // namespace

AudioClip::AudioClip(std::string name, int channels, int sampleRate, std::vector<float> samples)
    : name_(std::move(name)),
      channels_(channels < 1 ? 1 : channels),
      sampleRate_(sampleRate < 1 ? 1 : sampleRate),
      samples_(std::move(samples)) {
  // Drops a trailing partial frame: 7 stereo samples become 6, giving 3 frames.
  samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
  frames_ = static_cast<std::int64_t>(samples_.size() / static_cast<std::size_t>(channels_));
  decoded_.store(true, std::memory_order_release);
}

AudioClip::AudioClip(FromFile, std::filesystem::path file, std::string name, int channels, int sampleRate,
                     std::int64_t frames)
    : name_(std::move(name)),
      channels_(channels < 1 ? 1 : channels),
      sampleRate_(sampleRate < 1 ? 1 : sampleRate),
      frames_(frames),
      file_(std::move(file)) {}

std::shared_ptr<const AudioClip> AudioClip::LoadFile(const std::filesystem::path& file, std::string name,
                                                     std::string* error) {
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  if (!sf) {
    if (error) *error = sf_strerror(nullptr);
    return nullptr;
  }
  sf_close(sf);
  const std::int64_t frames = info.frames > 0 && info.channels > 0 ? info.frames : 0;
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<const AudioClip>(
      new AudioClip(FromFile{}, file, std::move(name), info.channels, info.samplerate, frames));
}

void AudioClip::Decode() const {
  std::lock_guard lock(decodeMutex_);
  // Threads that saw the flag unset queue on the mutex; all but the first leave here. Relaxed
  // order is enough because the lock already synchronises them.
  if (decoded_.load(std::memory_order_relaxed)) return;
  // Zero-filled at full size, so a failed open or short read leaves silence and Frames() still
  // matches the buffer.
  std::vector<float> samples(static_cast<std::size_t>(frames_) * static_cast<std::size_t>(channels_), 0.0f);
  SF_INFO info{};
  if (SNDFILE* sf = frames_ > 0 ? sf_open(file_.c_str(), SFM_READ, &info) : nullptr) {
    // The file as its header described it when loaded; one changed since plays what still fits, the rest silent.
    if (info.channels == channels_) sf_readf_float(sf, samples.data(), frames_);
    sf_close(sf);
  }
  samples_ = std::move(samples);
  // Set last: the release pairs with the acquire in Samples(), so a reader seeing true also sees
  // the finished vector.
  decoded_.store(true, std::memory_order_release);
}

std::shared_ptr<const AudioClip> LoadAudioClip(Runtime& rt, const std::string& name) {
  auto& cache = rt.Statics<AudioClipCache>().clips;
  // Keyed by the name as given, so "step" and "step.wav" become separate entries. Failures are not
  // stored, so the next call searches again.
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const std::filesystem::path file = FindContentFile(rt.Content().Dir(), name);
  if (file.empty()) {
    rt.Log("Audio clip \"" + name + "\" not found in the content folder");
    return nullptr;
  }
  std::string error;
  auto clip = AudioClip::LoadFile(file, name, &error);
  if (!clip) {
    rt.Log("Audio clip \"" + name + "\" could not be read: " + error);
    return nullptr;
  }
  cache[name] = clip;
  return clip;
}

void AddAudioClip(Runtime& rt, std::shared_ptr<const AudioClip> clip) {
  if (!clip) return;
  rt.Statics<AudioClipCache>().clips[clip->Name()] = std::move(clip);
}

}  // namespace engine::media
