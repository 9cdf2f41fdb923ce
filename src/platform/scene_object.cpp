/*
 * Keeps the scene tree consistent as objects are switched on or off, moved, placed or given
 * components. Changes to the tree first update the cached active flags and scene membership of the
 * whole subtree, then have the runtime run the lifecycle calls, so those calls see the finished
 * state. Placement works lazily: setters mark a subtree stale, and the world getters recompute
 * position and rotation from the parent chain on demand. Handles store a slot index, a generation
 * and a runtime id, and are resolved through the thread's current runtime.
 */
#include "platform/scene_object.h"

#include "platform/assert.h"
#include "platform/runtime.h"

namespace engine {
namespace {

// Never destroyed: objects of a runtime that outlives static destruction still have a pool to go back to.
BlockPool& ObjectPool() {
  static BlockPool* const pool = new BlockPool(sizeof(SceneObject), 64);
  return *pool;
}

}  // namespace

ObjectRef::ObjectRef(const SceneObject* object) {
  // A freed object's slot may name another object already: its handle is empty, as the old one reads.
  if (object && !object->dead_) {
    index = object->slot_;
    generation = object->runtime_->objectSlots_[object->slot_].generation;
    runtime = object->runtime_->Id();
  }
}

SceneObject* ObjectRef::Get() const {
  // Slots start at generation 1, so 0 can only belong to a handle that refers to nothing.
  if (generation == 0) return nullptr;
  Runtime* rt = Runtime::CurrentOrNull();
  // An index means something only in the runtime that issued it, so a handle read while another
  // runtime is current gives nullptr.
  return rt && rt->Id() == runtime ? rt->ResolveObject(index, generation) : nullptr;
}

SceneObject::~SceneObject() = default;

void* SceneObject::operator new(std::size_t size) {
  return size == sizeof(SceneObject) ? ObjectPool().Allocate() : ::operator new(size);
}

void SceneObject::operator delete(void* block, std::size_t size) noexcept {
  // Must make the same size test as operator new, or a block would go back to the wrong allocator.
  if (size == sizeof(SceneObject))
    ObjectPool().Free(block);
  else
    ::operator delete(block);
}

const std::string& SceneObject::Tag() const { return runtime_->TagText(tag_); }

void SceneObject::SetTag(const std::string& tag) { tag_ = runtime_->TagNumber(tag); }

void SceneObject::RefreshActiveInHierarchy() {
  for (std::vector<SceneObject*> stack{this}; !stack.empty();) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // A parent is popped before its children are pushed, so its flag is already up to date when a
    // child reads it.
    o->activeInHierarchy_ = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
}

bool SceneObject::IsPersistent() const { return scene_ == runtime_->persistentSceneId_; }

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  if (!active) {
    std::vector<SceneObject*> affected;
    // Gathered before the flags change, because afterwards nothing in this subtree counts as
    // active and the objects owed deactivation could no longer be told apart.
    if (ActiveInHierarchy()) runtime_->CollectActive(*this, affected);
    activeSelf_ = false;
    RefreshActiveInHierarchy();
    for (SceneObject* o : affected) runtime_->DeactivateTree(*o);
    return;
  }
  activeSelf_ = true;
  RefreshActiveInHierarchy();
  // Under an inactive ancestor only activeSelf_ changes. During a build or copy the lifecycle
  // calls wait for its end.
  if (ActiveInHierarchy() && !runtime_->Building() && !destroyPending_) runtime_->ActivateTree(*this);
}

void SceneObject::SetParent(SceneObject* parent) {
  if (parent == parent_) return;
  if (destroyPending_) {
    ENGINE_ASSERT(false, "an object being destroyed cannot be moved: " + name_);
    return;
  }
  // The walk starts at the new parent itself, so making an object its own parent is refused too.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) {
      ENGINE_ASSERT(false, "an object cannot become a child of its own descendant: " + name_);
      return;
    }
  bool wasActive = ActiveInHierarchy();
  std::vector<SceneObject*> affected;
  if (wasActive) runtime_->CollectActive(*this, affected);
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  int scene = scene_;
  if (parent) {
    // The object becomes the last sibling, and its former siblings keep their order.
    parent->children_.push_back(this);
    scene = parent->scene_;
  } else if (scene_ == runtime_->persistentSceneId_) {
    // A persistent subtree moved to the root stays persistent.
  } else {
    scene = runtime_->scenes_.ActiveSceneId();
  }
  // The whole subtree belongs to the scene of its new place.
  for (std::vector<SceneObject*> stack{this}; !stack.empty();) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->scene_ = scene;
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
  RefreshActiveInHierarchy();
  MarkMoved();  // the local placement is kept, so the world one follows the new parent
  // Moved under an object being destroyed: it is destroyed with it.
  if (parent && parent->destroyPending_) runtime_->MarkDestroyed(*this);
  bool nowActive = ActiveInHierarchy();
  // A move between two active places makes no lifecycle calls; only a change of the active state
  // does.
  if (wasActive && !nowActive) {
    for (SceneObject* o : affected) runtime_->DeactivateTree(*o);
  } else if (!wasActive && nowActive && !runtime_->Building()) {
    runtime_->ActivateTree(*this);
  }
}

