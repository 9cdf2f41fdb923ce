#pragma once

#include "platform/runtime.h"

namespace taxi {

// Marks the objective objects of a level; carries no data.
class ObjectivesModel : public engine::ComponentOf<ObjectivesModel> {
 public:
  static constexpr const char* kTypeName = "ObjectivesModel";
};

}  // namespace taxi
