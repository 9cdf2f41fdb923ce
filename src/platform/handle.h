#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class SceneObject;
class Component;

// Generation-checked reference to a scene object. An empty handle, one whose object was destroyed and one made in
// another runtime all read as empty; resolving goes through the current runtime.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(const SceneObject* object);  // NOLINT: handles are made from objects everywhere
  ObjectRef(std::nullptr_t) {}           // NOLINT

  SceneObject* Get() const;
  SceneObject* operator->() const { return Get(); }
  SceneObject& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const ObjectRef& o) const {
    return index == o.index && generation == o.generation && runtime == o.runtime;
  }

  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live object
  std::uint32_t runtime = 0;     // Runtime::Id of the runtime it was made in
};

// Generation-checked reference to a component.
class ComponentRefBase {
 public:
  ComponentRefBase() = default;
  ComponentRefBase(const Component* component);  // NOLINT

  Component* GetComponent() const;
  bool operator==(const ComponentRefBase& o) const {
    return index == o.index && generation == o.generation && runtime == o.runtime;
  }

  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  std::uint32_t runtime = 0;
};

template <class T>
class Ref : public ComponentRefBase {
 public:
  Ref() = default;
  Ref(const T* component) : ComponentRefBase(component) {}  // NOLINT
  Ref(std::nullptr_t) {}                                    // NOLINT

  T* Get() const { return static_cast<T*>(GetComponent()); }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return GetComponent() != nullptr; }
};

// Lets the template copier redirect a component's references that point into the copied hierarchy.
class RefVisitor {
 public:
  virtual ~RefVisitor() = default;
  virtual void Visit(ObjectRef& ref) = 0;
  virtual void Visit(ComponentRefBase& ref) = 0;

  template <class T>
  void Visit(std::vector<T>& refs) {
    for (auto& r : refs) Visit(r);
  }
};

}  // namespace engine
