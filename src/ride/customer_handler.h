#pragma once

#include <vector>

#include "platform/runtime.h"

namespace taxi {

// The passenger figures seated inside a taxi; one is shown from pickup to drop-off.
class CustomerHandler : public engine::ComponentOf<CustomerHandler> {
 public:
  static constexpr const char* kTypeName = "CustomerHandler";
  static void DescribeOperations(engine::Operations<CustomerHandler>& ops) {
    ops.Add("CustomerOn", &CustomerHandler::CustomerOn)
        .Add("CustomerOff", &CustomerHandler::CustomerOff)
        .Add("Entering_Car", &CustomerHandler::Entering_Car);
  }

  std::vector<engine::ObjectRef> Customers;  // figures seated in the taxi, all hidden at start
  int i = 0;                                 // index of the figure shown at the last pickup

  // Shows a figure drawn at random from this taxi's own list; nothing when the list is empty.
  void CustomerOn();
  // Shows the driving controls again and hides the figure shown at the last pickup.
  void CustomerOff();
  // Plays "entering_car" on the shown figure.
  void Entering_Car();

  void VisitRefs(engine::RefVisitor& v) override { v.Visit(Customers); }

 private:
  engine::SceneObject* Shown() const;
};

}  // namespace taxi
