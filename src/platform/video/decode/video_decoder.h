#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine::video {

// One decoded picture: `width` x `height` pixels, 4 bytes each (R, G, B, A; A is 255), rows top to bottom without
// padding, shown `seconds` after the video's start.
struct VideoFrame {
  int width = 0;
  int height = 0;
  double seconds = 0;
  std::vector<std::uint8_t> rgba;
};

// Decodes the best video stream of a file into RGBA frames, in presentation order. For the desktop's full-screen
// video presenter; the headless runner and the game libraries do not link it.
class VideoDecoder {
 public:
  VideoDecoder();
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Opens `file`; false (with Error() saying why) when it is missing, not a video or has no decodable video stream.
  // Opening again closes the file before.
  bool Open(const std::filesystem::path& file);
  void Close();
  bool IsOpen() const;

  int Width() const;
  int Height() const;
  // The stream's length in seconds as the container gives it; 0 when unknown.
  double DurationSeconds() const;

  // The next frame, or nullopt at the end of the stream or on an error (Error() is then non-empty). A broken packet
  // in the middle ends the stream with an error rather than yielding garbage.
  std::optional<VideoFrame> Next();
  // Why the last Open or Next failed; empty otherwise.
  const std::string& Error() const { return error_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

}  // namespace engine::video
