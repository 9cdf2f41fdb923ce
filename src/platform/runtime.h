#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/component.h"
#include "platform/handle.h"
#include "platform/random.h"
#include "platform/resources.h"
#include "platform/scene_manager.h"
#include "platform/scene_object.h"
#include "platform/stored_settings.h"
#include "platform/trace.h"

namespace engine {

class Scheduler;

class Tweens;

// Physics plugs in here (frame step 4); without one, only the physics-step calls run.
class PhysicsSimulation {
 public:
  virtual ~PhysicsSimulation() = default;
  virtual void Step(double seconds) = 0;
  // Trigger and collision calls gathered during Step.
  virtual void DispatchContacts() = 0;
};

// Input of the current frame, filled by the frame source before step 5 and cleared at the next frame's start.
struct InputState {
  int touchesBegan = 0;  // screen touches that started this frame
  // The driving controls as the keys hold them this frame: throttle -1 (brake, then back) to 1 (forward), steering
  // -1 (left) to 1 (right), brake 0 to 1; a camera-view press this frame.
  float throttle = 0;
  float steering = 0;
  float brake = 0;
  bool nextCameraView = false;
  // The same as a gamepad holds them (the player vehicle's intent keeps keys and gamepad apart).
  float gamepadThrottle = 0;
  float gamepadSteering = 0;
  float gamepadBrake = 0;
  // A press this frame asking for the player's car to be put back on the road (from the gamepad when the flag says).
  bool resetVehicle = false;
  bool resetFromGamepad = false;
  // The horn held this frame (H, a gamepad's left shoulder); the car's sound reads it, the driving does not.
  bool horn = false;
};

// The device as the game sees it.
struct DeviceState {
  bool networkReachable = true;
  bool focused = true;
};

// Work handed to the main thread from any thread. It outlives its runtime so that a late poster is safe: work posted
// after the runtime is gone is dropped.
class HandOverQueue {
 public:
  // Thread-safe. False (and the work dropped) once the runtime is gone.
  bool Post(std::function<void()> work);
  std::size_t Pending() const;

 private:
  friend class Runtime;
  std::vector<std::function<void()>> TakeAll();
  void Close();

  mutable std::mutex mutex_;
  std::vector<std::function<void()>> work_;
  bool closed_ = false;
};

// Everything process-wide: the scene tree, clocks, scenes, timed routines, tweens, stored settings, services.
// Each thread has its own current runtime: creating one makes it current on its thread, destroying it makes the most
// recently created runtime still alive on that thread current again (whatever the order of destruction). A runtime is
// used only on the thread that created it; work from other threads reaches it through Post.
//
// Changing the world from game code. Every piece of game code (frame walks, routines and their conditions, delayed
// calls, tweens, scene builders, scene-loaded listeners, UI listeners, hub handlers, physics contacts, hand-overs)
// runs through Dispatch, which guards it and marks the world as being walked. What game code may ask for meanwhile,
// and when it takes effect:
//
// | change                                  | takes effect                                                           |
// |-----------------------------------------|------------------------------------------------------------------------|
// | CreateObject, Copy, AddComponent        | at once: creation and activation calls run before the call returns;    |
// |                                         | a walk under way does not reach it, the next one does                  |
// | SetActive, SetEnabled                   | at once, with their activation or deactivation calls                   |
// | Destroy (object or component)           | queued: skipped by every later call of the frame, destruction calls    |
// |                                         | and freeing at step 11 (at once on scene unload)                       |
// | SetParent                               | at once; an object moved under one being destroyed goes with it        |
// | SetParent of an object being destroyed  | refused (assertion): destruction is final, so it stays where it is     |
// | SetParent under its own descendant      | refused (assertion)                                                    |
// | SceneManager::Load, background loads    | queued: applied at step 2 of the next frame                            |
// | StartRoutine, CallLater, tweens         | at once; the first wait or tween step is in the next frame             |
// | Post (any thread)                       | queued: run at step 5 (the next frame's when posted after step 5)      |
// | Frame, destroying the runtime           | refused (assertion) from inside game code                              |
class Runtime {
 public:
  struct Options {
    std::filesystem::path contentDir = Resources::DefaultContentDir();
    std::uint64_t seed = 1;
    std::unique_ptr<StoredSettings> settings;  // in-memory store when empty
    TraceSink* trace = nullptr;                // not owned; may be null
    bool echoLog = false;                      // also print log lines to standard error
  };

  Runtime();
  explicit Runtime(Options options);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  static Runtime& Current();
  static Runtime* CurrentOrNull();
  // Unique among every runtime of the process, never reused; handles carry it.
  std::uint32_t Id() const { return id_; }

