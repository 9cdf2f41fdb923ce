/*
 * Checks that TraceFloat gives JSON text that is as short as possible, reads back to the same
 * float and becomes null for NaN and infinity.
 */
#include "platform/trace.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>

namespace engine {
namespace {

TEST(TraceFloat, WritesTheShortestTextThatReadsBackAsTheSameFloat) {
  using L = std::numeric_limits<float>;
  struct Case {
    float value;
    const char* text;
  };
  // 16777217 is 2^24 + 1, which a float cannot hold, so that literal is already 16777216 before
  // the call.
  const Case cases[] = {
      {0.1f, "0.1"},
      {0.5f, "0.5"},
      {-2.75f, "-2.75"},
      {1.0f / 3.0f, "0.33333334"},
      {16777217.0f, "16777216.0"},
      {0.0f, "0.0"},
      {-0.0f, "-0.0"},
      {L::max(), "3.4028235e+38"},
      {L::denorm_min(), "1e-45"},
      {L::min(), "1.1754944e-38"},
      {L::quiet_NaN(), "null"},
      {L::infinity(), "null"},
  };
  for (const Case& c : cases) {
    const std::string text = TraceFloat(c.value).dump();
    EXPECT_EQ(text, c.text);
    if (text == "null") continue;
    float back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Compares bits because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(c.value)) << text;
  }
}

}  // namespace
}  // namespace engine
