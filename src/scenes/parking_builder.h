#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/runtime.h"

namespace taxi {

struct HudParts;
class VehicleManagerController;

// The parking chapter's levels and scenery as read from content/levels/parking.json. Metres, world space, y up; yaw
// in degrees about +y, 0 facing +z.
//
//   {"levels": [{"objective": "...",                                   optional
//                "spawn": {"position": [x, y, z], "yaw": 0},
//                "bay": {"position": [..], "yaw": 0, "size": [w, h, l], "corner": 1.4, "facing": "in" | "out"},
//                "obstacles": [{"kind": "cone" | "crate" | "car", "position": [..], "yaw": 0}],
//                "approach": [[x, y, z], ..]}, ...],                    optional
//    "barriers": [{"position": [..], "yaw": 0, "size": [..]}],         optional: arms that rise for what passes
//    "gates": [{"position": [..], "yaw": 0, "size": [..]}],            optional: gates that open for the taxi
//    "birds": [{"position": [..], "path": [[..], ..], "speed": 8, "auto": true}]}   optional
//
// `corner` is the edge of the four corner volumes, centred on the corners of a taxi standing squarely in the bay: the
// taxi parks when its body reaches into all four, so it may stand at most corner / 2 off the bay's centre along
// either axis. A bay "facing": "out" counts only a taxi that stands facing out of it (against the bay's yaw, within
// kFacingOutDegrees): one reversed in. "approach" is the way a careful driver takes to the bay, point by point (a
// parallel bay's line alongside, the place past a reversing bay to back in from); the autopilot's drive to the bay
// passes each in turn. Every "yaw" may be left out (0). A bird's path has at least one point and its speed is above 0.
struct ParkingDoc {
  struct Pose {
    engine::Vec3 position;
    float yaw = 0;
  };
  struct Bay {
    Pose pose;
    engine::Vec3 size;
    float corner = 1;
    bool facingOut = false;
  };
  struct Obstacle {
    std::string kind;
    Pose pose;
  };
  struct Level {
    std::string objective;
    Pose spawn;
    Bay bay;
    std::vector<Obstacle> obstacles;
    std::vector<engine::Vec3> approach;
  };
  struct Volume {
    Pose pose;
    engine::Vec3 size;
  };
  struct Bird {
    engine::Vec3 position;
    std::vector<engine::Vec3> path;
    float speed = 8;
    bool autoStart = true;
  };
  std::vector<Level> levels;  // at least one
  std::vector<Volume> barriers;
  std::vector<Volume> gates;
  std::vector<Bird> birds;
};

// The document, or nothing with `error` naming the first problem and where it is ("levels[2].bay.corner: ...").
// Unknown keys, values of the wrong kind, non-finite numbers, sizes not above 0 and unknown obstacle kinds are
// refused.
std::optional<ParkingDoc> ParseParkingDoc(std::string_view json, std::string* error);

// Footprint of the taxi's body, metres (its box collider).
inline constexpr float kParkingTaxiWidth = 1.8f;
inline constexpr float kParkingTaxiLength = 4.4f;
// Physics layer of the taxi's trigger collider, which gates recognise, and the layer of the barrier volumes, which
// meet only that one (so that the taxi's wide sensing zones do not raise a barrier from afar).
inline constexpr int kTaxiTriggerLayer = 11;
inline constexpr int kBarrierVolumeLayer = 12;

// Builds the parking chapter from the document content `contentName` under `parent`: the "ParkingLevels" root
// (Level_ParkingController) with one inactive "Level_n" per level (LevelSpawner; child 0 "SpawnPosition", 1 "Bay"
// with the spot's LevelCompleteHandler and its "Corner_1".."Corner_4", 2 "Arrow", 3 "Obstacles"), the inactive
// "ParkingScenery" with the barriers, gates and birds, the fill indicator on the HUD, and the ChapterScript that
// brings up the stored mode's chapter. The taxi templates of `vehicles` get their trigger collider on
// kTaxiTriggerLayer. nullptr, with the reason logged ("Parking chapter not built: ...") and in `error`, when the
// document is missing or broken; nothing is built then.
engine::SceneObject* BuildParkingChapter(engine::Runtime& rt, const std::string& contentName, const HudParts& hud,
                                         VehicleManagerController& vehicles, engine::SceneObject* parent,
                                         std::string* error = nullptr);

}  // namespace taxi
