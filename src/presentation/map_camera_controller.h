#pragma once

#include "platform/runtime.h"

namespace taxi {

// Drives the minimap's top-down camera: a corner window that follows the taxi within the city's bounds, and while
// the player holds the map a fixed full-screen view of the whole city. Works late in the frame, after movement.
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

  // Fits both views to a chapter's map area (world metres): the corner view follows the taxi within it, the full
  // view shows all of it on a 16:9 screen. The chapter's world document is the one place the area is given.
  void ShowArea(float areaMinX, float areaMaxX, float areaMinZ, float areaMaxZ);

  // Pressed (true) or released (false) by the map's touch area.
  void MapTouchStart(bool flag) { touchOn = flag; }
  // Places the camera (world metres), sets its orthographic size and its viewport (fractions of the screen).
  void updateCameraParameters(float posX, float posY, float posZ, float orthSize, float rectX, float rectY,
                              float rectWidth, float rectHeight);
  void VehicleSet(engine::ObjectRef vehicleGO);

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(target); }

 protected:
  void OnFirstFrame() override;
  void OnLateFrame() override;
};

}  // namespace taxi
