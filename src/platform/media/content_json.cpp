/*
 * Turns JSON values into checked floats, vectors and unit quaternions, throwing an error that
 * carries the caller's label as soon as a value does not fit.
 */
#include "platform/media/content_json.h"

#include <cmath>
#include <stdexcept>

namespace engine::media::content {

float Number(const nlohmann::json& j, const std::string& what) {
  if (!j.is_number()) throw std::runtime_error(what + " must be a number");
  const double v = j.get<double>();
  if (!std::isfinite(v)) throw std::runtime_error(what + " must be finite");
  return static_cast<float>(v);
}

Vec3 ReadVec3(const nlohmann::json& j, const std::string& what) {
  if (!j.is_array() || j.size() != 3) throw std::runtime_error(what + " must be [x, y, z]");
  return {Number(j[0], what), Number(j[1], what), Number(j[2], what)};
}

Quat ReadRotation(const nlohmann::json& j, const std::string& what) {
  if (j.is_array() && j.size() == 4) {
    const Quat q{Number(j[0], what), Number(j[1], what), Number(j[2], what), Number(j[3], what)};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Checked before dividing by the length. A usable quaternion is scaled to length 1, so [0, 0,
    // 0, 2] becomes [0, 0, 0, 1].
    if (!(len > 1e-6f)) throw std::runtime_error(what + " must not be a zero quaternion");
    return {q.x / len, q.y / len, q.z / len, q.w / len};
  }
  // ReadVec3 would reject this as well, but its message names only the three-number form.
  if (!j.is_array() || j.size() != 3)
    throw std::runtime_error(what + " must be Euler degrees [x, y, z] or [x, y, z, w]");
  return Quat::FromEuler(ReadVec3(j, what));
}

}  // namespace engine::media::content
