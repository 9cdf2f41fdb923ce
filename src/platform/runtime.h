#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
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
};

// The device as the game sees it.
struct DeviceState {
  bool networkReachable = true;
  bool focused = true;
};

// Everything process-wide: the scene tree, clocks, scenes, timed routines, tweens, stored settings, services.
// Exactly one is current per thread of use; creating a runtime makes it current, destroying it restores the previous.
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

  // Searches every loaded scene, persistent objects included, in creation order.
  template <class T>
  T* FindFirstActive() const {
    for (SceneObject* object : LiveObjects())
      if (object->ActiveInHierarchy())
        for (const auto& c : object->Components())
          if (!c->IsDestroyed() && c->Enabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // First active, enabled component whose type is named `typeName`.
  Component* FindFirstActiveByTypeName(const std::string& typeName) const;
  SceneObject* FindWithTag(const std::string& tag) const;
  SceneObject* FindByName(const std::string& name) const;
  // Root objects of the active scene, then persistent roots, in creation order.
  std::vector<SceneObject*> Roots() const;
  // Every live object in creation order.
  std::vector<SceneObject*> LiveObjects() const;

  // Time.
  const Clock& Time() const { return clock_; }
  void SetTimeScale(double scale);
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

  // Runs one component callback; an exception it lets escape is logged and ends only that call, so one faulty
  // component cannot stop the frame.
  template <class F>
  void Guarded(const Component& c, const char* callback, F&& f) {
    try {
      f();
    } catch (const std::exception& e) {
      ReportCallbackError(c, callback, e.what());
    } catch (...) {
      ReportCallbackError(c, callback, "unknown error");
    }
  }

  // Process-wide values of the game and the package, one per type, created on first use.
  template <class T>
  T& Statics() {
    auto& slot = statics_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return *std::static_pointer_cast<T>(slot);
  }

  // Internal to the engine: handle resolution and lifecycle.
  SceneObject* ResolveObject(std::uint32_t index, std::uint32_t generation) const;
  Component* ResolveComponent(std::uint32_t index, std::uint32_t generation) const;
  // True while a scene builder runs or a template is being copied: lifecycle calls wait until it ends.
  bool Building() const { return buildDepth_ > 0 || holdDepth_ > 0; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneManager;

  struct ObjectSlot {
    std::uint32_t generation = 1;
    std::unique_ptr<SceneObject> object;
  };
  struct ComponentSlot {
    std::uint32_t generation = 1;
    Component* component = nullptr;
  };

  void RegisterComponent(SceneObject& object, Component& component);
  // Creation and activation for the part of the tree under `root` that is active in the hierarchy.
  void ActivateTree(SceneObject& root);
  // Deactivation calls and the end of timed routines for one object that left the active state.
  void DeactivateTree(SceneObject& object);
  void ActivateComponent(Component& component);
  void DeactivateComponent(Component& component);
  void CollectActive(SceneObject& root, std::vector<SceneObject*>& out) const;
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
  // The per-step walks keep only components whose type takes the call; `skip` is the flag that says it does not.
  enum class Walk { PhysicsStep, Frame, LateFrame };
  template <class Fn>
  void RunWalk(Walk step, bool Component::*skip, const char* callback, Fn&& fn);
  void ReportCallbackError(const Component& c, const char* callback, const char* what);
  SceneObject& CopyTree(const SceneObject& original, SceneObject* parent, std::map<std::uint64_t, ObjectRef>& objects,
                        std::map<std::uint64_t, ComponentRefBase>& components);
  void ReleaseComponentSlot(Component& component);

  Runtime* previous_ = nullptr;
  Clock clock_;
  std::vector<ObjectSlot> objectSlots_;
  std::vector<std::uint32_t> freeObjectSlots_;
  std::vector<ComponentSlot> componentSlots_;
  std::vector<std::uint32_t> freeComponentSlots_;
  std::vector<Component*> components_;  // live components in creation order
  // Per Walk, the components that may take its call, in creation order. The object is kept beside the component
  // so the two are fetched together.
  struct WalkEntry {
    Component* component;
    SceneObject* object;
  };
  std::vector<WalkEntry> walks_[3];
  std::vector<SceneObject*> objects_;   // live objects in creation order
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
  std::vector<ObjectRef> builtRoots_;
  bool quitRequested_ = false;
  bool quitDone_ = false;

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
  std::map<std::type_index, std::shared_ptr<void>> statics_;
};

}  // namespace engine
