#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"

namespace taxi {

// The garage's scene data: the taxis in the order the arrows step through them, and the camera rig.
struct GarageTaxi {
  int price = 0;                                                // coins
  int fov = 60;                                                 // degrees
  float acceleration = 0, control = 0, strength = 0, fuel = 0;  // 0 to 1
  engine::Vec3 position;                                        // metres, world
  float yaw = 0;                                                // degrees about +y
};
struct GarageDocument {
  std::vector<GarageTaxi> taxis;              // 1 to kTaxiCount (state/stored_keys.h)
  engine::Vec3 cameraOffset{0, 1.8f, -6.5f};  // from the rig (at the shown taxi) to its camera
  float rotationDegreesPerSecond = 12;
};

// {"taxis": [{"price": int >= 0, "fov": int 1..179, "acceleration", "control", "strength", "fuel": 0..1,
// "position": [x, y, z], "yaw": deg}, ...], "camera": {"offset": [x, y, z], "degreesPerSecond": number}}. "yaw",
// "fuel" and "camera" (and each of its members) may be left out; every other key is required and no other is known.
// A broken document gives nothing, with `error` saying where ("garage: taxis[2]: missing \"price\"").
std::optional<GarageDocument> ParseGarageDocument(std::string_view text, std::string* error);

}  // namespace taxi
