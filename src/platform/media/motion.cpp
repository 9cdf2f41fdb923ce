/*
 * Supplies the stateless geometry of travel: a facing for a direction, and one bounded step
 * towards a point.
 */
#include "platform/media/motion.h"

#include <algorithm>

namespace engine::media {
namespace {

constexpr float kTiny = 1e-6f;

}  // namespace

Heading LookRotation(const Vec3& direction, Facing facing) {
  if (facing == Facing::None) return {};
  Vec3 d = direction;
  if (facing == Facing::Yaw) d.y = 0;
  const float length = d.Length();
  if (!(length > kTiny)) return {};
  return {true, Quat::LookRotation(d * (1.0f / length))};
}

LegStep StepTowards(const Vec3& from, const Vec3& to, float distance) {
  distance = std::max(distance, 0.0f);
  const float gap = Vec3::Distance(from, to);
  // A tiny gap counts as reached even with no distance to spend, which also keeps the division
  // below away from zero.
  if (gap <= distance || gap <= kTiny) return {to, gap, true};
  return {from + (to - from) * (distance / gap), distance, false};
}

}  // namespace engine::media