  // One frame of `unscaledSeconds` real time, in the frame order of the engine contract.
  void Frame(double unscaledSeconds);
  // Called at frame step 5 (input) and step 10 (render or trace flush).
  void SetInputStep(std::function<void()> step) { inputStep_ = std::move(step); }
  void SetPresentStep(std::function<void()> step) { presentStep_ = std::move(step); }

  // Scene objects. A new object joins the active scene (or the scene being built) as a root or under `parent`.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr, bool active = true);
  // Destruction is deferred to the end of the frame; the object is skipped by every later call of this frame.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  // Copies a template's hierarchy and components under `parent`. References inside the copy that pointed into the
  // template are redirected to the copy; others are kept. An active copy is created and activated before return.
  SceneObject& Copy(const SceneObject& original, SceneObject* parent = nullptr);
  // Keeps a root object (and its subtree) through every later scene load.
  void MarkPersistent(SceneObject& object);

  // The first enabled component of type T (or derived) on an object active in the hierarchy, in component creation
  // order, searching every loaded scene, persistent objects included. Kept per type, so the cost does not grow with
  // the world.
  template <class T>
  T* FindFirstActive() const {
    const std::vector<TypeList*>& lists =
        TypesMatching(std::type_index(typeid(T)), [](Component& c) { return dynamic_cast<T*>(&c) != nullptr; });
    Component* best = FirstActiveIn(lists);
    return best ? dynamic_cast<T*>(best) : nullptr;
  }
  // First active, enabled component whose type is named `typeName`.
  Component* FindFirstActiveByTypeName(const std::string& typeName) const;
  SceneObject* FindWithTag(const std::string& tag) const;
  // Objects keep their tag as a number: the tags used in this runtime, each text once (0 is "Untagged"). The text
  // of a number stays valid for the runtime's life.
  std::uint32_t TagNumber(const std::string& tag);
  const std::string& TagText(std::uint32_t number) const { return tagTexts_[number]; }
  SceneObject* FindByName(const std::string& name) const;
  // The object at a path of names from a root, "Root/Child/Grandchild": the first root of that name (the active
  // scene's, then persistent ones, in creation order), then children by name; inactive objects count. nullptr when
  // no object is there.
  SceneObject* FindByPath(const std::string& path) const;
  // Root objects of the active scene, then persistent roots, in creation order.
  std::vector<SceneObject*> Roots() const;
  // Every live object in creation order.
  std::vector<SceneObject*> LiveObjects() const;

  // Time.
  const Clock& Time() const { return clock_; }
  void SetTimeScale(double scale);
  // The game paused (its pause dialog up): scaled time stands still whatever the time scale is, so no physics step,
  // scaled routine, delayed call or scaled tween runs; unscaled time and real-time waits go on. Independent of the
  // time scale, so that something setting the scale meanwhile (an ad's loader) does not unpause the game. Traced
  // as a "pause" record when it changes.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }
  void SetFixedStep(double seconds) { clock_.fixedStep = seconds; }
  void SetPhysics(PhysicsSimulation* physics) { physics_ = physics; }

  SceneManager& Scenes() { return scenes_; }
  Scheduler& Routines() { return *scheduler_; }
  Tweens& TweenSystem() { return *tweens_; }
  StoredSettings& Settings() { return *settings_; }
  Random& Rng() { return random_; }
  const Resources& Content() const { return resources_; }
  InputState& Input() { return input_; }
  DeviceState& Device() { return device_; }

  // The engine's debug log.
  void Log(const std::string& text);
  // Adds a record to the trace, when one is attached.
  void Trace(std::string_view kind, nlohmann::ordered_json fields);
  bool Tracing() const { return trace_ != nullptr; }

  // Focus changes reach every running component at once.
  void SetFocus(bool focused);
  // Asks the frame source to end the run after this frame.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // The quit calls, the trace record and a final save of the stored settings; runs once.
  void Quit();
  // Saves the stored settings now, when progress of the commit policy waits for the disk.
  void CommitProgress();
  // Saves of the stored settings that failed in this run, and the reason of the last one.
  int FailedSaves() const { return failedSaves_; }
  const StoredSettings::SaveOutcome& LastSaveFailure() const { return lastSaveFailure_; }
  // True while the last save failed and no later save has succeeded.
  bool SavesFailing() const { return savesFailing_; }
  // Told of every save of the stored settings that had changes, after the runtime has traced it (a frame source
  // that must carry a save further, to a browser's lasting storage, listens here).
  void SetSaveListener(std::function<void(const StoredSettings::SaveOutcome&)> listener) {
    saveListener_ = std::move(listener);
  }

