#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace engine {

class Runtime;

// Progress of a scene load started in the background.
class SceneLoad {
 public:
  const std::string& SceneName() const { return name_; }
  // 0 to 0.9 while loading or held back, 1 once the scene has replaced the old one.
  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  bool AllowActivation() const { return allowActivation_; }
  // Once allowed and loaded, the scene replaces the current one at the next frame.
  void SetAllowActivation(bool allow);

 private:
  friend class SceneManager;
  std::string name_;
  double startRealTime_ = 0;
  std::int64_t allowedFrame_ = -1;
  float progress_ = 0;
  bool allowActivation_ = true;
  bool done_ = false;
  Runtime* runtime_ = nullptr;
};

// Scenes are built by registered builders. Loads replace every object not marked persistent at the next frame.
class SceneManager {
 public:
  using Builder = std::function<void(Runtime&)>;
  using LoadedListener = std::function<void(const std::string& sceneName)>;

  explicit SceneManager(Runtime& runtime) : runtime_(runtime) {}
  // The runtime whose scenes these are (the game sets up its stored settings when it registers its scenes).
  Runtime& Owner() const { return runtime_; }

  void Register(const std::string& name, Builder builder);
  bool Has(const std::string& name) const { return builders_.count(name) != 0; }

  // Replaces the scene at the next frame's scene step. Unknown names are a programmer error.
  void Load(const std::string& name);
  // Starts loading in the background; the load waits at 0.9 while activation is held back.
  std::shared_ptr<SceneLoad> LoadInBackground(const std::string& name, bool allowActivation = true);

  // Name of the scene that is active; empty before the first load.
  const std::string& ActiveSceneName() const { return activeName_; }
  int ActiveSceneId() const { return activeId_; }

  // Runs after every scene replacement, once the new scene's objects are created and activated. The listener lives
  // as long as `owner`.
  void AddLoadedListener(const ComponentRefBase& owner, LoadedListener listener);

  // Simulated time a background load takes before it can be activated, in real seconds.
  void SetBackgroundLoadSeconds(double seconds) { backgroundLoadSeconds_ = seconds; }

  // While held (a modal full-screen video plays), no background load replaces the scene; one allowed meanwhile does
  // at the first frame after the hold ends. Plain loads are not held.
  void SetModalHold(bool held) { modalHold_ = held; }
  bool ModalHold() const { return modalHold_; }

  // Frame step 2.
  void ApplyPending();

 private:
  void Replace(const std::string& name, const char* how);

  Runtime& runtime_;
  std::map<std::string, Builder> builders_;
  std::string pending_;
  std::vector<std::shared_ptr<SceneLoad>> background_;
  std::vector<std::pair<ComponentRefBase, LoadedListener>> listeners_;
  std::string activeName_;
  int activeId_ = 0;
  int nextId_ = 1;
  double backgroundLoadSeconds_ = 0.5;
  bool modalHold_ = false;
};

}  // namespace engine
