/*
 * Queues scene changes and carries out at most one per frame. Requests made during a frame only
 * record a name or a timed background entry; ApplyPending later updates the progress of those
 * entries and picks one change. Replace then unloads the old scene, saves unsaved settings, runs
 * the builder between BeginBuild and EndBuild, and finally tells the listeners.
 */
#include "platform/scene_manager.h"

#include <nlohmann/json.hpp>

#include "platform/assert.h"
#include "platform/runtime.h"

namespace engine {
namespace {

nlohmann::ordered_json SceneRecord(const std::string& name, const char* how) {
  nlohmann::ordered_json fields;
  fields["name"] = name;
  fields["how"] = how;
  return fields;
}

}  // namespace

void SceneLoad::SetAllowActivation(bool allow) {
  // Only the change from held to allowed stamps the frame, so repeating the call does not postpone
  // activation.
  if (allow && !allowActivation_) allowedFrame_ = runtime_->Time().frame;
  allowActivation_ = allow;
}

void SceneManager::Register(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }

void SceneManager::Load(const std::string& name) {
  ENGINE_ASSERT(Has(name), "no scene named \"" + name + "\" is registered");
  // A single name is kept, so the last Load before the scene step wins.
  if (Has(name)) pending_ = name;
}

std::shared_ptr<SceneLoad> SceneManager::LoadInBackground(const std::string& name, bool allowActivation) {
  ENGINE_ASSERT(Has(name), "no scene named \"" + name + "\" is registered");
  auto load = std::make_shared<SceneLoad>();
  load->name_ = name;
  load->runtime_ = &runtime_;
  load->startRealTime_ = runtime_.Time().realTime;
  load->allowActivation_ = allowActivation;
  load->allowedFrame_ = runtime_.Time().frame;
  // An unknown name yields a load already done but never queued, so a caller waiting on it does
  // not hang.
  if (!Has(name)) {
    load->done_ = true;
    return load;
  }
  background_.push_back(load);
  runtime_.Trace("scene", SceneRecord(name, "async"));
  return load;
}

void SceneManager::AddLoadedListener(const ComponentRefBase& owner, LoadedListener listener) {
  listeners_.emplace_back(owner, std::move(listener));
}

void SceneManager::ApplyPending() {
  const Clock& clock = runtime_.Time();
  std::shared_ptr<SceneLoad> activate;
  for (auto& load : background_) {
    double elapsed = clock.realTime - load->startRealTime_;
    bool loaded = elapsed + 1e-9 >= backgroundLoadSeconds_;
    load->progress_ =
        loaded || backgroundLoadSeconds_ <= 0 ? 0.9f : static_cast<float>(0.9 * elapsed / backgroundLoadSeconds_);
    if (!activate && !modalHold_ && loaded && load->allowActivation_ && load->allowedFrame_ < clock.frame)
      activate = load;
  }
  // One replacement per frame; a plain load goes first.
  if (!pending_.empty()) {
    // Emptied before Replace so that a Load made by the builder or a listener stays queued for the
    // next frame.
    std::string name = std::move(pending_);
    pending_.clear();
    Replace(name, "load");
    return;
  }
  if (activate) {
    std::erase(background_, activate);
    activate->progress_ = 1.0f;
    activate->done_ = true;
    Replace(activate->name_, "activate");
  }
}

void SceneManager::Replace(const std::string& name, const char* how) {
  runtime_.UnloadScene(activeId_);
  // A scene change is one of the moments the stored settings reach the disk (with quit and focus loss).
  if (runtime_.Settings().HasUnsavedChanges()) runtime_.Settings().Save();
  activeId_ = nextId_++;
  activeName_ = name;
  runtime_.Trace("scene", SceneRecord(name, how));
  runtime_.BeginBuild(activeId_);
  // A builder that throws leaves what it made so far; the build still ends, so the runtime goes on.
  const Builder builder = builders_.at(name);
  runtime_.Dispatch(nullptr, "Scene builder \"" + name + "\"", [&] { builder(runtime_); });
  runtime_.EndBuild();
  std::erase_if(listeners_, [](const auto& l) { return l.first.GetComponent() == nullptr; });
  // Iterates over a copy because a listener may add another, which is first called at the next
  // replacement.
  auto listeners = listeners_;
  for (auto& entry : listeners) {
    const LoadedListener& listener = entry.second;
    if (Component* c = entry.first.GetComponent(); c && !c->IsDestroyed())
      runtime_.Dispatch(c, "scene-loaded listener", [&] { listener(name); });
  }
}

}  // namespace engine
