#pragma once

#include "platform/runtime.h"

namespace engine {
class Collider;
}

namespace taxi {

// On the parking spot's trigger volume. While the taxi (tag "MyCar") stays in the spot with all four corner flags
// set, the fill indicator rises by kFillPerStep each physics step; the step after it is full the level is complete:
// the complete dialog shows, the taxi freezes and this handler's object switches off. Leaving the spot empties it.
// A spot that must be reversed into (`mustFaceOut`) counts only while the taxi faces out of it: its heading against
// the spot's forward, within kFacingOutDegrees.
class LevelCompleteHandler : public engine::ComponentOf<LevelCompleteHandler> {
 public:
  static constexpr const char* kTypeName = "LevelCompleteHandler";

  // 41 qualifying steps reach 1: in 32-bit floats forty additions stay just below it.
  static constexpr float kFillPerStep = 0.025f;
  static constexpr float kFacingOutDegrees = 45.0f;

  bool _isParked = false;
  bool mustFaceOut = false;
  bool check1 = false, check2 = false, check3 = false, check4 = false;  // corner n is occupied
  engine::ObjectRef arrow;                                              // the guidance arrow
  engine::ObjectRef greenPark;                                          // the spot's green highlight

  // Sets corner flag `corner` (1 to 4); other numbers do nothing.
  void SetCheck(int corner, bool occupied);
  bool AllCornersSet() const { return check1 && check2 && check3 && check4; }
  // Whether a taxi with forward direction `taxiForward` stands the way this spot wants.
  bool FacesTheWayWanted(const engine::Vec3& taxiForward) const;

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(arrow);
    v.Visit(greenPark);
  }

 protected:
  void OnFirstFrame() override;
  void OnTriggerStayed(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;

 private:
  void Complete();

  int fillSteps_ = 0;  // qualifying steps since the fill was last emptied
  bool warnedNoFiller_ = false;
};

}  // namespace taxi
