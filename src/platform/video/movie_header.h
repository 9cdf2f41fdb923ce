#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace engine::video {

// The length of an MP4 (ISO base media) file as its movie header box says: 'mvhd' inside the top-level 'moov'.
struct MovieHeader {
  int version = 0;              // 0 (32-bit times) or 1 (64-bit times)
  std::uint32_t timescale = 0;  // units per second, never 0
  std::uint64_t duration = 0;   // in timescale units
  double Seconds() const { return static_cast<double>(duration) / timescale; }
};

// Either a header or why there is none.
struct MovieHeaderResult {
  std::optional<MovieHeader> header;
  std::string error;  // empty when `header` is set
  explicit operator bool() const { return header.has_value(); }
};

// The longest video accepted: a longer one is taken for a corrupt header rather than played for ages.
inline constexpr double kMaxMovieSeconds = 24 * 60 * 60;

// Random access to the bytes of a file or a buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Exactly `count` bytes at `offset`, or false.
  virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t count) const = 0;
};

// Strict: every box must lie inside its parent and the file; the 'moov' box must be a top-level box and hold one
// 'mvhd' of version 0 or 1 with a non-zero timescale and a known duration of at most kMaxMovieSeconds. Reads only
// box headers and the movie header, so the cost does not grow with the media data.
MovieHeaderResult ReadMovieHeader(const ByteSource& source);
MovieHeaderResult ReadMovieHeader(std::span<const std::uint8_t> bytes);
MovieHeaderResult ReadMovieHeaderFile(const std::filesystem::path& file);

}  // namespace engine::video
