#pragma once

#include <map>
#include <typeindex>

#include "platform/runtime.h"

namespace taxi {

// The shared references of the loaded gameplay scene, one registry per runtime: each component that other areas
// reach (the HUD, the vehicle manager, ...) registers itself on creation. Ride, presentation, cut-scene and mode
// code all read it and it depends on none of them, so the HUD can hold the vehicle manager while the vehicle manager
// calls the HUD without a link cycle between their areas.
class SceneRefs {
 public:
  static SceneRefs& Of(engine::Runtime& rt) { return rt.Statics<SceneRefs>(); }
  // Through the current runtime; nullptr when there is none.
  static SceneRefs* Current() {
    engine::Runtime* rt = engine::Runtime::CurrentOrNull();
    return rt ? &Of(*rt) : nullptr;
  }

  template <class T>
  void Register(T& component) {
    refs_[std::type_index(typeid(T))] = engine::ComponentRefBase(&component);
  }
  // Only the registered component unregisters itself: a newer one of the same type stays.
  template <class T>
  void Unregister(const T& component) {
    auto it = refs_.find(std::type_index(typeid(T)));
    if (it != refs_.end() && it->second == engine::ComponentRefBase(&component)) refs_.erase(it);
  }
  // The registered T while it lives and is not being destroyed; T need only be complete where this is called.
  template <class T>
  T* Get() const {
    auto it = refs_.find(std::type_index(typeid(T)));
    if (it == refs_.end()) return nullptr;
    engine::Component* c = it->second.GetComponent();
    return c && !c->IsDestroyed() ? static_cast<T*>(c) : nullptr;
  }

 private:
  std::map<std::type_index, engine::ComponentRefBase> refs_;
};

}  // namespace taxi
