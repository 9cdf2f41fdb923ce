#pragma once

#include "platform/runtime.h"
#include "platform/ui/label.h"

namespace taxi {

// Shows the stored coin balance in a label, every frame.
class CoinHandler : public engine::ComponentOf<CoinHandler>, public engine::FrameCalls {
 public:
  static constexpr const char* kTypeName = "CoinHandler";

  engine::Ref<engine::ui::Label> Coin;  // the label that shows the balance

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(Coin); }

 protected:
  void OnFrame() override;
};

}  // namespace taxi
