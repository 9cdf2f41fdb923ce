#include "platform/media/motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::media {
namespace {

constexpr float kRadToDeg = 180.0f / std::numbers::pi_v<float>;
constexpr float kTiny = 1e-6f;

}  // namespace

Heading LookRotation(const Vec3& direction, Facing facing) {
  if (facing == Facing::None) return {};
  Vec3 d = direction;
  if (facing == Facing::Yaw) d.y = 0;
  const float length = d.Length();
  if (!(length > kTiny)) return {};
  d = d * (1.0f / length);
  // FromEuler turns about x (pitch, positive tips the nose down) and then about y (yaw, positive turns +z to +x).
  const float yaw = std::atan2(d.x, d.z) * kRadToDeg;
  const float pitch = -std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRadToDeg;
  return {true, Quat::FromEuler({pitch, yaw, 0})};
}

LegStep StepTowards(const Vec3& from, const Vec3& to, float distance) {
  distance = std::max(distance, 0.0f);
  const float gap = Vec3::Distance(from, to);
  if (gap <= distance || gap <= kTiny) return {to, gap, true};
  return {from + (to - from) * (distance / gap), distance, false};
}

}  // namespace engine::media
