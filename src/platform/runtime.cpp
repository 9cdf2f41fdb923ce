/*
 * Runs a world of scene objects and components on one thread: it builds them, calls their
 * callbacks in a fixed order each frame and takes them down in stages. Objects and components sit
 * in numbered slots with a generation count, so a reference to something released resolves to null
 * instead of to the slot's next user. Destroy marks and queues; DestroyPending then runs the
 * destruction calls at the end of Frame, and Compact frees memory once the lists have let go of
 * it. Callbacks can change the world while it is being walked, so the methods here move queues
 * out, hold references and check state again after each call. The dispatch depth tells whether
 * game code is running, which decides when settings are committed and whether Frame may start.
 */
#include "platform/runtime.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/assert.h"
#include "platform/scheduler.h"
#include "platform/stored_settings.h"
#include "platform/tweens.h"

namespace engine {
namespace {

// One per thread, so runtimes on different threads never see each other as current. The
// constructor, Frame and the destructor set it.
thread_local Runtime* gCurrent = nullptr;
// Live runtimes of this thread in creation order; the newest one left becomes current when the current one goes.
thread_local std::vector<Runtime*> gLive;
std::atomic<std::uint32_t> gNextRuntimeId{1};
// Slack for rounding in the physics accumulator. Ten frames of 0.1 add up to 0.9999999999999999,
// so without it a step of 1.0 would slip to the eleventh frame.
constexpr double kStepEpsilon = 1e-9;

// Makes `saved` current again, unless it is gone meanwhile.
void RestoreCurrent(Runtime* saved) {
  // The pointer is only compared, not followed, since its runtime may have been destroyed since it
  // was saved.
  if (saved && std::find(gLive.begin(), gLive.end(), saved) != gLive.end())
    gCurrent = saved;
  else
    gCurrent = gLive.empty() ? nullptr : gLive.back();
}

nlohmann::ordered_json StoredValueJson(const StoredValue& v) {
  if (v.kind == StoredValue::Kind::Int) return v.intValue;
  return TraceFloat(v.floatValue);
}

}  // namespace

// May be called from any thread. True means queued, not run: a later Close can still drop the
// work. Empty functions and posts after Close are turned down with false.
bool HandOverQueue::Post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  if (closed_ || !work) return false;
  work_.push_back(std::move(work));
  return true;
}

// A snapshot: other threads may post as soon as the lock is released.
std::size_t HandOverQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return work_.size();
}

// Leaves an empty list behind and hands the work out, so the caller runs it without holding the
// lock. Work that posts again therefore neither deadlocks nor lengthens the batch being run.
std::vector<std::function<void()>> HandOverQueue::TakeAll() {
  std::lock_guard lock(mutex_);
  return std::exchange(work_, {});
}

void HandOverQueue::Close() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    // Set under the same lock that empties the list, so no post can slip in between and stay
    // behind.
    closed_ = true;
    dropped = std::exchange(work_, {});
  }
  // Destroyed outside the lock: a closure's destructor may post again.
}

Runtime::Runtime() : Runtime(Options{}) {}

// Without settings in the options an in-memory store is used. The constructing thread becomes the
// one CheckThread accepts, and the new runtime becomes that thread's current one.
Runtime::Runtime(Options options)
    : scenes_(*this),
      scheduler_(std::make_unique<Scheduler>(*this)),
      tweens_(std::make_unique<Tweens>(*this)),
      settings_(options.settings ? std::move(options.settings) : StoredSettings::InMemory()),
      random_(options.seed),
      resources_(options.contentDir),
      trace_(options.trace),
      echoLog_(options.echoLog) {
  id_ = gNextRuntimeId.fetch_add(1);
  thread_ = std::this_thread::get_id();
  gLive.push_back(this);
  gCurrent = this;
  objectSlots_.emplace_back();  // slot 0 is never used, so a zeroed handle never resolves
  // Index 0 is reserved here as well. It never enters a free list, so RegisterComponent cannot
  // hand it out.
  componentSlots_.emplace_back();
  // Both observers capture this, so the destructor has to take them off. A write made while game
  // code runs is only traced here; its commit follows once the call is over, as RunWalk shows.
  settings_->SetWriteObserver([this](const std::string& key, const StoredValue& value) {
    nlohmann::ordered_json fields;
    fields["key"] = key;
    fields["value"] = StoredValueJson(value);
    Trace("pref", std::move(fields));
    // Outside game code (a tool, the runner's own writes) there is no end of a callback to wait for.
    if (dispatchDepth_ == 0 && settings_->HasUncommittedProgress()) CommitProgress();
  });
  // The listener hears each outcome, the trace only some. For ok, failed, failed, ok, ok it
  // records the two failures and the first ok after them, and failedSaves_ grows by 2. The flag is
  // updated after the early return because that test needs the previous state.
  settings_->SetSaveObserver([this](const StoredSettings::SaveOutcome& outcome) {
    if (saveListener_) saveListener_(outcome);
    // Successful saves are traced only when they end a run of failures, so that a normal trace stays as it was.
    if (outcome.ok && !savesFailing_) return;
    nlohmann::ordered_json fields;
    fields["ok"] = outcome.ok;
    if (!outcome.ok) fields["reason"] = outcome.reason;
    fields["changes"] = outcome.changes;
    Trace("save", std::move(fields));
    savesFailing_ = !outcome.ok;
    if (!outcome.ok) {
      ++failedSaves_;
      lastSaveFailure_ = outcome;
    }
  });
}

