#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/ui/label.h"

namespace taxi {

// Drives the minimap's top-down camera: a corner window that follows the taxi within the city's bounds, turned so
// that the taxi's heading points up, and while the player holds the map a fixed full-screen view of the whole city
// with north up. Names the district the taxi is in on the map's label. Works late in the frame, after movement.
class MapCameraController : public engine::ComponentOf<MapCameraController>, public engine::LateFrameCalls {
 public:
  static constexpr const char* kTypeName = "MapCameraController";
  static void DescribeOperations(engine::Operations<MapCameraController>& ops);

  engine::ObjectRef target;  // the taxi, set by VehicleHasSet
  bool hasTargetSet = false;
  bool touchOn = false;  // the player is holding the map
  bool isZoom = false;   // the full-map view is on
  float camSize = 150;   // orthographic size of the corner view, metres
  float minX = -937, maxX = 27, minZ = -152, maxZ = 753;
  // The full-screen view while the map is held: its centre (x, z, world metres) and orthographic size.
  float fullViewX = -409, fullViewZ = -40.4f, fullViewSize = 930;
  bool turnsWithTaxi = true;  // false: the corner view keeps north (+z) up

  // A named part of the chapter (world metres). Districts may nest: the first listed that holds a point names it.
  struct District {
    std::string name;
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
  };
  std::vector<District> districts;
  engine::Ref<engine::ui::Label> districtLabel;  // shows DistrictName(); may be empty

  // The name of the first district holding (x, z), as a player reads it ("industrial" -> "Industrial"); "" when
  // none does.
  std::string DistrictName(float x, float z) const;
  // The taxi the corner view follows now: the announced one, or in free mode the vehicle manager's; null for none.
  engine::SceneObject* FollowedTaxi() const;

  // Fits both views to a chapter's map area (world metres): the corner view follows the taxi within it, the full
  // view shows all of it on a 16:9 screen. The chapter's world document is the one place the area is given.
  void ShowArea(float areaMinX, float areaMaxX, float areaMinZ, float areaMaxZ);

  // Pressed (true) or released (false) by the map's touch area.
  void MapTouchStart(bool flag) { touchOn = flag; }
  // Places the camera (world metres), sets its orthographic size and its viewport (fractions of the screen).
  void updateCameraParameters(float posX, float posY, float posZ, float orthSize, float rectX, float rectY,
                              float rectWidth, float rectHeight);
  void VehicleSet(engine::ObjectRef vehicleGO);

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(target);
    v.Visit(districtLabel);
  }

 protected:
  void OnFirstFrame() override;
  void OnLateFrame() override;

 private:
  float lastYaw_ = 0;
};

}  // namespace taxi
