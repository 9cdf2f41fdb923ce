/*
 * Places two button groups at their markers on activation, then slides the left group from
 * LeftPos2 to LeftPos1. The completion of the bottom group's zero-second slide is what starts
 * Anim.
 */
#include "frontend/widgets/buttton_anim_handler.h"

#include <optional>

#include "frontend/widgets/axis_slide.h"
#include "frontend/widgets/zelk_utlllity.h"

namespace taxi {

void ButttonAnimHandler::DescribeOperations(engine::Operations<ButttonAnimHandler>& ops) {
  ops.Add("Anim", &ButttonAnimHandler::Anim).Add("AdGame", &ButttonAnimHandler::AdGame);
}

void ButttonAnimHandler::OnActivated() {
  if (const std::optional<float> x = AxisOf(LeftPos2, Axis::X)) SlideAxis(RT(), LeftButtons, Axis::X, *x, 0);
  const std::optional<float> y = AxisOf(BottomPos1, Axis::Y);
  // Without the BottomPos1 marker there is no bottom slide to complete, so the left group stays at
  // LeftPos2 until Anim is called as an operation.
  if (!y) return;
  engine::Ref<ButttonAnimHandler> self(this);
  // Zero seconds: the group is in place at the next tween step, and the left group's slide starts from there.
  if (engine::Tween drop = SlideAxis(RT(), BottomButtons, Axis::Y, *y, 0)) {
    drop.OnComplete([self] {
      if (ButttonAnimHandler* handler = self.Get(); handler && !handler->IsDestroyed()) handler->Anim();
    });
  }
}

void ButttonAnimHandler::Anim() {
  if (const std::optional<float> x = AxisOf(LeftPos1, Axis::X)) SlideAxis(RT(), LeftButtons, Axis::X, *x, Speed);
}

void ButttonAnimHandler::AdGame() {
  ZelkUtlllity::Open(RT(), ZelkUtlllity::Promoted(RT(), 1).page, "ButttonAnimHandler");
}

}  // namespace taxi
