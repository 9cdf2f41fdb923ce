#pragma once

#include <functional>
#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace engine::ui {
class Image;
class Label;
}  // namespace engine::ui

namespace taxi {

// The readouts a driver glances at: the speedometer (the taxi's speed in km/h, its gauge filled up to
// `maxSpeedKmh`), the distance to where the fare goes now and the objective line. Every frame it reads the spawned
// taxi (through GPUIController's vehicle manager) and the two questions the scene wires in; a readout whose part
// is missing, or whose answer is empty, is hidden. It writes only its own labels, gauge and minimap marker.
class HudReadouts : public engine::ComponentOf<HudReadouts>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "HudReadouts";
  static void DescribeOperations(engine::Operations<HudReadouts>& ops) {}

  // Where the taxi is to go now (the pickup, the drop-off, the bay, the task's destination); nullptr for nowhere.
  std::function<const engine::SceneObject*()> destination;
  // What the player is to do now, one line; empty hides the line.
  std::function<std::string()> objective;

  engine::Ref<engine::ui::Label> speedText;     // "42"
  engine::Ref<engine::ui::Image> speedGauge;    // radial fill
  engine::Ref<engine::ui::Label> distanceText;  // "250 m", "1.2 km"
  engine::ObjectRef distanceChip;               // shown while there is a destination
  engine::Ref<engine::ui::Label> objectiveText;
  engine::ObjectRef objectiveChip;      // shown while there is an objective
  engine::ObjectRef destinationMarker;  // a minimap item kept on the destination while there is one
  float maxSpeedKmh = 160;

  // "250 m" below a kilometre (rounded to 10 m), else "1.2 km".
  static std::string DistanceText(float metres);

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(speedText);
    v.Visit(speedGauge);
    v.Visit(distanceText);
    v.Visit(distanceChip);
    v.Visit(objectiveText);
    v.Visit(objectiveChip);
    v.Visit(destinationMarker);
  }

 protected:
  void OnFrame() override;
};

}  // namespace taxi
