#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>

namespace engine {

class Component;

// The argument a button binding or a delayed call passes to a component operation.
using OpArg = std::variant<std::monostate, bool, int, float, std::string>;

// Text form used to match a binding's argument against a script's (`true`, `3`, `0.5`, `abc`; empty for none).
std::string OpArgText(const OpArg& arg);

// The named operations of one component type, so that delayed calls and button bindings can name them.
class ComponentType {
 public:
  using Invoker = std::function<void(Component&, const OpArg&)>;

  struct Operation {
    Invoker invoke;
    std::size_t argIndex = 0;  // index of the OpArg alternative the operation takes
  };

  explicit ComponentType(std::string name) : name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  const Operation* Find(const std::string& operation) const;
  void Add(std::string operation, Operation op) { operations_[std::move(operation)] = std::move(op); }

 private:
  std::string name_;
  std::map<std::string, Operation> operations_;
};

// Typed helper for a component type to list its operations.
template <class C>
class Operations {
 public:
  explicit Operations(ComponentType& type) : type_(type) {}

  Operations& Add(std::string name, void (C::*op)()) {
    type_.Add(std::move(name), {[op](Component& c, const OpArg&) { (static_cast<C&>(c).*op)(); }, 0});
    return *this;
  }
  Operations& Add(std::string name, void (C::*op)(bool)) { return AddTyped<bool>(std::move(name), op, 1); }
  Operations& Add(std::string name, void (C::*op)(int)) { return AddTyped<int>(std::move(name), op, 2); }
  Operations& Add(std::string name, void (C::*op)(float)) { return AddTyped<float>(std::move(name), op, 3); }
  Operations& Add(std::string name, void (C::*op)(const std::string&)) {
    return AddTyped<std::string>(std::move(name), op, 4);
  }
  Operations& Add(std::string name, void (C::*op)(std::string)) {
    return AddTyped<std::string>(std::move(name), op, 4);
  }

 private:
  template <class A, class Op>
  Operations& AddTyped(std::string name, Op op, std::size_t index) {
    type_.Add(std::move(name), {[op](Component& c, const OpArg& arg) {
                                  const A* value = std::get_if<A>(&arg);
                                  (static_cast<C&>(c).*op)(value ? *value : A{});
                                },
                                index});
    return *this;
  }

  ComponentType& type_;
};

}  // namespace engine
