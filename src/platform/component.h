#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/block_pool.h"
#include "platform/handle.h"
#include "platform/operation.h"
#include "platform/routine.h"

namespace engine {

class SceneObject;
class Runtime;
class Collider;
struct Collision;

// Opt-in to the per-step walks. A component type takes part in a walk only when it derives from that walk's
// interface, so the choice is explicit and an override may call whatever it likes:
//   class Spinner : public ComponentOf<Spinner>, public FrameCalls { void OnFrame() override; };
class FrameCalls {
 public:
  virtual ~FrameCalls() = default;

 protected:
  friend class Runtime;
  virtual void OnFrame() = 0;  // frame step 6
};
class LateFrameCalls {
 public:
  virtual ~LateFrameCalls() = default;

 protected:
  friend class Runtime;
  virtual void OnLateFrame() = 0;  // frame step 9
};
class PhysicsStepCalls {
 public:
  virtual ~PhysicsStepCalls() = default;

 protected:
  friend class Runtime;
  virtual void OnPhysicsStep() = 0;  // frame step 4, per fixed step
};

// Base of every component. The callbacks, in the order the runtime makes them:
//
// | callback           | when                                                         | order / repeats         |
// |--------------------|--------------------------------------------------------------|-------------------------|
// | OnCreated          | its object is active in the hierarchy for the first time (at | once; parent's objects  |
// |                    | once when added to such an object, else deferred); even when | before children's       |
// |                    | disabled                                                     |                         |
// | OnActivated        | after OnCreated, and each time it becomes active and enabled | parent before children  |
// |                    | again                                                        |                         |
// | OnFirstFrame       | frame step 3 of the frame after its first activation         | once; activation order  |
// | OnPhysicsStep      | frame step 4, once per fixed step due, before the simulation | creation order          |
// |                    | step (types deriving from PhysicsStepCalls)                  |                         |
// | OnTrigger*/        | frame step 4, after the simulation step, gathered during it  | per contact             |
// | OnCollisionStarted |                                                              |                         |
// | hand-overs         | frame step 5, before input: work posted from any thread      | posting order           |
// | OnFrame            | frame step 6, every frame once its first frame has run       | creation order          |
// |                    | (types deriving from FrameCalls)                             |                         |
// | OnLateFrame        | frame step 9 (types deriving from LateFrameCalls)            | creation order          |
// | OnFocusChanged     | the app gains or loses focus                                 | creation order          |
// | OnAppQuit          | the app quits                                                | creation order          |
// | OnDeactivated      | its object leaves the hierarchy's active state, it is        | parent before children  |
// |                    | disabled, or before destruction; only after an OnActivated   |                         |
// | OnDestroyed        | frame step 11 of the frame it was destroyed in (at once on   | once; only if created   |
// |                    | scene unload); its handles read as empty afterwards          |                         |
//
// Per-frame, physics, focus and quit calls reach only components that are enabled, on objects active in the
// hierarchy, whose creation has run. A component is never called re-entrantly by the runtime for the same event.
// Every callback runs through the runtime's dispatcher (Runtime::Dispatch): a throw is logged with the component
// and the callback, and the frame goes on. What callbacks may change in the world, and when it takes effect, is
// the table above Runtime in runtime.h.
class Component {
 public:
  Component() = default;
  // Copies carry settings only: the copy belongs to no object and has run no callbacks.
  Component(const Component& other) : enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  virtual const ComponentType& Type() const = 0;
  virtual std::unique_ptr<Component> Clone() const = 0;
  // Lists every handle field, so that a copied template's inner references can be redirected to the copy.
  virtual void VisitRefs(RefVisitor& visitor) {}

  SceneObject& Object() const { return *object_; }
  Runtime& RT() const { return *runtime_; }  // valid once the component is on an object
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  // True from the moment it or its object is destroyed (the end of frame frees it).
  bool IsDestroyed() const { return destroyPending_ || dead_ || ownerDestroyed_; }

