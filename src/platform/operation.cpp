/*
 * Turns an operation argument into text by visiting its variant, and finds a component type's
 * operations by exact name.
 */
#include "platform/operation.h"
#include "platform/compat/charconv.h"

#include <charconv>

namespace engine {

std::string OpArgText(const OpArg& arg) {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(float f) const {
      char buf[32];
      auto res = compat::ToChars(buf, buf + sizeof buf, f);
      return std::string(buf, res.ptr);
    }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, arg);
}

const ComponentType::Operation* ComponentType::Find(const std::string& operation) const {
  auto it = operations_.find(operation);
  // The pointer leads into the map's own node, so adding other names leaves it valid, while adding
  // the same name again overwrites what it points to.
  return it == operations_.end() ? nullptr : &it->second;
}

}  // namespace engine