// With a current runtime on its own thread, the handler reports the error and returns to the
// asserting code. That is why Frame and SetTimeScale follow their assertions with an explicit
// return.
void InstallRefusingAssertHandler() {
  SetAssertHandler([](const std::string& message, const char* file, int line) {
    const std::string place = std::string(file) + ":" + std::to_string(line);
    Runtime* rt = Runtime::CurrentOrNull();
    // No runtime can take the message into its log here, and the caller has nothing to fall back
    // on, so the process ends.
    if (!rt || !rt->OnItsThread()) {
      std::fprintf(stderr, "%s: engine assertion failed: %s\n", place.c_str(), message.c_str());
      std::abort();
    }
    std::fprintf(stderr, "%s: engine error: %s (the call was refused)\n", place.c_str(), message.c_str());
    const bool echoed = rt->EchoesLog();
    rt->SetEchoLog(false);  // already on standard error
    rt->Log("engine error at " + place + ": " + message + " (the call was refused)");
    rt->SetEchoLog(echoed);
  });
}

// Can be called freely: without uncommitted progress it does not save.
void Runtime::CommitProgress() {
  if (settings_->HasUncommittedProgress()) settings_->Save();
}

// The order matters. The queue closes first, then objects go while the scheduler still exists,
// because DestroyNow stops and cancels through it. Tweens and routines are cleared after the last
// callback that could add some, and the statics go last. The limit of 16 passes ends the loop even
// if destruction calls keep creating roots.
Runtime::~Runtime() {
  ENGINE_ASSERT(dispatchDepth_ == 0, "a runtime cannot be destroyed from inside its own game code");
  CheckThread("destroying the runtime");
  // Tear the world down with its destruction calls while this runtime is still current.
  Runtime* saved = gCurrent;
  gCurrent = this;
  handOver_->Close();
  // Destruction calls may create objects; those are destroyed in later passes.
  for (int pass = 0; pass < 16; ++pass) {
    // References, not pointers: destroying one root may run code that destroys another, and that
    // one then resolves to null.
    std::vector<ObjectRef> roots;
    for (SceneObject* o : objects_)
      if (!o->parent_ && !o->dead_) roots.emplace_back(o);
    if (roots.empty()) break;
    for (const ObjectRef& r : roots)
      if (SceneObject* o = r.Get()) DestroyNow(*o);
    Compact();
  }
  tweens_->Clear();
  scheduler_->Clear();
  // From here a write to the settings no longer reaches this runtime, so it is neither traced nor
  // committed through it.
  settings_->SetWriteObserver(nullptr);
  settings_->SetSaveObserver(nullptr);
  // Newest first; one made by another's destructor is freed with the vector.
  const auto order = staticsOrder_;
  // Walking a copy of the order keeps the iterators valid if a destructor makes another static and
  // the original list grows.
  for (auto it = order.rbegin(); it != order.rend(); ++it) statics_[*it].reset();
  // Has to come before RestoreCurrent, which would otherwise still find this runtime among the
  // live ones.
  std::erase(gLive, this);
  RestoreCurrent(saved == this ? nullptr : saved);
}

// The counter is shared by all runtimes and threads of the process. Each call uses up an index, so
// a caller must keep the one it got.
std::size_t Runtime::NextStaticsIndex() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1);
}

void Runtime::CheckThread(const char* what) const {
  ENGINE_ASSERT(std::this_thread::get_id() == thread_,
                std::string(what) + ": a runtime is used only on the thread that created it (use Post)");
}

// For callers that cannot do without a runtime; others use CurrentOrNull. Under the refusing
// handler a missing runtime ends in abort, since there is none to log to.
Runtime& Runtime::Current() {
  ENGINE_ASSERT(gCurrent != nullptr, "no engine runtime exists");
  return *gCurrent;
}

Runtime* Runtime::CurrentOrNull() { return gCurrent; }

// A handle made for slot 5 at generation 3 stops resolving when DestroyNow raises the slot to 4,
// even after slot 5 holds a new object. An index beyond the slots gives null too.
SceneObject* Runtime::ResolveObject(std::uint32_t index, std::uint32_t generation) const {
  if (index >= objectSlots_.size()) return nullptr;
  const ObjectSlot& slot = objectSlots_[index];
  return slot.generation == generation ? slot.object.get() : nullptr;
}

// Component slots hold plain pointers, because the scene object owns its components; object slots
// own what they hold.
Component* Runtime::ResolveComponent(std::uint32_t index, std::uint32_t generation) const {
  if (index >= componentSlots_.size()) return nullptr;
  const ComponentSlot& slot = componentSlots_[index];
  return slot.generation == generation ? slot.component : nullptr;
}