  // Timed routines; starting on an inactive object is refused (logged) and yields an empty handle.
  // A routine made by a member coroutine is started directly:   StartRoutine(Blink(3));
  // A routine made by a lambda must pass the lambda itself, not its call, so that its captures live as long as the
  // routine:                                                    StartRoutine([=, this]() -> Routine { ... });
  // (StartRoutine([=]() -> Routine { ... }()) would leave the routine reading a destroyed closure after its first
  // wait.)
  RoutineHandle StartRoutine(Routine routine);
  // clang-format off
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Routine>) && std::invocable<std::decay_t<F>&> &&
            std::same_as<std::invoke_result_t<std::decay_t<F>&>, Routine>
  RoutineHandle StartRoutine(F&& makeRoutine) {
    // clang-format on
    auto closure = std::make_shared<std::decay_t<F>>(std::forward<F>(makeRoutine));
    if (!CanStartRoutine()) return {};
    Routine routine = (*closure)();
    return StartKept(std::move(routine), std::move(closure));
  }
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Delayed call of one of this type's named operations after `seconds` of scaled time. Survives deactivation, ends
  // with destruction. Naming an operation the type does not list is a programmer error.
  void CallLater(const std::string& operation, double seconds);
  void CancelCall(const std::string& operation);
  void CancelAllCalls();
  bool IsCallPending(const std::string& operation) const;

  // Runs a named operation now; false when the type has no such operation.
  bool CallOperation(const std::string& operation, const OpArg& arg = {});

 protected:
  virtual void OnCreated() {}
  virtual void OnActivated() {}
  virtual void OnDeactivated() {}
  virtual void OnFirstFrame() {}
  virtual void OnTriggerEntered(Collider& other) {}
  virtual void OnTriggerStayed(Collider& other) {}
  virtual void OnTriggerExited(Collider& other) {}
  virtual void OnCollisionStarted(const Collision& collision) {}
  virtual void OnFocusChanged(bool focused) {}
  virtual void OnAppQuit() {}
  virtual void OnDestroyed() {}

 private:
  friend class Runtime;
  friend class SceneObject;
  friend class ComponentRefBase;
  friend class Scheduler;
  friend class PhysicsWorld;  // delivers trigger and collision calls
  template <class, class>
  friend class ComponentOf;

  // Which contact calls its type overrides (bits of ContactCall), so that a delivery passes over components that
  // would only run the empty defaults. A type whose overrides ComponentOf cannot see counts as hearing every call.
  enum ContactCall : unsigned {
    kHearsTriggerEntered = 1,
    kHearsTriggerStayed = 2,
    kHearsTriggerExited = 4,
    kHearsCollisionStarted = 8,
    kHearsEveryContact = 15
  };
  virtual unsigned ContactCalls() const { return kHearsEveryContact; }

  // Set by ComponentOf from the type's bases: the per-step interfaces this component takes part in.
  virtual FrameCalls* AsFrameCalls() { return nullptr; }
  virtual LateFrameCalls* AsLateFrameCalls() { return nullptr; }
  virtual PhysicsStepCalls* AsPhysicsStepCalls() { return nullptr; }
  bool CanStartRoutine() const;
  RoutineHandle StartKept(Routine routine, std::shared_ptr<void> keepAlive);

  // Small, so that a type's components pack the cache lines the frame walks read (its handle's generation and its
  // creation order live in the runtime's slot table, its flags in bits).
  SceneObject* object_ = nullptr;
  Runtime* runtime_ = nullptr;
  std::uint32_t slot_ = 0;
  bool enabled_ : 1 = true;
  bool created_ : 1 = false;
  bool activated_ : 1 = false;
  bool firstFrameDone_ : 1 = false;
  bool firstFrameQueued_ : 1 = false;
  bool destroyPending_ : 1 = false;
  bool dead_ : 1 = false;
  bool ownerDestroyed_ : 1 = false;  // its object (or an ancestor) was destroyed
  bool destroyCalled_ : 1 = false;   // its destruction call has run (or it was never created and needs none)
  std::uint32_t routineCount_ = 0;   // timed routines it owns that have not finished
  std::uint32_t callCount_ = 0;      // delayed calls it owns that are pending
};

