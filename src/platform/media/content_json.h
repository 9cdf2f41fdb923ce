#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "platform/math.h"

// Internal to the media sources: readers of the values their JSON content shares. Each throws std::runtime_error
// naming `what` when the value is malformed.
namespace engine::media::content {

float Number(const nlohmann::json& j, const std::string& what);
Vec3 ReadVec3(const nlohmann::json& j, const std::string& what);
// Euler angles in degrees [x, y, z] (Quat::FromEuler) or a quaternion [x, y, z, w], normalised.
Quat ReadRotation(const nlohmann::json& j, const std::string& what);

}  // namespace engine::media::content
