/*
 * Produces repeatable random numbers with xoshiro256**, whose four state words Seed fills from
 * SplitMix64; each draw goes through NextU64 and advances that state by one step.
 */
#include "platform/random.h"

namespace engine {
namespace {

std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

void Random::Seed(std::uint64_t seed) {
  for (auto& s : s_) s = SplitMix(seed);
}

std::uint64_t Random::NextU64() {
  const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = Rotl(s_[3], 45);
  return result;
}

double Random::Value() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened to 64 bits first, since the span from INT_MIN to INT_MAX overflows an int.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(NextU64() % span));
}

float Random::Range(float minInclusive, float maxInclusive) {
  // The top 24 bits over 2^24 - 1 let t reach exactly 1, so maxInclusive can come up.
  double t = static_cast<double>(NextU64() >> 40) / static_cast<double>((1ull << 24) - 1);
  return static_cast<float>(minInclusive + (maxInclusive - minInclusive) * t);
}

}  // namespace engine