SceneObject* SceneObject::Child(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

// Follows the first live child of each name without backtracking: for "A/B" with two children
// named "A", only the first is searched for "B". Inactive children count.
SceneObject* SceneObject::FindChild(const std::string& nameOrPath) const {
  const SceneObject* node = this;
  std::size_t start = 0;
  while (node) {
    std::size_t slash = nameOrPath.find('/', start);
    std::string part = nameOrPath.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const SceneObject* next = nullptr;
    for (const SceneObject* child : node->children_)
      if (!child->destroyPending_ && child->name_ == part) {
        next = child;
        break;
      }
    if (!next || slash == std::string::npos) return const_cast<SceneObject*>(next);
    node = next;
    start = slash + 1;
  }
  return nullptr;
}

std::string SceneObject::Path() const {
  std::string path = name_;
  for (const SceneObject* p = parent_; p; p = p->parent_) path = p->name_ + "/" + path;
  return path;
}

std::size_t SceneObject::SiblingIndex() const {
  if (!parent_) return 0;
  for (std::size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i] == this) return i;
  return 0;
}

void SceneObject::MarkSubtreeMoved() {
  worldStale_ = true;
  ++transformVersion_;
  versionRead_ = false;
  // A child that is stale and whose version is unread can be skipped with all below it: refreshing
  // or reading any descendant would also have refreshed or flagged this child.
  for (SceneObject* child : children_)
    if (!child->worldStale_ || child->versionRead_) child->MarkSubtreeMoved();
}

void SceneObject::NoteVersionRead() const {
  // Stops at the first flagged ancestor, since those above it are flagged already.
  for (const SceneObject* o = this; o && !o->versionRead_; o = o->parent_) o->versionRead_ = true;
}

void SceneObject::UpdateWorld() const {
  if (!worldStale_) return;
  if (parent_) {
    // The parent is refreshed first, so an object is never fresh below a stale parent;
    // MarkSubtreeMoved relies on this.
    parent_->UpdateWorld();
    worldRotation_ = parent_->worldRotation_ * transform_.localRotation;
    // The offset is scaled, then rotated, then added: under an unrotated parent at x 10 with scale
    // 2, local x 1 gives world x 12.
    worldPosition_ = parent_->worldPosition_ +
                     parent_->worldRotation_ * Vec3::Scale(parent_->WorldScale(), transform_.localPosition);
  } else {
    worldRotation_ = transform_.localRotation;
    worldPosition_ = transform_.localPosition;
  }
  worldStale_ = false;
}

void SceneObject::SetLocalRotation(const Quat& rotation) {
  transform_.localRotation = rotation.Normalized();
  MarkMoved();
}

void SceneObject::LookAt(const Vec3& target, const Vec3& up) {
  const Vec3 to = target - WorldPosition();
  // A target this close gives no usable direction, so the rotation stays as it is.
  if (to.Length() < 1e-6f) return;
  SetWorldRotation(Quat::LookRotation(to, up));
}

void SceneObject::SetLocal(const Transform& transform) {
  transform_ = transform;
  transform_.localRotation = transform.localRotation.Normalized();
  MarkMoved();
}

Vec3 SceneObject::WorldPosition() const {
  UpdateWorld();
  return worldPosition_;
}

Quat SceneObject::WorldRotation() const {
  UpdateWorld();
  return worldRotation_;
}

Vec3 SceneObject::WorldScale() const {
  // The product of the local scales from the root down, in the order a cached value was built in.
  if (!parent_) return transform_.localScale;
  const SceneObject* chain[32];
  std::size_t depth = 0;
  for (const SceneObject* o = this; o && depth < std::size(chain); o = o->parent_) chain[depth++] = o;
  const SceneObject* top = chain[depth - 1];
  Vec3 scale = top->parent_ ? top->parent_->WorldScale() : top->transform_.localScale;
  // A root's scale is already the seed, so its entry is skipped; otherwise the seed covers what
  // lies above the 32 gathered objects and the loop includes the topmost of them. With scales 2, 3
  // and 4 from the root down, the seed is 2, then 6, then 24.
  for (std::size_t i = depth - (top->parent_ ? 0 : 1); i-- > 0;)
    scale = Vec3::Scale(scale, chain[i]->transform_.localScale);
  return scale;
}

void SceneObject::SetWorldPosition(const Vec3& position) {
  if (!parent_) return SetLocalPosition(position);
  Vec3 rel = parent_->WorldRotation().Inverse() * (position - parent_->WorldPosition());
  Vec3 s = parent_->WorldScale();
  // Undoes UpdateWorld: with an unrotated parent at x 10 and scale 2, world x 14 becomes local x
  // 2. An axis with zero scale cannot be inverted, so its local value becomes 0.
  SetLocalPosition({s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0});
}

void SceneObject::SetWorldRotation(const Quat& rotation) {
  SetLocalRotation(parent_ ? parent_->WorldRotation().Inverse() * rotation : rotation);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  c.runtime_ = runtime_;
  // A component added to an object awaiting destruction counts as having a destroyed owner from
  // the start.
  c.ownerDestroyed_ = destroyPending_;
  components_.push_back(std::move(component));
  runtime_->RegisterComponent(*this, c);
  // Comes last because activation can run game code, which needs the component owned, linked and
  // registered.
  if (!runtime_->Building() && !destroyPending_ && ActiveInHierarchy()) runtime_->ActivateComponent(c);
}

}  // namespace engine
