#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lifecycle_probe.h"
#include "platform/math.h"

namespace enginetest {

inline void ExpectNear(const engine::Vec3& actual, const engine::Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
  EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
  EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// The direction a rotation turns the forward axis (+z) to.
inline engine::Vec3 Forward(const engine::Quat& rotation) { return rotation * engine::Vec3{0, 0, 1}; }

// Angle in degrees of a rotation about one axis, read back through the rotated perpendicular axis.
inline float DegreesAboutZ(const engine::Quat& rotation) {
  const engine::Vec3 x = rotation * engine::Vec3{1, 0, 0};
  return std::atan2(x.y, x.x) * 180.0f / 3.14159265358979f;
}

// Media tests run frames of a quarter second (an exact binary fraction) unless they say otherwise.
class MediaTest : public EngineTest {
 protected:
  static constexpr double kFrame = 0.25;

  void Frames(int count, double seconds = kFrame) {
    for (int i = 0; i < count; ++i) rt.Frame(seconds);
  }
  // The trace records of one kind, each as its fields' JSON text.
  std::vector<std::string> Records(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& [k, fields] : trace.records)
      if (k == kind) out.push_back(fields.dump());
    return out;
  }
  // Whether a log line contains `text`.
  bool Logged(const std::string& text) const {
    for (const std::string& line : trace.LogLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace enginetest