  // The dispatcher: runs one piece of game code for `owner` (may be null) named `callback`. An exception it lets
  // escape is logged with the component and callback and ends only that call, so one faulty piece cannot stop the
  // frame. Returns false when it threw.
  // Progress written by the outermost piece of game code is committed when it returns, as one transaction (a
  // purchase's price and its unlock land together), before any trace record of it reaches the trace's file.
  template <class F>
  bool Dispatch(const Component* owner, std::string_view callback, F&& f) {
    ++dispatchDepth_;
    const bool ok = Guarded(owner, callback, f);
    if (--dispatchDepth_ == 0 && settings_->HasUncommittedProgress()) CommitProgress();
    return ok;
  }
  template <class F>
  bool Dispatch(const Component& owner, std::string_view callback, F&& f) {
    return Dispatch(&owner, callback, std::forward<F>(f));
  }
  // True while game code runs (the world is being walked).
  bool InGameCode() const { return dispatchDepth_ > 0; }

  // Thread-safe: runs `work` on this runtime's thread at frame step 5, through the dispatcher.
  void Post(std::function<void()> work) { handOver_->Post(std::move(work)); }
  // The queue itself, for outside services whose threads may outlive the runtime.
  std::shared_ptr<HandOverQueue> HandOver() const { return handOver_; }
  // Asserts (programmer error) when called off the thread that created this runtime.
  void CheckThread(const char* what) const;
  bool OnItsThread() const { return std::this_thread::get_id() == thread_; }
  bool EchoesLog() const { return echoLog_; }
  void SetEchoLog(bool echo) { echoLog_ = echo; }

  // Process-wide values of the game and the package, one per type, created on first use.
  template <class T>
  T& Statics() {
    const std::size_t index = StaticsIndex<T>();
    if (index >= statics_.size()) statics_.resize(index + 1);
    auto& slot = statics_[index];
    if (!slot) {
      slot = std::make_shared<T>();
      staticsOrder_.push_back(index);
    }
    return *static_cast<T*>(slot.get());
  }
  // The same when it was made already, else nullptr (creates nothing).
  template <class T>
  T* FindStatics() const {
    const std::size_t index = StaticsIndex<T>();
    return index < statics_.size() ? static_cast<T*>(statics_[index].get()) : nullptr;
  }

