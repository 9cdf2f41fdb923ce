#pragma once

#include <cstdint>

namespace engine {

// Seeded generator behind every random draw of the game, so that a run is repeatable from its seed.
class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed);

  std::uint64_t NextU64();
  // Uniform in [0, 1).
  double Value();
  // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);

 private:
  std::uint64_t s_[4]{};
};

}  // namespace engine
