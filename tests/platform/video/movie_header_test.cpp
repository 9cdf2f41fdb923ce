/*
 * Feeds byte buffers laid out as MP4 boxes to the movie header reader and checks the version,
 * timescale and duration it finds, or the reason it gives for refusing. Good layouts and faults
 * are two tables, each run by one parameterised test, so a new case is one more table row. The box
 * writers can state a wrong size on purpose, which is how most of the container faults are made.
 * The last tests go through the reader that takes a path.
 */
#include "platform/video/movie_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/video/mp4_boxes.h"

namespace enginetest {
namespace {

using engine::video::ReadMovieHeader;
using engine::video::ReadMovieHeaderFile;
using namespace mp4;

struct GoodCase {
  const char* name;
  Bytes file;
  int version;
  std::uint32_t timescale;
  std::uint64_t duration;
  double seconds;
};

class MovieHeaderReads : public ::testing::TestWithParam<GoodCase> {};

TEST_P(MovieHeaderReads, TimescaleAndDurationWhereverTheBoxesLie) {
  const GoodCase& c = GetParam();
  auto result = ReadMovieHeader(c.file);
  // The header is dereferenced below, so a failed read has to stop the test here.
  ASSERT_TRUE(result) << result.error;
  EXPECT_EQ(result.header->version, c.version);
  EXPECT_EQ(result.header->timescale, c.timescale);
  EXPECT_EQ(result.header->duration, c.duration);
  EXPECT_DOUBLE_EQ(result.header->Seconds(), c.seconds);
}

// Seconds are duration over timescale: 225000 / 90000 is 2.5, and 2^32 / 2^30 is 4.0 with a
// duration that no longer fits 32 bits. A box size of 0, as in the last-box case, means that the
// box runs to the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Layouts, MovieHeaderReads,
    ::testing::Values(
        GoodCase{"Version0", Movie(1000, 3000), 0, 1000, 3000, 3.0},
        GoodCase{"Version1", Movie(90000, 225000, 1), 1, 90000, 225000, 2.5},
        GoodCase{"Version1BeyondThirtyTwoBits", Movie(1u << 30, 0x100000000ull, 1), 1, 1u << 30, 0x100000000ull, 4.0},
        GoodCase{"MoovAfterTheMediaData", Join({Ftyp(), Box("mdat", Bytes(500, 1)), Box("moov", Mvhd(0, 600, 1800))}),
                 0, 600, 1800, 3.0},
        GoodCase{"MvhdAfterAnotherChild",
                 Join({Ftyp(), Box("moov", Join({Box("udta", Bytes(12, 0)), Mvhd(0, 1000, 1500)}))}), 0, 1000, 1500,
                 1.5},
        GoodCase{"SixtyFourBitBoxSizes", Join({Ftyp(), Box64("mdat", Bytes(40, 2)), Box64("moov", Mvhd(1, 10, 25))}), 1,
                 10, 25, 2.5},
        GoodCase{"LastBoxRunningToTheEnd", Join({Ftyp(), Box("moov", Mvhd(0, 1000, 3000), 0)}), 0, 1000, 3000, 3.0},
        GoodCase{"ZeroLength", Movie(1000, 0), 0, 1000, 0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  Bytes file;
  const char* error;  // a part of the message
};

class MovieHeaderRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(MovieHeaderRefuses, ABrokenFileWithAClearReason) {
  const BadCase& c = GetParam();
  auto result = ReadMovieHeader(c.file);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
}

Bytes Truncated(Bytes b, std::size_t size) {
  // Works on a copy, so the caller's bytes stay whole. A size above the current one would pad with
  // zeros instead of cutting.
  b.resize(size);
  return b;
}
// The first `size` bytes of a version 1 movie header's body.
Bytes Version1Prefix(std::size_t size) {
  Bytes b(size, 0);
  // Writes the version into the first byte, so size must be at least 1.
  b[0] = 1;
  return b;
}

// The sizes are picked to hit one check each. A version 1 body needs 4 + 8 + 8 + 4 + 8 = 32 bytes
// up to the end of its duration, so 28 cuts through that field. The 64-bit size case keeps the 16
// bytes of ftyp and 12 more, which is a box header and half of the size. The mvhd of 200 bytes
// would fit in the file but not in its 24-byte moov.
INSTANTIATE_TEST_SUITE_P(
    Faults, MovieHeaderRefuses,
    ::testing::Values(
        BadCase{"Empty", {}, "no 'moov' box"},
        BadCase{"NotAMovie", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'},
                "outside its container"},
        BadCase{"NoMoov", Join({Ftyp(), Box("mdat", Bytes(20, 0))}), "no 'moov' box"},
        BadCase{"TruncatedBoxHeader", Join({Ftyp(), Bytes{0, 0, 0}}), "truncated box header"},
        BadCase{"BoxLongerThanTheFile", Join({Ftyp(), Box("moov", Mvhd(0, 1000, 3000), 5000)}), "outside"},
        BadCase{"BoxShorterThanItsHeader", Join({Box("ftyp", {}, 4), Box("moov", Mvhd(0, 1000, 3000))}), "outside"},
        BadCase{"TruncatedSixtyFourBitSize", Truncated(Join({Ftyp(), Box64("moov", Mvhd(1, 1, 1))}), 16 + 12),
                "truncated 64-bit size"},
        BadCase{"MvhdReachingOutOfMoov",
                Join({Ftyp(), Box("moov", Join({Box("mvhd", Bytes(8, 0), 200)})), Box("mdat", Bytes(300, 0))}),
                "outside its container"},
        BadCase{"MoovWithoutMvhd", Join({Ftyp(), Box("moov", Box("trak", Bytes(16, 0)))}), "no 'mvhd'"},
        BadCase{"MvhdCutShort", Join({Ftyp(), Box("moov", Box("mvhd", Bytes{0, 0, 0, 0, 0, 0, 0, 0}))}),
                "too short (version 0)"},
        BadCase{"Version1CutShort", Join({Ftyp(), Box("moov", Box("mvhd", Version1Prefix(28)))}),
                "too short (version 1)"},
        BadCase{"UnknownVersion", Join({Ftyp(), Box("moov", Mvhd(2, 1000, 3000))}), "version 2"},
        BadCase{"ZeroTimescale", Movie(0, 3000), "timescale is 0"},
        BadCase{"UnknownDuration32", Movie(1000, 0xffffffffu), "unknown"},
        BadCase{"UnknownDuration64", Movie(1000, ~0ull, 1), "unknown"},
        BadCase{"ImplausiblyLong", Movie(1, 10'000'000, 1), "implausible"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MovieHeaderFile, TheSplashClipLastsThreeSeconds) {
  auto result = ReadMovieHeaderFile(SplashClip());
  ASSERT_TRUE(result) << result.error;
  EXPECT_NEAR(result.header->Seconds(), 3.0, 0.05);
}

TEST(MovieHeaderFile, AMissingFileOrAFolderIsNoMovie) {
  const auto dir = std::filesystem::temp_directory_path() / ("movie-header-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(ReadMovieHeaderFile(dir / "missing.mp4").error, "no such file");
  EXPECT_EQ(ReadMovieHeaderFile(dir).error, "no such file");
  // 30 bytes hold the 16 of ftyp, the moov header and 6 bytes of its content, so moov claims more
  // than is there.
  Write(dir / "short.mp4", Truncated(Movie(1000, 3000), 30));
  EXPECT_FALSE(ReadMovieHeaderFile(dir / "short.mp4"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace enginetest