// Runs no callbacks; activation is a separate step. The returned reference stays valid when the
// slot vector grows, because the slot owns the object through a pointer. A child takes its
// parent's scene, a root the scene being built or else the active one.
SceneObject& Runtime::CreateObject(std::string name, SceneObject* parent, bool active) {
  CheckThread("CreateObject");
  std::uint32_t index;
  if (!freeObjectSlots_.empty()) {
    index = freeObjectSlots_.back();
    freeObjectSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(objectSlots_.size());
    objectSlots_.emplace_back();
  }
  // Taken only after the possible emplace_back, which may move the slots in memory.
  ObjectSlot& slot = objectSlots_[index];
  slot.object.reset(new SceneObject(*this, std::move(name)));
  SceneObject& object = *slot.object;
  object.slot_ = index;
  // Slot numbers are reused and say nothing about age. The sequence only rises and is shared by
  // objects and components, so it gives creation order.
  slot.sequence = nextSequence_++;
  object.activeSelf_ = active;
  if (parent) {
    object.parent_ = parent;
    object.scene_ = parent->scene_;
    parent->children_.push_back(&object);
  } else {
    object.scene_ = buildDepth_ > 0 ? buildSceneId_ : scenes_.ActiveSceneId();
  }
  object.activeInHierarchy_ = active && (!parent || parent->activeInHierarchy_);
  objects_.push_back(&object);
  // Records only the tops of what is built; objects below them are reached by ActivateTree. With a
  // start sequence of 100, a child of object 40 is recorded, while a child of object 105 is not.
  if (buildDepth_ > 0 && (!parent || SequenceOf(*parent) < buildStartSequence_)) builtRoots_.emplace_back(&object);
  return object;
}

// Enters the component into each list that Compact later has to clear of it: a new list that holds
// component pointers needs its removal there too. No callback runs here.
void Runtime::RegisterComponent(SceneObject& object, Component& component) {
  std::uint32_t index;
  if (!freeComponentSlots_.empty()) {
    index = freeComponentSlots_.back();
    freeComponentSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(componentSlots_.size());
    componentSlots_.emplace_back();
  }
  ComponentSlot& slot = componentSlots_[index];
  slot.component = &component;
  component.slot_ = index;
  slot.sequence = nextSequence_++;
  components_.push_back(&component);
  // The cast is done once and its result kept, so each walk holds only components that have that
  // call and never asks again.
  if (PhysicsStepCalls* calls = component.AsPhysicsStepCalls()) physicsWalk_.push_back({&component, &object, calls});
  if (FrameCalls* calls = component.AsFrameCalls()) frameWalk_.push_back({&component, &object, calls});
  if (LateFrameCalls* calls = component.AsLateFrameCalls()) lateWalk_.push_back({&component, &object, calls});
  const ComponentType* type = &component.Type();
  // Lists are held by pointer, so typesByName_ and the match cache can keep addresses to them
  // while the map grows. If two types share a name, the name lookup keeps the first.
  auto& list = types_[type];
  if (!list) {
    list = std::make_unique<TypeList>();
    list->type = type;
    typesByName_.emplace(type->Name(), list.get());
  }
  list->components.push_back(&component);
}

// Results are cached per query. When a new type has been registered the whole query is sorted out
// afresh; otherwise only the undecided types are tried again. Use the returned list before asking
// again, since a later call may refill it.
const std::vector<Runtime::TypeList*>& Runtime::TypesMatching(std::type_index query, bool (*test)(Component&)) const {
  // Whether a type derives from the queried one is asked of one of its components, once; a type with no component
  // at the time is asked again later.
  MatchCache& cache = matchCache_[query];
  auto classify = [&](TypeList* list) {
    if (list->components.empty()) {
      cache.undecided.push_back(list);
      return;
    }
    if (test(*list->components.front())) cache.lists.push_back(list);
  };
  if (cache.typeCount != types_.size()) {
    cache.typeCount = types_.size();
    cache.lists.clear();
    cache.undecided.clear();
    for (const auto& [type, list] : types_) classify(list.get());
  } else if (!cache.undecided.empty()) {
    // Taken out first because classify may put a list back into cache.undecided, which would break
    // a loop running over it.
    auto undecided = std::exchange(cache.undecided, {});
    for (TypeList* list : undecided) classify(list);
  }
  return cache.lists;
}

// Finds the oldest enabled component on an active object. Each list is in creation order, so its
// first fit is its oldest and the search can stop early: with a best of 30, a list holding 12
// (disabled) and 45 is left at 45.
Component* Runtime::FirstActiveIn(const std::vector<TypeList*>& lists) const {
  Component* best = nullptr;
  for (const TypeList* list : lists)
    for (Component* c : list->components) {
      if (c->dead_) continue;  // its slot may be another's already
      if (best && SequenceOf(*c) > SequenceOf(*best)) break;
      if (c->IsDestroyed() || !c->enabled_ || !c->object_->activeInHierarchy_) continue;
      best = c;
      break;
    }
  return best;
}

// Ends all handles to the component but frees no memory; dead_ tells walks to skip it until
// Compact has dropped it. The generation passes over 0 on wrapping, so a zeroed handle still
// matches nothing.
void Runtime::ReleaseComponentSlot(Component& component) {
  ComponentSlot& slot = componentSlots_[component.slot_];
  slot.component = nullptr;
  ++slot.generation;
  if (slot.generation == 0) slot.generation = 1;
  freeComponentSlots_.push_back(component.slot_);
  component.dead_ = true;
}

// Parents come before children, and siblings keep their order because they are pushed in reverse:
// a root R with children A and B, and A1 under A, gives R, A, A1, B. walkStack_ is shared to save
// allocations, so no game code may run during the walk.
void Runtime::CollectActive(SceneObject& root, std::vector<SceneObject*>& out) const {
  if (!root.ActiveInHierarchy() || root.destroyPending_) return;
  std::vector<SceneObject*>& stack = walkStack_;
  stack.assign(1, &root);
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    out.push_back(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it)
      if ((*it)->activeSelf_ && !(*it)->destroyPending_) stack.push_back(*it);
  }
}

