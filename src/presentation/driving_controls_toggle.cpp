/*
 * Keeps a list of control objects in step with one stored flag, which is read afresh on activation
 * and on each toggle, so no copy of it can go stale.
 */
#include "presentation/driving_controls_toggle.h"

#include "platform/runtime.h"
#include "platform/stored_settings.h"
#include "state/stored_keys.h"

namespace taxi {

void DrivingControlsToggle::DescribeOperations(engine::Operations<DrivingControlsToggle>& ops) {
  ops.Add("Toggle", &DrivingControlsToggle::Toggle);
}

bool DrivingControlsToggle::Hidden() const { return RT().Settings().GetInt(stored_keys::kHideDrivingControls, 0) == 1; }

void DrivingControlsToggle::OnActivated() { Apply(Hidden()); }

void DrivingControlsToggle::Toggle() {
  const bool hidden = !Hidden();
  RT().Settings().SetInt(stored_keys::kHideDrivingControls, hidden ? 1 : 0);
  Apply(hidden);
}

void DrivingControlsToggle::Apply(bool hidden) {
  // An object already in the wanted state is left alone, and an empty handle is skipped.
  for (const engine::ObjectRef& control : controls)
    if (engine::SceneObject* o = control.Get(); o && o->ActiveSelf() == hidden) o->SetActive(!hidden);
}

}  // namespace taxi
