#pragma once

#include "platform/component.h"
#include "platform/handle.h"

namespace quantora {

// The tracking-authorization explanation shown before the platform's own prompt.
class ATTDialog final : public engine::ComponentOf<ATTDialog> {
 public:
  static constexpr const char* kTypeName = "ATTDialog";
  static void DescribeOperations(engine::Operations<ATTDialog>& ops);

  engine::ObjectRef portrait;
  engine::ObjectRef landscape;

  void OKClicked();
  // The platform's answer: the user's tracking choice.
  void AuthorizationTrackingReceived(int status);

  void VisitRefs(engine::RefVisitor& visitor) override {
    visitor.Visit(portrait);
    visitor.Visit(landscape);
  }

 protected:
  void OnFirstFrame() override;
};

// The game's own tracking explanation layout.
class CustomATT final : public engine::ComponentOf<CustomATT> {
 public:
  static constexpr const char* kTypeName = "CustomATT";

  engine::ObjectRef portait;
  engine::ObjectRef landscape;

  void VisitRefs(engine::RefVisitor& visitor) override {
    visitor.Visit(portait);
    visitor.Visit(landscape);
  }

 protected:
  void OnFirstFrame() override;
};

}  // namespace quantora