// OnCreated comes once, even for a disabled component; OnActivated also needs it enabled. Each
// flag is set before its call, so a callback that leads back here does not repeat it.
void Runtime::ActivateComponent(Component& c) {
  if (c.IsDestroyed()) return;
  if (!c.created_) {
    c.created_ = true;
    Dispatch(c, "OnCreated", [&] { c.OnCreated(); });
  }
  // Checked after OnCreated, which may have disabled or destroyed the component or switched its
  // object off.
  if (c.enabled_ && !c.activated_ && !c.IsDestroyed() && c.object_->ActiveInHierarchy()) {
    c.activated_ = true;
    Dispatch(c, "OnActivated", [&] { c.OnActivated(); });
    // The first frame is given once in a component's life. The queued flag prevents a second entry
    // when it is switched off and on again before that frame.
    if (!c.firstFrameDone_ && !c.firstFrameQueued_) {
      c.firstFrameQueued_ = true;
      firstFrameQueue_.emplace_back(&c);
    }
  }
}

// Each OnDeactivated answers an earlier OnActivated. The flag is cleared first, so a nested call
// returns at once.
void Runtime::DeactivateComponent(Component& c) {
  if (!c.activated_) return;
  c.activated_ = false;
  Dispatch(c, "OnDeactivated", [&] { c.OnDeactivated(); });
}

// Collects all components before the first callback, because callbacks may add, move or destroy
// objects. What they add is not visited here, and what they destroy or switch off is skipped by
// the checks in the loop.
void Runtime::ActivateTree(SceneObject& root) {
  std::vector<SceneObject*> objects;
  CollectActive(root, objects);
  std::vector<ComponentRefBase> comps;
  for (SceneObject* o : objects)
    for (const auto& c : o->components_) comps.emplace_back(c.get());
  for (const ComponentRefBase& ref : comps) {
    Component* c = ref.GetComponent();
    if (c && c->object_->ActiveInHierarchy()) ActivateComponent(*c);
  }
}

void Runtime::DeactivateTree(SceneObject& object) {
  // Called per object that left the active state; routines end even for disabled components.
  std::vector<ComponentRefBase> comps;
  for (const auto& c : object.components_) comps.emplace_back(c.get());
  for (const ComponentRefBase& ref : comps) {
    Component* c = ref.GetComponent();
    if (!c) continue;
    scheduler_->StopOwnedBy(ref);
    DeactivateComponent(*c);
  }
}

// Only marks and queues, so the object stays in memory until the queue is handled. Anything below
// an object already marked is ignored, as it goes with that tree.
void Runtime::Destroy(SceneObject& object) {
  CheckThread("Destroy");
  if (object.destroyPending_) return;
  MarkDestroyed(object);
  destroyQueue_.emplace_back(&object);
}

// Runs no callbacks, as it uses the shared walkStack_. Visiting order does not matter here, so
// children are pushed unreversed.
void Runtime::MarkDestroyed(SceneObject& object) {
  std::vector<SceneObject*>& stack = walkStack_;
  for (stack.assign(1, &object); !stack.empty();) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->destroyPending_ = true;
    for (const auto& c : o->components_) c->ownerDestroyed_ = true;
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
}

// The component stays attached to its object until DestroyPending; the walks skip it from now on
// by its flag.
void Runtime::Destroy(Component& component) {
  if (component.IsDestroyed()) return;
  component.destroyPending_ = true;
  componentDestroyQueue_.emplace_back(&component);
}

// Unlike CollectActive it includes inactive and already marked objects, since a dying tree has to
// be taken whole. The output is cleared first, so one vector can serve several rounds.
void Runtime::CollectSubtree(SceneObject& top, std::vector<SceneObject*>& out) const {
  out.clear();
  std::vector<SceneObject*>& stack = walkStack_;
  for (stack.assign(1, &top); !stack.empty();) {
    SceneObject* o = stack.back();
    stack.pop_back();
    out.push_back(o);
    for (auto it = o->Children().rbegin(); it != o->Children().rend(); ++it) stack.push_back(*it);
  }
}

void Runtime::DestroyNow(SceneObject& root) {
  // The deactivation and destruction calls may create objects under the dying subtree, move objects into it or add
  // components to it; those go with it, in further rounds, so that nothing is left holding a freed parent. Each
  // round first marks the whole subtree as destroyed, so that nothing can be moved out of it.
  std::vector<SceneObject*> subtree;
  std::vector<ComponentRefBase> comps;
  for (int round = 0; round < 16; ++round) {
    MarkDestroyed(root);
    CollectSubtree(root, subtree);
    comps.clear();
    for (SceneObject* o : subtree)
      for (const auto& c : o->components_)
        if (!c->destroyCalled_) comps.emplace_back(c.get());
    // The last round's callbacks added no components. New objects without components need no
    // further round: the collection after the loop picks them up.
    if (comps.empty()) break;
    // The whole subtree is deactivated before the first OnDestroyed, so no destruction call meets
    // a neighbour from this round that is still running.
    for (const ComponentRefBase& ref : comps) {
      if (Component* c = ref.GetComponent()) {
        scheduler_->StopOwnedBy(ref);
        DeactivateComponent(*c);
      }
    }
    for (const ComponentRefBase& ref : comps) {
      // Resolved again, since an earlier callback may already have taken this component down.
      Component* c = ref.GetComponent();
      if (!c || c->destroyCalled_) continue;
      c->destroyCalled_ = true;
      c->ownerDestroyed_ = true;
      scheduler_->StopOwnedBy(ref);
      scheduler_->CancelAll(ref);
      // A component that was never created, for example on an object that was never active, gets
      // no destruction call.
      if (c->created_) Dispatch(c, "OnDestroyed", [c] { c->OnDestroyed(); });
    }
  }
  CollectSubtree(root, subtree);
  // Only the link above the root is cut; links inside the subtree go with it.
  if (root.parent_) std::erase(root.parent_->children_, &root);
  root.parent_ = nullptr;
  // Freed by Compact, after every list has dropped them; their slots are free (and their handles empty) already.
  for (SceneObject* o : subtree) {
    for (const auto& c : o->components_)
      if (!c->dead_) ReleaseComponentSlot(*c);
    ObjectSlot& slot = objectSlots_[o->slot_];
    ++slot.generation;
    if (slot.generation == 0) slot.generation = 1;
    o->dead_ = true;
    released_.push_back(std::move(slot.object));
    freeObjectSlots_.push_back(o->slot_);
  }
  needsCompact_ = true;
}

