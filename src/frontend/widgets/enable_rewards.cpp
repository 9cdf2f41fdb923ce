/*
 * Schedules Stars from the first frame by the name it is registered under; that call activates
 * both objects, skipping a reference that resolves to nothing.
 */
#include "frontend/widgets/enable_rewards.h"

namespace taxi {

void EnableRewards::DescribeOperations(engine::Operations<EnableRewards>& ops) {
  ops.Add("Stars", &EnableRewards::Stars);
}

void EnableRewards::OnFirstFrame() { CallLater("Stars", kDelaySeconds); }

void EnableRewards::Stars() {
  if (engine::SceneObject* o = stars.Get()) o->SetActive(true);
  if (engine::SceneObject* o = Rewards.Get()) o->SetActive(true);
}

}  // namespace taxi
