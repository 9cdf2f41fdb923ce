#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/block_pool.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/math.h"

namespace engine {

class Runtime;

// Local placement relative to the parent; world values are derived through the parent chain.
struct Transform {
  Vec3 localPosition;
  Quat localRotation;
  Vec3 localScale{1, 1, 1};
};

// A node of the scene tree: name, tag, layer, active flag, ordered children, a transform and components.
// Created and destroyed only through the Runtime; refer to it across frames with ObjectRef.
class SceneObject {
 public:
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();
  // Objects come from one pool, so that a scene's objects lie side by side in the order they were made.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  // Default "Untagged".
  const std::string& Tag() const;
  void SetTag(const std::string& tag);
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool ActiveSelf() const { return activeSelf_; }
  // True when this object and every ancestor is active (kept up to date on every change, so it is cheap).
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Runs activation or deactivation calls on the affected part of the tree before returning.
  void SetActive(bool active);
  bool IsDestroyed() const { return destroyPending_; }
  bool IsPersistent() const;

  SceneObject* Parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: a root of its scene) at the end of its children, keeping its local
  // placement. Activation state follows the new parent.
  void SetParent(SceneObject* parent);
  std::size_t ChildCount() const { return children_.size(); }
  // Child by index; nullptr when out of range.
  SceneObject* Child(std::size_t index) const;
  // Direct child by name, or a path of names separated by '/'; nullptr when absent. Inactive children count.
  SceneObject* FindChild(const std::string& nameOrPath) const;
  std::size_t SiblingIndex() const;
  // Names from the root down to this object, joined by '/' (what Runtime::FindByPath takes).
  std::string Path() const;

  // The local placement; change it through the setters, so that moves are seen.
  const Transform& Local() const { return transform_; }
  void SetLocalPosition(const Vec3& position) {
    transform_.localPosition = position;
    MarkMoved();
  }
  void SetLocalRotation(const Quat& rotation);
  void SetLocalScale(const Vec3& scale) {
    transform_.localScale = scale;
    MarkMoved();
  }
  void SetLocal(const Transform& transform);
  // World placement, cached and recomputed only after this object or an ancestor moved.
  Vec3 WorldPosition() const;
  Quat WorldRotation() const;
  Vec3 WorldScale() const;
  void SetWorldPosition(const Vec3& position);
  // Rotations are stored normalised; a degenerate one (four zeros) is stored as the identity.
  void SetWorldRotation(const Quat& rotation);
  // World directions of the local axes: forward +z, up +y, right +x.
  Vec3 Forward() const { return WorldRotation() * Vec3{0, 0, 1}; }
  Vec3 Up() const { return WorldRotation() * Vec3{0, 1, 0}; }
  Vec3 Right() const { return WorldRotation() * Vec3{1, 0, 0}; }
  // Turns the object so that its forward points at `target` (world position); nothing when it is there already.
  void LookAt(const Vec3& target, const Vec3& up = {0, 1, 0});
  // Changes whenever the world placement may have changed (this object, an ancestor or the parent changed), so that
  // physics and the renderer sync only what moved: keep the value seen at the last sync and compare.
  std::uint32_t TransformVersion() const {
    if (!versionRead_) NoteVersionRead();
    return transformVersion_;
  }

  // Adds a component; on an object active in the hierarchy its creation and activation run before this returns.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  // First component of type T (or derived) on this object, destroyed ones excluded.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (!c->IsDestroyed())
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // First T on this object or a descendant, depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (SceneObject* child : children_)
      if (auto* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  const std::vector<SceneObject*>& Children() const { return children_; }

  ObjectRef Handle() const { return ObjectRef(this); }
  Runtime& RT() const { return *runtime_; }

 private:
  friend class Runtime;
  friend class ObjectRef;
  SceneObject(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

  void Attach(std::unique_ptr<Component> component);
  // Recomputes the cached hierarchy state of this subtree from the active flags.
  void RefreshActiveInHierarchy();
  // Marks the world placement of this subtree as stale and changes the versions in it that someone has read since
  // they last changed. A stale object's descendants are all stale, and an object whose version was read has every
  // ancestor marked read too, so an object that is stale and unread stands for its whole subtree: a move of it has
  // nothing to do, which keeps moving the same object many times a frame cheap.
  void MarkMoved() {
    if (!worldStale_ || versionRead_) MarkSubtreeMoved();
  }
  void MarkSubtreeMoved();
  void NoteVersionRead() const;
  void UpdateWorld() const;

  // What every frame reads comes first: the flags the walks test and the local placement share the record's first
  // cache line, and the record is three lines in all (the pool aligns it to one). Its handle's generation and its
  // creation order live in the runtime's slot table, and its world scale is derived when asked, to keep it so.
  Runtime* runtime_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool dead_ = false;  // freed at the frame's compaction; its slot is already free
  mutable bool worldStale_ = true;
  mutable bool versionRead_ = false;  // TransformVersion was read since the version last changed
  std::uint32_t transformVersion_ = 0;
  Transform transform_;
  std::uint32_t tag_ = 0;  // the runtime's number for the tag's text; 0 is "Untagged"
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  mutable Vec3 worldPosition_;
  mutable Quat worldRotation_;
  int layer_ = 0;
  int scene_ = 0;  // id of the scene it belongs to; persistent objects have their own id
  std::uint32_t slot_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
  std::string name_;
};

}  // namespace engine