// Removing entries shifts indexes and frees memory, so this must not run inside a walk.
void Runtime::Compact() {
  if (!needsCompact_) return;
  // Cleared first, so that a request raised by a destructor below is kept for the next call.
  needsCompact_ = false;
  std::erase_if(objects_, [](const SceneObject* o) { return o->dead_; });
  std::erase_if(components_, [](const Component* c) { return c->dead_; });
  auto dead = [](const auto& e) { return e.component->dead_; };
  std::erase_if(physicsWalk_, dead);
  std::erase_if(frameWalk_, dead);
  std::erase_if(lateWalk_, dead);
  for (auto& [type, list] : types_) std::erase_if(list->components, [](const Component* c) { return c->dead_; });
  // Component destructors are game code too; what they queue is handled by the next pass or frame.
  auto objects = std::move(released_);
  // Moved out before the destructors run, so what they release lands in an empty member list
  // rather than in the one being cleared.
  released_.clear();
  auto components = std::move(releasedComponents_);
  releasedComponents_.clear();
  objects.clear();
  components.clear();
}

void Runtime::DestroyPending() {
  // Destruction calls may destroy more; those go in the same pass.
  for (int pass = 0; pass < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++pass) {
    // Taken out so that callbacks can queue more: if A's OnDestroyed destroys B, B goes in the
    // next pass of the same call. Whatever is left after 16 passes stays queued for a later call.
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (const ObjectRef& ref : objects)
      if (SceneObject* o = ref.Get(); o && !o->dead_) DestroyNow(*o);
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (const ComponentRefBase& ref : comps) {
      Component* c = ref.GetComponent();
      if (!c || c->destroyCalled_) continue;
      // Set before the first callback, so that if the owner is destroyed from OnDeactivated,
      // DestroyNow does not call OnDestroyed as well.
      c->destroyCalled_ = true;
      scheduler_->StopOwnedBy(ref);
      DeactivateComponent(*c);
      scheduler_->CancelAll(ref);
      if (c->created_) Dispatch(c, "OnDestroyed", [c] { c->OnDestroyed(); });
      // A callback may have had the whole owner destroyed, which released this slot already.
      // Releasing it again would put one index on the free list twice.
      if (c->dead_) continue;
      SceneObject& owner = *c->object_;
      ReleaseComponentSlot(*c);
      auto it = std::find_if(owner.components_.begin(), owner.components_.end(),
                             [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      if (it != owner.components_.end()) {
        // Ownership moves to the release list instead of ending here, because the walks still
        // point to the component until Compact.
        releasedComponents_.push_back(std::move(*it));
        owner.components_.erase(it);
      }
      needsCompact_ = true;
    }
  }
  Compact();
}

// Moves the whole tree into the persistent scene, so unloading another scene passes over it. Given
// a child, it asserts and, if the handler returns, applies to the root above.
void Runtime::MarkPersistent(SceneObject& object) {
  SceneObject* root = &object;
  if (object.parent_) {
    ENGINE_ASSERT(false, "only root objects can be kept through scene loads: " + object.Name());
    while (root->parent_) root = root->parent_;
  }
  std::vector<SceneObject*> stack{root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->scene_ = persistentSceneId_;
    for (SceneObject* c : o->children_) stack.push_back(c);
  }
}

// Destroys at once instead of queueing. Only roots are compared with the scene; whatever hangs
// below them goes too.
void Runtime::UnloadScene(int sceneId) {
  // Destruction calls may create objects in the scene being unloaded; those go in later passes.
  for (int pass = 0; pass < 16; ++pass) {
    std::vector<ObjectRef> roots;
    for (SceneObject* o : objects_)
      if (!o->parent_ && !o->dead_ && o->scene_ == sceneId) roots.emplace_back(o);
    if (roots.empty()) break;
    for (const ObjectRef& r : roots)
      if (SceneObject* o = r.Get(); o && !o->dead_) DestroyNow(*o);
  }
  Compact();
}

// Builds may nest, and the outermost one decides: beginning scene 3 and then 7 inside it keeps 3.
// Each call needs its EndBuild, as activation is held until the last one.
void Runtime::BeginBuild(int sceneId) {
  if (buildDepth_++ == 0) {
    buildSceneId_ = sceneId;
    buildStartSequence_ = nextSequence_;
    builtRoots_.clear();
  }
}

// The depth is back at 0 before the first callback, which may therefore begin a build of its own.
// The recorded roots are moved out first so that such a build cannot clear them.
void Runtime::EndBuild() {
  if (--buildDepth_ > 0) return;
  auto roots = std::move(builtRoots_);
  builtRoots_.clear();
  for (const ObjectRef& r : roots)
    if (SceneObject* o = r.Get(); o && o->ActiveInHierarchy()) ActivateTree(*o);
  // What the builder did to objects that existed before it (components added or enabled, objects activated or
  // moved under active parents) was held back too; ActivateTree leaves what already runs untouched.
  std::vector<ObjectRef> others;
  for (SceneObject* o : objects_)
    if (!o->parent_ && !o->destroyPending_) others.emplace_back(o);
  for (const ObjectRef& r : others)
    if (SceneObject* o = r.Get(); o && o->ActiveInHierarchy()) ActivateTree(*o);
}

// First builds the tree, then turns references within the original into references within the
// copy, and activates last so callbacks already see the new targets. An arm that refers to its own
// body refers to the copied body afterwards; a reference to an outside camera stays.
SceneObject& Runtime::Copy(const SceneObject& original, SceneObject* parent) {
  std::map<const SceneObject*, ObjectRef> objectMap;
  std::map<const Component*, ComponentRefBase> componentMap;
  // A copy placed inside its own original is built aside first, so the walk never meets what it creates.
  bool insideOriginal = false;
  // Starts at the parent itself, so a parent equal to the original counts as inside.
  for (const SceneObject* p = parent; p && !insideOriginal; p = p->parent_) insideOriginal = p == &original;
  ++holdDepth_;
  SceneObject& copy = CopyTree(original, insideOriginal ? nullptr : parent, objectMap, componentMap);
  if (insideOriginal) copy.SetParent(parent);
  --holdDepth_;

  struct Remapper : RefVisitor {
    std::map<const SceneObject*, ObjectRef>* objects;
    std::map<const Component*, ComponentRefBase>* components;
    void Visit(ObjectRef& ref) override {
      if (SceneObject* target = ref.Get()) {
        auto it = objects->find(target);
        if (it != objects->end()) ref = it->second;
      }
    }
    void Visit(ComponentRefBase& ref) override {
      if (Component* target = ref.GetComponent()) {
        auto it = components->find(target);
        if (it != components->end()) ref = it->second;
      }
    }
  } remapper;
  remapper.objects = &objectMap;
  remapper.components = &componentMap;
  // In the originals' creation order, as a copy has always visited them.
  std::vector<std::pair<std::uint64_t, ComponentRefBase>> copies;
  copies.reserve(componentMap.size());
  // The map is ordered by address, which can differ from run to run, hence the sort by sequence.
  // Each sequence is asked of the original's own runtime, which need not be this one.
  for (const auto& [original, ref] : componentMap) copies.emplace_back(original->runtime_->SequenceOf(*original), ref);
  std::sort(copies.begin(), copies.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& [sequence, ref] : copies)
    if (Component* c = ref.GetComponent()) c->VisitRefs(remapper);

  // During a build the activation is left to EndBuild.
  if (!Building() && copy.ActiveInHierarchy()) ActivateTree(copy);
  return copy;
}

SceneObject& Runtime::CopyTree(const SceneObject& original, SceneObject* parent,
                               std::map<const SceneObject*, ObjectRef>& objects,
                               std::map<const Component*, ComponentRefBase>& components) {
  SceneObject& copy = CreateObject(original.name_, parent, original.activeSelf_);
  // Tag numbers belong to one runtime. If a tag is 3 in the original's runtime and 7 here, its
  // text is looked up so that the copy gets 7.
  copy.tag_ = original.runtime_ == this ? original.tag_ : TagNumber(original.Tag());
  copy.layer_ = original.layer_;
  copy.SetLocal(original.transform_);
  objects[&original] = ObjectRef(&copy);
  for (const auto& c : original.components_) {
    // Components and children that are about to be destroyed are left out of the copy; inactive
    // ones are copied with their state.
    if (c->IsDestroyed()) continue;
    std::unique_ptr<Component> clone = c->Clone();
    Component& ref = *clone;
    copy.Attach(std::move(clone));
    components[c.get()] = ComponentRefBase(&ref);
  }
  std::vector<const SceneObject*> children(original.children_.begin(), original.children_.end());
  for (const SceneObject* child : children)
    if (!child->destroyPending_) CopyTree(*child, &copy, objects, components);
  return copy;
}

// Matches the exact type name only; derived types are not considered as they are in TypesMatching.
Component* Runtime::FindFirstActiveByTypeName(const std::string& typeName) const {
  auto it = typesByName_.find(typeName);
  if (it == typesByName_.end()) return nullptr;
  return FirstActiveIn({it->second});
}

// Objects are kept in creation order, so the oldest active match is returned. An unknown tag is
// not given a number by asking.
SceneObject* Runtime::FindWithTag(const std::string& tag) const {
  const auto it = tagNumbers_.find(tag);
  if (it == tagNumbers_.end()) return nullptr;  // no object was ever given it
  const std::uint32_t number = it->second;
  for (SceneObject* object : objects_)
    if (!object->dead_ && !object->destroyPending_ && object->tag_ == number && object->ActiveInHierarchy())
      return object;
  return nullptr;
}

// A number is also the index of its text in tagTexts_, so both must grow together. With four texts
// stored, a new tag gets 4 and its text lands at index 4. Numbers are never given back.
std::uint32_t Runtime::TagNumber(const std::string& tag) {
  const auto [it, added] = tagNumbers_.try_emplace(tag, static_cast<std::uint32_t>(tagTexts_.size()));
  if (added) tagTexts_.push_back(tag);
  return it->second;
}

SceneObject* Runtime::FindByName(const std::string& name) const {
  for (SceneObject* object : objects_)
    if (!object->dead_ && !object->destroyPending_ && object->name_ == name && object->ActiveInHierarchy())
      return object;
  return nullptr;
}

// For "Arm/Hand/Finger" it picks the root "Arm" and passes "Hand/Finger" on to FindChild. A
// leading slash gives an empty root name and so null. The first root of that name decides; later
// ones with the same name are not tried. Roots may be inactive here, unlike in FindByName.
SceneObject* Runtime::FindByPath(const std::string& path) const {
  const std::size_t slash = path.find('/');
  const std::string rootName = path.substr(0, slash);
  if (rootName.empty()) return nullptr;
  for (SceneObject* root : Roots()) {
    if (root->name_ != rootName) continue;
    if (slash == std::string::npos) return root;
    return root->FindChild(path.substr(slash + 1));
  }
  return nullptr;
}

// Objects of ordinary scenes come first and persistent ones second, each group in creation order.
// FindByPath therefore prefers a scene's own root to a persistent one of the same name.
std::vector<SceneObject*> Runtime::Roots() const {
  std::vector<SceneObject*> out;
  for (int pass = 0; pass < 2; ++pass)
    for (SceneObject* o : objects_)
      if (!o->parent_ && !o->dead_ && !o->destroyPending_ && (o->scene_ == persistentSceneId_) == (pass == 1))
        out.push_back(o);
  return out;
}

std::vector<SceneObject*> Runtime::LiveObjects() const {
  std::vector<SceneObject*> out;
  for (SceneObject* o : objects_)
    if (!o->dead_ && !o->destroyPending_) out.push_back(o);
  return out;
}

// Frame works out deltaTime at its start, so a change from a callback alters time only from the
// next frame, though RunPhysics reads the scale directly. NaN must be refused because it would
// pass the test for negatives and stay in the summed time for good.
void Runtime::SetTimeScale(double scale) {
  if (!std::isfinite(scale)) {
    ENGINE_ASSERT(false, "the time scale must be a finite number");
    return;
  }
  if (scale < 0) scale = 0;
  // Compared after clamping, so setting -2 when the scale is already 0 leaves no trace record.
  if (scale == clock_.timeScale) return;
  clock_.timeScale = scale;
  nlohmann::ordered_json fields;
  fields["value"] = scale;
  Trace("timescale", std::move(fields));
}

// The time scale is left alone, so unpausing goes on at the former speed. While paused, frames
// still run their OnFrame calls, with a deltaTime of 0.
void Runtime::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  nlohmann::ordered_json fields;
  fields["paused"] = paused;
  Trace("pause", std::move(fields));
}

void Runtime::Log(const std::string& text) {
  nlohmann::ordered_json fields;
  fields["text"] = text;
  Trace("log", std::move(fields));
  if (echoLog_) std::fprintf(stderr, "%s\n", text.c_str());
}

void Runtime::Trace(std::string_view kind, nlohmann::ordered_json fields) {
  if (trace_) trace_->Record(kind, std::move(fields));
}

// Serves rare events. Unlike RunWalk it goes over all components and also reaches those still
// waiting for their first frame.
template <class Fn>
void Runtime::ForEachRunning(const char* callback, Fn&& fn) {
  // Components added during the walk wait for the next one; destroyed ones are skipped, never freed mid-walk.
  const std::size_t count = components_.size();
  // The second bound matters if a callback leads to the list being compacted and so made shorter.
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->dead_ || !c->activated_ || c->destroyPending_) continue;
    if (!c->object_->activeInHierarchy_ || c->object_->destroyPending_) continue;
    Dispatch(c, callback, [&] { fn(*c); });
  }
}

