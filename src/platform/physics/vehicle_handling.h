#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Resources;

// How one vehicle drives: a JSON record in content/vehicles/, loaded by name (see VehicleBody). Every field is
// optional; the defaults below (a mid-size taxi) apply to the fields a record leaves out, and to every field of a
// missing or unreadable record. Axes are the body's: x right, y up, z forward.
//
//   {
//     "massKg": 1300,
//     "topSpeedKmh": 140, "reverseTopSpeedKmh": 30,
//     "engineForceN": 7000, "brakeForceN": 12000, "rollingResistanceN": 150, "dragCoefficient": 0.4,
//     "drive": "rear",
//     "steering": {"maxDeg": 35, "atTopSpeedDeg": 8, "rateDegPerSec": 150},
//     "tyres": {"grip": 2.0, "rollInfluence": 0.1},
//     "suspension": {"restLength": 0.3, "stiffness": 30, "dampingCompression": 2.3, "dampingRelaxation": 4.4,
//                    "travelCm": 25, "maxForceN": 40000},
//     "wheels": {"radius": 0.35, "halfTrack": 0.8, "frontZ": 1.3, "rearZ": -1.3, "connectionHeight": 0.35}
//   }
struct VehicleHandling {
  enum class Drive { Front, Rear, All };

  float massKg = 1300;                // replaces the PhysicsBody's mass
  float topSpeedKmh = 140;            // the engine gives nothing beyond it (it fades over the last tenth)
  float reverseTopSpeedKmh = 30;      // likewise backwards
  float engineForceN = 7000;          // at full throttle, shared by the driven wheels
  float brakeForceN = 12000;          // at full brake, shared by the four wheels
  float rollingResistanceN = 150;     // slows the vehicle when neither throttle nor brake is applied
  float dragCoefficient = 0.4f;       // air drag: newtons per (m/s)²
  Drive drive = Drive::Rear;          // "front", "rear" or "all"
  float maxSteerDeg = 35;             // front wheel angle at full steering, standing still
  float steerAtTopSpeedDeg = 8;       // the same at top speed; in between it falls linearly with speed
  float steerRateDegPerSec = 150;     // how fast the wheels turn towards the asked angle
  float grip = 2.0f;                  // tyre friction: the share of the wheel's load it can push sideways or along
  float rollInfluence = 0.1f;         // 0..1: how much cornering forces roll the body (0 none, 1 fully)
  float suspensionRestLength = 0.3f;  // metres
  float suspensionStiffness = 30;     // spring force per metre of compression, per kilogram of the vehicle
  float dampingCompression = 2.3f;    // damper while compressing, per kilogram
  float dampingRelaxation = 4.4f;     // damper while extending, per kilogram
  float suspensionTravelCm = 25;      // farthest the wheel moves from its rest position
  float maxSuspensionForceN = 40000;  // per wheel
  float wheelRadius = 0.35f;          // metres
  float halfTrack = 0.8f;             // wheel distance from the centre line, metres
  float frontAxleZ = 1.3f;            // front axle's position along z, metres
  float rearAxleZ = -1.3f;            // rear axle's position along z, metres
  float connectionHeight = 0.35f;     // height of the suspension mounts above the body's origin, metres

  // The record in `text`. Fields that are missing keep their defaults; a field of the wrong type or out of range, or
  // an unknown field, keeps the default and adds a line to `problems`; text that is not a JSON object gives the
  // defaults and one line.
  static VehicleHandling FromJson(std::string_view text, std::vector<std::string>* problems);
  // content/vehicles/NAME (NAME.json or NAME.txt also found, as Resources does); a missing record gives the defaults
  // and one line in `problems`.
  static VehicleHandling Load(const Resources& content, const std::string& name, std::vector<std::string>* problems);
};

}  // namespace engine
