/*
 * Decodes the splash clip to RGBA frames and checks their size, order, colours and number, then
 * tries files that are absent, broken or cut off. A decoder is opened on a path and Next is called
 * until it yields nothing; Error then tells a normal end, where it is empty, from a failure.
 */
#include "platform/video/decode/video_decoder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/video/movie_header.h"
#include "platform/video/mp4_boxes.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using engine::video::VideoDecoder;
using engine::video::VideoFrame;

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const VideoFrame& f, int x, int y) {
  // Rows lie one after another without padding, four bytes a pixel: (320, 262) in a 640-wide frame
  // starts at (262 * 640 + 320) * 4 = 672000. The coordinates must lie inside the frame.
  const std::size_t i = (static_cast<std::size_t>(y) * f.width + x) * 4;
  return {f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]};
}

void ExpectColour(const VideoFrame& f, int x, int y, Rgb want, int tolerance, const char* what) {
  const Rgb got = PixelAt(f, x, y);
  EXPECT_LE(std::abs(got.r - want.r), tolerance) << what << " red " << got.r;
  EXPECT_LE(std::abs(got.g - want.g), tolerance) << what << " green " << got.g;
  EXPECT_LE(std::abs(got.b - want.b), tolerance) << what << " blue " << got.b;
}

class VideoDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("video-decoder-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(VideoDecoderTest, TheSplashClipDecodesToItsFramesSizeAndColours) {
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(mp4::SplashClip())) << decoder.Error();
  EXPECT_EQ(decoder.Width(), 640);
  EXPECT_EQ(decoder.Height(), 360);
  const double length = engine::video::ReadMovieHeaderFile(mp4::SplashClip()).header->Seconds();
  EXPECT_NEAR(decoder.DurationSeconds(), length, 0.05);

  int frames = 0;
  double last = -1;
  bool checkedMiddle = false;
  while (auto frame = decoder.Next()) {
    ASSERT_EQ(frame->width, 640);
    ASSERT_EQ(frame->height, 360);
    ASSERT_EQ(frame->rgba.size(), 640u * 360u * 4u);
    EXPECT_GT(frame->seconds, last) << "presentation order";
    last = frame->seconds;
    // Samples just one frame, the first at or after 1.5 s. The flag is checked after the loop, so
    // a clip that never gets that far fails.
    if (!checkedMiddle && frame->seconds >= 1.5) {
      // The orange bar across y 250..273, the dark blue screen above it, the white name in the middle.
      ExpectColour(*frame, 320, 262, {0xF0, 0x80, 0x20}, 16, "bar");
      ExpectColour(*frame, 20, 20, {0x0B, 0x1E, 0x3C}, 12, "background");
      EXPECT_EQ(frame->rgba[3], 255) << "opaque";
      checkedMiddle = true;
    }
    ++frames;
  }
  EXPECT_TRUE(decoder.Error().empty()) << decoder.Error();
  EXPECT_TRUE(checkedMiddle);
  EXPECT_NEAR(frames, length * 30, 2) << "30 frames per second";
  // A frame's time is when it begins, so the last one lies one frame period before the end, near
  // 2.97 s.
  EXPECT_NEAR(last, length - 1.0 / 30, 0.05);
  EXPECT_FALSE(decoder.Next()) << "stays at the end";
}

TEST_F(VideoDecoderTest, AMissingOrCorruptFileIsRefusedWithAReason) {
  mp4::Write(dir_ / "corrupt.mp4", mp4::Bytes(4096, 0xee));
  // This file has a readable length but no track, so the header reader accepts it while the
  // decoder must not.
  mp4::Write(dir_ / "header_only.mp4", mp4::Movie(1000, 3000));
  // One decoder serves all three files, which also shows that a failed Open leaves it closed and
  // ready for another try.
  VideoDecoder decoder;
  for (const char* name : {"missing.mp4", "corrupt.mp4", "header_only.mp4"}) {
    EXPECT_FALSE(decoder.Open(dir_ / name)) << name;
    EXPECT_NE(decoder.Error().find(name), std::string::npos) << decoder.Error();
    EXPECT_FALSE(decoder.IsOpen()) << name;
    EXPECT_FALSE(decoder.Next()) << name;
  }
}

TEST_F(VideoDecoderTest, ACutOffClipEndsEarlyWithoutGarbage) {
  std::ifstream in(mp4::SplashClip(), std::ios::binary);
  mp4::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  bytes.resize(bytes.size() / 2);
  mp4::Write(dir_ / "half.mp4", bytes);
  VideoDecoder decoder;
  ASSERT_TRUE(decoder.Open(dir_ / "half.mp4")) << "its movie box comes first: " << decoder.Error();
  int frames = 0;
  while (auto frame = decoder.Next()) {
    ASSERT_EQ(frame->rgba.size(), 640u * 360u * 4u);
    ++frames;
    // A whole clip has about 90 frames, so 200 can only mean that the loop does not end.
    ASSERT_LT(frames, 200) << "ends";
  }
  EXPECT_LT(frames, 90) << "fewer frames than the whole clip";
}

}  // namespace
}  // namespace enginetest
