// The C library's float text, used where the standard library lacks it (the web), against the standard library's.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/compat/charconv.h"

namespace {

using engine::compat::CLibraryFromChars;
using engine::compat::CLibraryToChars;

// Without a precision, std::to_chars gives the shortest text that reads back as the same float. It
// writes no terminator, so the string has to end at r.ptr.
std::string Standard(float value) {
  char text[64];
  const auto r = std::to_chars(text, text + sizeof text, value);
  return std::string(text, r.ptr);
}

std::string Ours(float value) {
  char text[64];
  const auto r = CLibraryToChars(text, text + sizeof text, value);
  // A failed conversion is reported without stopping the test, so the caller's comparison still
  // shows the text that came out.
  EXPECT_EQ(r.ec, std::errc{});
  return std::string(text, r.ptr);
}

TEST(CLibraryFloatText, MatchesTheStandardLibraryOnTheValuesTheGameWrites) {
  const float values[] = {0.0f,
                          -0.0f,
                          0.1f,
                          0.07f,
                          1.0f,
                          100.0f,
                          200.0f,
                          1e7f,
                          1.5e7f,
                          123456789.0f,
                          1e10f,
                          3e38f,
                          1e-5f,
                          1e-4f,
                          0.001f,
                          1.17549435e-38f,
                          1e-45f,
                          0.3333333f,
                          -2.5f,
                          16777216.0f,
                          33554432.0f,
                          1073741824.0f,
                          0.016666668f,
                          3.2833335f,
                          1234.5f,
                          65504.0f,
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min()};
  for (float v : values) EXPECT_EQ(Ours(v), Standard(v)) << "bits " << std::hash<float>{}(v);
}

TEST(CLibraryFloatText, MatchesTheStandardLibraryOverEveryMagnitude) {
  // The fixed seed repeats the same draws, so a failing pattern comes back on the next run.
  // Drawing bits rather than values spreads the floats evenly over the exponents, subnormals
  // included.
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> bits;
  int checked = 0;
  while (checked < 20000) {
    const std::uint32_t b = bits(random);
    float v;
    std::memcpy(&v, &b, sizeof v);
    // Infinities and NaNs are skipped before counting, so the loop ends after 20000 finite floats
    // have been compared.
    if (!std::isfinite(v)) continue;
    ++checked;
    ASSERT_EQ(Ours(v), Standard(v)) << "bits 0x" << std::hex << b;
  }
}

TEST(CLibraryFloatText, NamesInfinitiesAndNotANumber) {
  EXPECT_EQ(Ours(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(Ours(-std::numeric_limits<float>::infinity()), "-inf");
  // The spelling of NaN may differ between C libraries, so the expectation is the standard
  // library's own text rather than a literal.
  EXPECT_EQ(Ours(std::numeric_limits<float>::quiet_NaN()), Standard(std::numeric_limits<float>::quiet_NaN()));
}

TEST(CLibraryFloatText, RefusesABufferTooSmall) {
  // 0.125 needs five characters and there is room for three.
  char text[3];
  EXPECT_EQ(CLibraryToChars(text, text + sizeof text, 0.125f).ec, std::errc::value_too_large);
}

TEST(CLibraryNumberReading, AcceptsAndRefusesWhatTheStandardLibraryDoes) {
  const char* texts[] = {"0",    "-1.5", "1e10", "2.5e-3", "12abc", "",   "+1", " 1", "\t1",   "0x10",
                         "-0x1", "inf",  "-inf", ".5",     "5.",    "1e", "-",  "e5", "1e400", "nan"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const char* end = text + std::strlen(text);
    // No text in the list reads as -7, so a reader that reports success without storing a value
    // fails the comparison below.
    double ours = -7, standard = -7;
    const auto a = CLibraryFromChars(text, end, ours);
    const auto b = std::from_chars(text, end, standard);
    EXPECT_EQ(a.ec, b.ec);
    // Where reading stops matters too: "12abc" ends after two characters, "0x10" after its first
    // 0, and "+1" is refused at offset 0.
    EXPECT_EQ(a.ptr - text, b.ptr - text);
    // NaN compares unequal to itself, and after an error there is no parsed value to compare.
    if (b.ec == std::errc{} && !std::isnan(standard)) {
      EXPECT_EQ(ours, standard);
    }
  }
}

}  // namespace
