#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/math.h"

namespace engine {
class Runtime;
}

namespace engine::media {

// What a clip does at its end.
enum class WrapMode {
  Once,  // stops at its last pose
  Loop,  // starts again from its beginning
};

// Which value of an object a track drives.
enum class TrackProperty {
  Position,  // local position, interpolated linearly
  Rotation,  // local rotation, interpolated the short way (slerp)
  Scale,     // local scale, interpolated linearly
  Active,    // a child's active flag, held from each key to the next (visibility)
};

// One animated value of one object: keys at ascending times. Before the first key the track holds the first value,
// after the last key the last value.
struct AnimationTrack {
  std::string path;  // "" for the animated object itself, else a child path ("Arm", "Arm/Hand"); Active needs a child
  TrackProperty property = TrackProperty::Position;
  std::vector<double> times;    // seconds from the clip's start, ascending
  std::vector<Vec3> vectors;    // Position and Scale keys
  std::vector<Quat> rotations;  // Rotation keys
  std::vector<char> flags;      // Active keys (0 or 1)

  Vec3 SampleVector(double time) const;
  Quat SampleRotation(double time) const;
  bool SampleFlag(double time) const;
};

// A clip of transform and visibility tracks, read from content as JSON:
//   {"length": 2.0, "wrap": "loop",
//    "tracks": [{"path": "", "property": "position", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 2, "v": [0, 0, 3]}]},
//               {"path": "Arm", "property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, 0, 90]}]},
//               {"path": "Phone", "property": "active", "keys": [{"t": 0, "v": false}, {"t": 0.5, "v": true}]}]}
// Rotation values are Euler angles in degrees ([x, y, z], as Quat::FromEuler) or a quaternion [x, y, z, w]; keys more
// than 180 degrees apart turn the short way, so long turns need keys in between. "length" defaults to the last key's
// time and may not be shorter; "wrap" is "once" (default) or "loop".
struct AnimationClip {
  std::string name;
  double length = 0;  // seconds
  WrapMode wrap = WrapMode::Once;
  std::vector<AnimationTrack> tracks;

  // nullptr and `error` set for malformed text.
  static std::shared_ptr<const AnimationClip> Parse(std::string name, const std::string& json,
                                                    std::string* error = nullptr);
};

// The runtime's clip of content name `name` (a JSON text resource), parsed on first use and kept for the runtime's
// life. nullptr (and a log line) when it is missing or malformed.
std::shared_ptr<const AnimationClip> LoadAnimationClip(Runtime& rt, const std::string& name);
// Puts a clip made in code into the runtime's cache under its name.
void AddAnimationClip(Runtime& rt, std::shared_ptr<const AnimationClip> clip);

}  // namespace engine::media