template <class Entry, class Fn>
void Runtime::RunWalk(std::vector<Entry>& walk, const char* callback, Fn&& fn) {
  // By index with the count fixed at the start: components added meanwhile wait for the next walk, and nothing is
  // removed from the list before the end of the frame.
  // Each call is dispatched as Dispatch would (the frame calls it at depth 0, so each is outermost and its progress
  // is committed after it), but the depth is raised once for the walk: counting it up and down around every call
  // made a chain through memory that cost more than the call.
  const std::size_t count = walk.size();
  ++dispatchDepth_;
  for (std::size_t i = 0; i < count; ++i) {
    // Pools keep a world built in one go in walk order; records reused after frees are not, and fetching the next
    // ones early hides most of their wait.
    if (i + 8 < count) {
      __builtin_prefetch(walk[i + 8].component);
      __builtin_prefetch(walk[i + 8].object);
    }
    // A copy, because a callback that adds a component can make the vector reallocate and leave a
    // reference dangling.
    const Entry entry = walk[i];
    Component* c = entry.component;
    // A component activated after this frame's RunFirstFrames is passed over until it has had
    // OnFirstFrame.
    if (c->dead_ || !c->activated_ || c->destroyPending_ || !c->firstFrameDone_) continue;
    if (!entry.object->activeInHierarchy_ || entry.object->destroyPending_) continue;
    auto call = [&] { fn(*entry.calls); };
    Guarded(c, callback, call);
    if (settings_->HasUncommittedProgress()) {
      // Lowered so that the save and its observers run at the depth they would have after a single
      // outermost call.
      --dispatchDepth_;
      CommitProgress();
      ++dispatchDepth_;
    }
  }
  --dispatchDepth_;
}

