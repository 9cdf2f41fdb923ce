#pragma once

#include <vector>

#include "platform/routine.h"
#include "platform/runtime.h"

namespace taxi {

// Switches listed objects on and off after per-object delays, in real time, each time it is activated; the delays
// start again from zero on every activation. Deactivation ends the delays still waiting (their objects keep their
// state) and, when asked, switches one object on.
class EnableObjectAfterDelay : public engine::ComponentOf<EnableObjectAfterDelay> {
 public:
  static constexpr const char* kTypeName = "EnableObjectAfterDelay";

  std::vector<engine::ObjectRef> EnableObjects;
  std::vector<float> EnableTime;  // seconds; the delay of the entry of EnableObjects at the same position
  std::vector<engine::ObjectRef> DisableObjects;
  std::vector<float> DisableTime;  // seconds; the delay of the entry of DisableObjects at the same position
  bool isEnableObjectOnHide = false;
  engine::ObjectRef EnableObjectOnHide;

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnActivated() override;
  void OnDeactivated() override;

 private:
  // An entry without a delay is skipped (and logged): switching it at once would be a guess.
  void StartAll(const std::vector<engine::ObjectRef>& objects, const std::vector<float>& times, bool active,
                const char* list);
  engine::Routine ManimulatesObject(engine::ObjectRef obj, float time, bool active);
};

}  // namespace taxi
