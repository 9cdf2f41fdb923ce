#pragma once

#include "platform/component.h"
#include "platform/handle.h"

namespace engine {
class Runtime;
class SceneObject;
}  // namespace engine

namespace quantora {

// The dialog that blocks the game while offline (time scale 0.1) until the network is back or the user quits. Each
// layout holds the message and the Retry and Quit buttons; the time scale comes back to 1 when the dialog goes.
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

  // The time scale while the dialog is up.
  static constexpr double kBlockedTimeScale = 0.1;

 protected:
  void OnActivated() override;
  void OnDeactivated() override;
};

// Makes `dialog` the no-internet dialog: a screen layer with its component and its two layouts, each with the
// message and the Retry and Quit buttons.
NoInternetDialog& BuildNoInternetDialog(engine::Runtime& rt, engine::SceneObject& dialog);

}  // namespace quantora