// Work without a component, such as a hand-over, passes null. Otherwise the line reads like:
// Door.OnFrame on "Gate" failed: reason.
void Runtime::ReportCallbackError(const Component* c, std::string_view callback, const char* what) {
  if (!c) {
    Log(std::string(callback) + " failed: " + what);
    return;
  }
  Log(c->Type().Name() + "." + std::string(callback) + " on \"" + (c->object_ ? c->object_->Name() : std::string("?")) +
      "\" failed: " + what);
}

// The device state changes before the callbacks, so they read the new value. The save comes after
// them to include what they wrote, and is made whether or not progress is uncommitted.
void Runtime::SetFocus(bool focused) {
  device_.focused = focused;
  ForEachRunning("OnFocusChanged", [focused](Component& c) { c.OnFocusChanged(focused); });
  if (!focused) settings_->Save();
}

// The flag is set first, so calling Quit again from OnAppQuit does nothing. Saving last takes in
// what the callbacks wrote.
void Runtime::Quit() {
  if (quitDone_) return;
  quitDone_ = true;
  ForEachRunning("OnAppQuit", [](Component& c) { c.OnAppQuit(); });
  Trace("quit", nlohmann::ordered_json::object());
  settings_->Save();
}

// Components activated by these calls join the emptied queue and get their turn next frame.
void Runtime::RunFirstFrames() {
  auto queue = std::move(firstFrameQueue_);
  firstFrameQueue_.clear();
  for (const ComponentRefBase& ref : queue) {
    Component* c = ref.GetComponent();
    if (!c) continue;
    // Cleared even if the component is inactive now, so that ActivateComponent can queue it again
    // later.
    c->firstFrameQueued_ = false;
    if (c->firstFrameDone_ || !c->IsActiveAndEnabled()) continue;
    c->firstFrameDone_ = true;
    Dispatch(c, "OnFirstFrame", [c] { c->OnFirstFrame(); });
  }
}

