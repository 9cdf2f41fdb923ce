#pragma once

#include "platform/component.h"
#include "platform/handle.h"

namespace quantora {

// The dialog that blocks the game while offline (time scale 0.1) until the network is back or the user quits.
class NoInternetDialog final : public engine::ComponentOf<NoInternetDialog> {
 public:
  static constexpr const char* kTypeName = "NoInternetDialog";
  static void DescribeOperations(engine::Operations<NoInternetDialog>& ops);

  engine::ObjectRef landscape;
  engine::ObjectRef portrait;

  // The dialog's two buttons.
  void quite();
  void retry();

  void VisitRefs(engine::RefVisitor& visitor) override {
    visitor.Visit(landscape);
    visitor.Visit(portrait);
  }

 protected:
  void OnActivated() override;
};

}  // namespace quantora
