#pragma once

#include "platform/runtime.h"

namespace taxi {

// Data of a pickup point, next to its trigger volume. When the point has its own arrival scene (`Cutscene` and
// `DriveCamera` both set), the taxi entering the volume plays it for 5 seconds of game time.
class PointModel : public engine::ComponentOf<PointModel> {
 public:
  static constexpr const char* kTypeName = "PointModel";
  static void DescribeOperations(engine::Operations<PointModel>& ops) {
    ops.Add("CutSceneOff", &PointModel::CutSceneOff);
  }

  engine::ObjectRef Cutscene;     // the point's own arrival scene; none: no scene of its own
  engine::ObjectRef DriveCamera;  // its camera component is switched off while the scene plays
  engine::ObjectRef dropPoint;    // shown when the scene ends
  bool inHurry = false;           // the ordinary passenger of this point is in a hurry
  engine::ObjectRef carposition;  // where the taxi waits while the scene plays (position and rotation); optional
  float numSec = 1;               // seconds handed to an empty step of the level flow

  // Ends the arrival scene: camera and driving controls back, the taxi free to move, the point's container hidden
  // and `dropPoint` shown.
  void CutSceneOff();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(Cutscene);
    v.Visit(DriveCamera);
    v.Visit(dropPoint);
    v.Visit(carposition);
  }

 protected:
  void OnTriggerEntered(engine::Collider& other) override;
};

}  // namespace taxi
