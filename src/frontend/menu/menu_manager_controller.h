#pragma once

#include "platform/component.h"

namespace taxi {

// Marks the menu scene's manager object; it has no behaviour of its own.
class MenuManagerController : public engine::ComponentOf<MenuManagerController> {
 public:
  static constexpr const char* kTypeName = "MenuManagerController";
};

}  // namespace taxi
