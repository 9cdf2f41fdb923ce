#pragma once

#include "platform/handle.h"
#include "platform/runtime.h"

namespace taxi {

// Reveals a dialog's stars and rewards two seconds of game time after the dialog first runs.
class EnableRewards : public engine::ComponentOf<EnableRewards> {
 public:
  static constexpr const char* kTypeName = "EnableRewards";
  static void DescribeOperations(engine::Operations<EnableRewards>& ops);

  static constexpr double kDelaySeconds = 2.0;

  engine::ObjectRef stars, Rewards;

  void Stars();

  void VisitRefs(engine::RefVisitor& v) override {
    v.Visit(stars);
    v.Visit(Rewards);
  }

 protected:
  void OnFirstFrame() override;
};

}  // namespace taxi