// Turns uneven frame times into equal steps. With a step of 0.02 and a frame of 0.05, two steps
// run and about 0.01 is carried over to the next frame.
void Runtime::RunPhysics() {
  if (paused_ || clock_.timeScale <= 0 || clock_.fixedStep <= 0) return;
  fixedAccumulator_ += clock_.deltaTime;
  int steps = 0;
  while (fixedAccumulator_ + kStepEpsilon >= clock_.fixedStep) {
    if (steps == clock_.maxStepsPerFrame) {
      fixedAccumulator_ = 0;  // a slow frame drops the steps it cannot afford
      break;
    }
    fixedAccumulator_ -= clock_.fixedStep;
    ++steps;
    // Advanced before the calls, so OnPhysicsStep reads the time at the end of its step. The calls
    // come before the simulation step so that what they set takes part in it.
    clock_.fixedTime += clock_.fixedStep;
    RunWalk(physicsWalk_, "OnPhysicsStep", [](PhysicsStepCalls& c) { c.OnPhysicsStep(); });
    if (physics_) {
      physics_->Step(clock_.fixedStep);
      physics_->DispatchContacts();
    }
  }
}

// Work posted while this batch runs waits for the next frame.
void Runtime::RunHandOvers() {
  for (auto& work : handOver_->TakeAll()) Dispatch(nullptr, "hand-over", work);
}

// Later stages rely on earlier ones: late calls come after frame calls, routines and tweens, and
// presentation after all of them. A nested call is refused, as it would free objects that the
// outer frame is still walking.
void Runtime::Frame(double unscaledSeconds) {
  CheckThread("Frame");
  if (dispatchDepth_ > 0) {
    ENGINE_ASSERT(false, "Frame cannot run from inside game code");
    return;
  }
  Runtime* saved = gCurrent;
  gCurrent = this;
  // Written as a negation so that NaN becomes 0 as well as negative times.
  if (!(unscaledSeconds > 0)) unscaledSeconds = 0;
  ++clock_.frame;
  clock_.unscaledDeltaTime = unscaledSeconds;
  // With a scale of 0.5, a frame of 0.016 gives a deltaTime of 0.008, while unscaledDeltaTime
  // stays 0.016.
  clock_.deltaTime = paused_ ? 0.0 : unscaledSeconds * clock_.timeScale;
  clock_.time += clock_.deltaTime;
  clock_.realTime += unscaledSeconds;
  input_ = {};

  // Before the first frames, so that components activated by a scene change get theirs in this
  // same frame.
  scenes_.ApplyPending();
  RunFirstFrames();
  RunPhysics();
  RunHandOvers();
  if (inputStep_) inputStep_();
  RunWalk(frameWalk_, "OnFrame", [](FrameCalls& c) { c.OnFrame(); });
  scheduler_->RunDue();
  tweens_->Advance(clock_);
  RunWalk(lateWalk_, "OnLateFrame", [](LateFrameCalls& c) { c.OnLateFrame(); });
  if (presentStep_) presentStep_();
  // Last, so that objects destroyed during the frame stay in memory until each walk is over.
  DestroyPending();
  RestoreCurrent(saved);
}

}  // namespace engine