// Gives a component class its type record, its copy and its name. `Derived` declares
//   static constexpr const char* kTypeName = "...";
// and, when it has named operations, `static void DescribeOperations(Operations<Derived>&)`.
template <class Derived, class Base = Component>
class ComponentOf : public Base {
 public:
  using Base::Base;

  static const ComponentType& StaticType() {
    static const ComponentType type = [] {
      ComponentType t(Derived::kTypeName);
      if constexpr (requires(Operations<Derived> & ops) { Derived::DescribeOperations(ops); }) {
        Operations<Derived> ops(t);
        Derived::DescribeOperations(ops);
      }
      return t;
    }();
    return type;
  }
  const ComponentType& Type() const override { return StaticType(); }
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }

  // Each type's components come from a pool of their own, so that a walk over them in creation order reads memory
  // in order. A type derived further (a different size) uses the general heap, as do types too large to pool.
  static void* operator new(std::size_t size) {
    BlockPool* pool = PoolFor<Derived>();
    return pool && size == sizeof(Derived) ? pool->Allocate() : ::operator new(size);
  }
  static void operator delete(void* block, std::size_t size) noexcept {
    BlockPool* pool = PoolFor<Derived>();
    if (pool && size == sizeof(Derived))
      pool->Free(block);
    else
      ::operator delete(block);
  }

 private:
  template <class, class>
  friend class ComponentOf;

  // A callback counts as heard unless the type is seen to inherit Component's own empty one: only then does naming
  // it through the type give a pointer to a member of Component. An override kept out of reach counts as heard.
  template <class Member>
  static constexpr unsigned HeardUnlessInherited(unsigned bit) {
    return std::is_same_v<Member, void (Component::*)(Collider&)> ||
                   std::is_same_v<Member, void (Component::*)(const Collision&)>
               ? 0u
               : bit;
  }
  static constexpr unsigned SeenContactCalls() {
    unsigned calls = 0;
    if constexpr (requires { &Derived::OnTriggerEntered; })
      calls |= HeardUnlessInherited<decltype(&Derived::OnTriggerEntered)>(Component::kHearsTriggerEntered);
    else
      calls |= Component::kHearsTriggerEntered;
    if constexpr (requires { &Derived::OnTriggerStayed; })
      calls |= HeardUnlessInherited<decltype(&Derived::OnTriggerStayed)>(Component::kHearsTriggerStayed);
    else
      calls |= Component::kHearsTriggerStayed;
    if constexpr (requires { &Derived::OnTriggerExited; })
      calls |= HeardUnlessInherited<decltype(&Derived::OnTriggerExited)>(Component::kHearsTriggerExited);
    else
      calls |= Component::kHearsTriggerExited;
    if constexpr (requires { &Derived::OnCollisionStarted; })
      calls |= HeardUnlessInherited<decltype(&Derived::OnCollisionStarted)>(Component::kHearsCollisionStarted);
    else
      calls |= Component::kHearsCollisionStarted;
    return calls;
  }
  unsigned ContactCalls() const override {
    static constexpr unsigned kCalls = SeenContactCalls();
    return kCalls;
  }

  FrameCalls* AsFrameCalls() override {
    if constexpr (std::is_base_of_v<FrameCalls, Derived>)
      return static_cast<Derived*>(this);
    else
      return Base::AsFrameCalls();
  }
  LateFrameCalls* AsLateFrameCalls() override {
    if constexpr (std::is_base_of_v<LateFrameCalls, Derived>)
      return static_cast<Derived*>(this);
    else
      return Base::AsLateFrameCalls();
  }
  PhysicsStepCalls* AsPhysicsStepCalls() override {
    if constexpr (std::is_base_of_v<PhysicsStepCalls, Derived>)
      return static_cast<Derived*>(this);
    else
      return Base::AsPhysicsStepCalls();
  }
};

}  // namespace engine