  // Internal to the engine: handle resolution and lifecycle.
  SceneObject* ResolveObject(std::uint32_t index, std::uint32_t generation) const;
  Component* ResolveComponent(std::uint32_t index, std::uint32_t generation) const;
  // Every component of one type, in creation order (destroyed ones until the end of the frame).
  struct TypeList {
    const ComponentType* type = nullptr;
    std::vector<Component*> components;
  };
  // True while a scene builder runs or a template is being copied: lifecycle calls wait until it ends.
  bool Building() const { return buildDepth_ > 0 || holdDepth_ > 0; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneManager;
  friend class ObjectRef;
  friend class ComponentRefBase;

  // What an object's handle and creation order need, kept here rather than in its record.
  struct ObjectSlot {
    std::uint32_t generation = 1;
    std::uint64_t sequence = 0;  // creation order of the object in it (among objects and components)
    std::unique_ptr<SceneObject> object;
  };
  std::uint64_t SequenceOf(const SceneObject& object) const { return objectSlots_[object.slot_].sequence; }
  struct ComponentSlot {
    std::uint32_t generation = 1;
    std::uint64_t sequence = 0;  // creation order of the component in it (among objects and components)
    Component* component = nullptr;
  };
  std::uint64_t SequenceOf(const Component& component) const { return componentSlots_[component.slot_].sequence; }

  void RegisterComponent(SceneObject& object, Component& component);
  const std::vector<TypeList*>& TypesMatching(std::type_index query, bool (*test)(Component&)) const;
  Component* FirstActiveIn(const std::vector<TypeList*>& lists) const;
  // Frees what DestroyNow released and drops it from every list: one pass per frame, not one per object.
  void Compact();
  void RunHandOvers();
  // Creation and activation for the part of the tree under `root` that is active in the hierarchy.
  void ActivateTree(SceneObject& root);
  // Deactivation calls and the end of timed routines for one object that left the active state.
  void DeactivateTree(SceneObject& object);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  void CollectActive(SceneObject& root, std::vector<SceneObject*>& out) const;
  // Every object of the subtree, depth first.
  void CollectSubtree(SceneObject& top, std::vector<SceneObject*>& out) const;
  void MarkDestroyed(SceneObject& object);
  void DestroyNow(SceneObject& object);
  void DestroyPending();
  void UnloadScene(int sceneId);
  void BeginBuild(int sceneId);
  void EndBuild();
  void RunFirstFrames();
  void RunPhysics();
  // Calls `fn` on every running component (created, activated, enabled, on an object active in the hierarchy).
  template <class Fn>
  void ForEachRunning(const char* callback, Fn&& fn);
  // The per-step walks hold only components whose type derives from the walk's interface.
  template <class Entry, class Fn>
  void RunWalk(std::vector<Entry>& walk, const char* callback, Fn&& fn);
  void ReportCallbackError(const Component* c, std::string_view callback, const char* what);
  // Dispatch's guard alone, without its depth count and commit (the frame walks hold those around the whole walk).
  template <class F>
  bool Guarded(const Component* owner, std::string_view callback, F& f) {
    try {
      f();
      return true;
    } catch (const std::exception& e) {
      ReportCallbackError(owner, callback, e.what());
    } catch (...) {
      ReportCallbackError(owner, callback, "unknown error");
    }
    return false;
  }
  SceneObject& CopyTree(const SceneObject& original, SceneObject* parent,
                        std::map<const SceneObject*, ObjectRef>& objects,
                        std::map<const Component*, ComponentRefBase>& components);
  void ReleaseComponentSlot(Component& component);

  std::uint32_t id_ = 0;
  std::thread::id thread_;
  int dispatchDepth_ = 0;
  Clock clock_;
  std::deque<std::string> tagTexts_{"Untagged"};
  std::unordered_map<std::string, std::uint32_t> tagNumbers_{{"Untagged", 0}};
  std::vector<ObjectSlot> objectSlots_;
  std::vector<std::uint32_t> freeObjectSlots_;
  std::vector<ComponentSlot> componentSlots_;
  std::vector<std::uint32_t> freeComponentSlots_;
  std::vector<Component*> components_;  // live components in creation order
  // Per walk, the components that take its call, in creation order, with their object and interface fetched once.
  template <class Calls>
  struct WalkEntry {
    Component* component;
    SceneObject* object;
    Calls* calls;
  };
  std::vector<WalkEntry<PhysicsStepCalls>> physicsWalk_;
  std::vector<WalkEntry<FrameCalls>> frameWalk_;
  std::vector<WalkEntry<LateFrameCalls>> lateWalk_;
  std::unordered_map<const ComponentType*, std::unique_ptr<TypeList>> types_;
  std::unordered_map<std::string, TypeList*> typesByName_;
  struct MatchCache {
    std::size_t typeCount = 0;  // types_ size when computed
    std::vector<TypeList*> lists;
    std::vector<TypeList*> undecided;  // empty when asked; decided once they have a member
  };
  mutable std::unordered_map<std::type_index, MatchCache> matchCache_;
  std::vector<std::unique_ptr<SceneObject>> released_;  // freed by Compact
  std::vector<std::unique_ptr<Component>> releasedComponents_;
  bool needsCompact_ = false;
  std::vector<SceneObject*> objects_;  // live objects in creation order
  // The stack of the tree walks that run no game code, kept so that a despawn or an unload does not allocate one
  // per object.
  mutable std::vector<SceneObject*> walkStack_;
  std::vector<ComponentRefBase> firstFrameQueue_;
  std::vector<ObjectRef> destroyQueue_;
  std::vector<ComponentRefBase> componentDestroyQueue_;
  std::uint64_t nextSequence_ = 1;
  int persistentSceneId_ = -1;
  int buildSceneId_ = 0;
  int buildDepth_ = 0;
  int holdDepth_ = 0;
  std::uint64_t buildStartSequence_ = 0;
  double fixedAccumulator_ = 0;
  bool paused_ = false;
  std::vector<ObjectRef> builtRoots_;
  bool quitRequested_ = false;
  bool quitDone_ = false;
  int failedSaves_ = 0;
  bool savesFailing_ = false;
  StoredSettings::SaveOutcome lastSaveFailure_;
  std::function<void(const StoredSettings::SaveOutcome&)> saveListener_;

  SceneManager scenes_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<Tweens> tweens_;
  std::unique_ptr<StoredSettings> settings_;
  Random random_;
  Resources resources_;
  InputState input_;
  DeviceState device_;
  TraceSink* trace_ = nullptr;
  bool echoLog_ = false;
  PhysicsSimulation* physics_ = nullptr;
  std::function<void()> inputStep_;
  std::function<void()> presentStep_;
  // By a per-type index, so that hot paths (a registry fetched per call) pay no lookup; freed newest first.
  template <class T>
  static std::size_t StaticsIndex() {
    static const std::size_t index = NextStaticsIndex();
    return index;
  }
  static std::size_t NextStaticsIndex();
  std::vector<std::shared_ptr<void>> statics_;
  std::vector<std::size_t> staticsOrder_;
  std::shared_ptr<HandOverQueue> handOver_ = std::make_shared<HandOverQueue>();
};

// The shipped programs' handler of programmer errors (tests and debug builds keep the loud default): an error that
// game code, content or a script can reach is written with its place to standard error and as a `log` record of the
// thread's runtime, and the call that made it is refused (each assertion of the engine refuses its call after it);
// the frame goes on. With no runtime on the calling thread (a runtime or the stored settings used from another
// thread), nothing can be refused safely: it aborts as the default does.
void InstallRefusingAssertHandler();

}  // namespace engine
