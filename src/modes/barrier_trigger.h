#pragma once

#include "platform/media/audio_source.h"
#include "platform/routine.h"
#include "platform/runtime.h"

namespace taxi {

// A gate that opens for the player's taxi in any mode: while the taxi's trigger collider (tag "MyCar_Trig", on
// kTaxiTriggerLayer) stays in the volume the gate's animator gets "open", once per visit; when it leaves, "close"
// follows kCloseDelay seconds of real time later unless the taxi has come back in meanwhile.
class BarrierTrigger : public engine::ComponentOf<BarrierTrigger> {
 public:
  static constexpr const char* kTypeName = "BarrierTrigger";

  static constexpr int kTaxiTriggerLayer = 11;
  static constexpr double kCloseDelay = 4.0;  // real seconds

  engine::ObjectRef BarrierAnim;  // the gate; carries an Animator with triggers "open" and "close"
  bool trigger = true;            // the gate may be opened
  engine::Ref<engine::media::AudioSource> FastenedYourSeatBeltSource;  // not played here

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(BarrierAnim);
    v.Visit(FastenedYourSeatBeltSource);
  }

 protected:
  void OnTriggerStayed(engine::Collider& other) override;
  void OnTriggerExited(engine::Collider& other) override;

 private:
  engine::Routine BarrierCloseDelay();
  void Fire(const char* fired, const char* cleared);

  engine::RoutineHandle pendingClose_;
};

}  // namespace taxi
