/*
 * Turns JSON text into an AnimatorController and keeps the parsed result in the runtime by name.
 * Parse reads parameters, states, the default and then transitions, because the later stages check
 * their names against what the earlier ones stored. The Read helpers report bad input by throwing;
 * Parse catches that, along with the JSON library's own errors, and returns null with the message.
 * LoadAnimatorController adds the cache and the logging around it.
 */
#include "platform/media/animator_controller.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/media/content_json.h"
#include "platform/runtime.h"

namespace engine::media {
namespace {

struct AnimatorControllerCache {
  std::map<std::string, std::shared_ptr<const AnimatorController>> controllers;
};

// Tries each ease's EaseName in turn, so spelling and case must match exactly; an unknown name
// throws instead of falling back to a default.
Ease ReadEase(const std::string& text) {
  for (int i = 0; i < kEaseCount; ++i)
    if (text == EaseName(static_cast<Ease>(i))) return static_cast<Ease>(i);
  throw std::runtime_error("unknown ease \"" + text + "\"");
}

// An absent key leaves its optional empty, so a value that is not mentioned stays distinct from
// zero. The contains checks must come first, since [] on a const json object with a missing key is
// undefined.
PoseTarget ReadPoseTarget(const nlohmann::json& j) {
  if (!j.is_object()) throw std::runtime_error("a pose entry must be an object");
  PoseTarget t;
  t.path = j.value("path", std::string());
  if (j.contains("position")) t.position = content::ReadVec3(j["position"], "a pose position");
  if (j.contains("rotation")) t.rotation = content::ReadRotation(j["rotation"], "a pose rotation");
  if (j.contains("scale")) t.scale = content::ReadVec3(j["scale"], "a pose scale");
  if (j.contains("active")) {
    if (!j["active"].is_boolean()) throw std::runtime_error("a pose's active must be true or false");
    // An empty path means the animated object itself; switching that off would deactivate its
    // Animator, which then forgets its current state.
    if (t.path.empty()) throw std::runtime_error("a pose's active flag must name a child (path)");
    t.active = j["active"].get<bool>();
  }
  return t;
}

AnimatorState ReadState(const nlohmann::json& j) {
  if (!j.is_object()) throw std::runtime_error("a state must be an object");
  AnimatorState s;
  s.name = j.value("name", std::string());
  // Transitions use "*" as a wildcard source, so a state of that name could not be told apart from
  // it. An absent name reads as empty and is refused here too.
  if (s.name.empty() || s.name == "*") throw std::runtime_error("a state needs a name other than \"*\"");
  s.clip = j.value("clip", std::string());
  if (j.contains("speed")) s.speed = content::Number(j["speed"], "a state's speed");
  if (j.contains("wrap")) {
    const std::string wrap = j.value("wrap", std::string());
    if (wrap == "loop")
      s.wrap = WrapMode::Loop;
    else if (wrap == "once")
      s.wrap = WrapMode::Once;
    else
      throw std::runtime_error("wrap must be \"once\" or \"loop\"");
  }
  if (j.contains("pose")) {
    if (!s.clip.empty()) throw std::runtime_error("state \"" + s.name + "\" has both a clip and a pose");
    if (!j["pose"].is_array()) throw std::runtime_error("a pose must be an array");
    for (const auto& p : j["pose"]) s.pose.push_back(ReadPoseTarget(p));
  }
  if (j.contains("duration")) {
    s.duration = content::Number(j["duration"], "a state's duration");
    if (s.duration < 0) throw std::runtime_error("a state's duration must not be negative");
  }
  if (j.contains("ease")) s.ease = ReadEase(j.value("ease", std::string()));
  return s;
}

// `c` is the controller still being built: its parameters must already be filled in, or every
// condition would be refused. A plain string keeps the default kind, Trigger.
AnimatorCondition ReadCondition(const nlohmann::json& j, const AnimatorController& c) {
  AnimatorCondition cond;
  if (j.is_string()) {
    cond.parameter = j.get<std::string>();
    if (!c.HasTrigger(cond.parameter)) throw std::runtime_error("no trigger named \"" + cond.parameter + "\"");
    return cond;
  }
  if (!j.is_object() || !j.contains("bool") || !j["bool"].is_string())
    throw std::runtime_error("a condition is a trigger's name or {\"bool\": name, \"is\": true|false}");
  cond.parameter = j["bool"].get<std::string>();
  if (!c.HasBool(cond.parameter)) throw std::runtime_error("no bool named \"" + cond.parameter + "\"");
  // {"bool": "fly"} alone gives BoolTrue, "is": false gives BoolFalse, and a value that is not a
  // boolean throws inside value().
  const bool is = j.value("is", true);
  cond.kind = is ? AnimatorCondition::Kind::BoolTrue : AnimatorCondition::Kind::BoolFalse;
  return cond;
}

}  // namespace

// The pointer aims into `states`, so it holds only while the controller lives and the vector does
// not change. The search stops at the first match; Parse refuses duplicate names, so there is no
// second one in a parsed controller.
const AnimatorState* AnimatorController::FindState(const std::string& state) const {
  for (const AnimatorState& s : states)
    if (s.name == state) return &s;
  return nullptr;
}

bool AnimatorController::HasTrigger(const std::string& trigger) const {
  return std::find(triggers.begin(), triggers.end(), trigger) != triggers.end();
}

bool AnimatorController::HasBool(const std::string& parameter) const {
  return std::find(bools.begin(), bools.end(), parameter) != bools.end();
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(std::string name, const std::string& json,
                                                                    std::string* error) {
  try {
    const nlohmann::json doc = nlohmann::json::parse(json);
    if (!doc.is_object()) throw std::runtime_error("a controller must be a JSON object");
    // Held locally until the end, so an exception drops the half-built controller.
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    if (doc.contains("parameters")) {
      if (!doc["parameters"].is_object()) throw std::runtime_error("parameters must be an object");
      for (const auto& [param, kind] : doc["parameters"].items()) {
        // Compared as JSON values: a number or null is simply unequal to both strings and ends in
        // the throw.
        if (kind == "trigger")
          c->triggers.push_back(param);
        else if (kind == "bool")
          c->bools.push_back(param);
        else
          throw std::runtime_error("parameter \"" + param + "\" must be \"trigger\" or \"bool\"");
      }
    }
    if (!doc.contains("states") || !doc["states"].is_array() || doc["states"].empty())
      throw std::runtime_error("a controller needs a states array with at least one state");
    for (const auto& s : doc["states"]) {
      AnimatorState state = ReadState(s);
      if (c->FindState(state.name)) throw std::runtime_error("two states named \"" + state.name + "\"");
      c->states.push_back(std::move(state));
    }
    // front() relies on the check above that there is at least one state.
    c->defaultState = doc.value("default", c->states.front().name);
    if (!c->FindState(c->defaultState)) throw std::runtime_error("no default state \"" + c->defaultState + "\"");
    if (doc.contains("transitions")) {
      if (!doc["transitions"].is_array()) throw std::runtime_error("transitions must be an array");
      for (const auto& t : doc["transitions"]) {
        if (!t.is_object()) throw std::runtime_error("a transition must be an object");
        AnimatorTransition tr;
        tr.from = t.value("from", std::string());
        tr.to = t.value("to", std::string());
        // Absent names read as "", which no state can have, so they fail these two lookups. "*" is
        // accepted only as a source.
        if (tr.from != "*" && !c->FindState(tr.from))
          throw std::runtime_error("a transition from unknown state \"" + tr.from + "\"");
        if (!c->FindState(tr.to)) throw std::runtime_error("a transition to unknown state \"" + tr.to + "\"");
        if (t.contains("when")) {
          if (!t["when"].is_array()) throw std::runtime_error("when must be an array of conditions");
          for (const auto& cond : t["when"]) tr.conditions.push_back(ReadCondition(cond, *c));
        }
        tr.atEnd = t.value("atEnd", false);
        if (t.contains("fade")) {
          tr.fade = content::Number(t["fade"], "a transition's fade");
          if (tr.fade < 0) throw std::runtime_error("a transition's fade must not be negative");
        }
        // An empty condition list holds trivially, so without atEnd the transition would fire as
        // soon as it was tried.
        if (tr.conditions.empty() && !tr.atEnd)
          throw std::runtime_error("a transition from \"" + tr.from + "\" needs a condition or atEnd");
        c->transitions.push_back(std::move(tr));
      }
    }
    return c;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

std::shared_ptr<const AnimatorController> LoadAnimatorController(Runtime& rt, const std::string& name) {
  auto& cache = rt.Statics<AnimatorControllerCache>().controllers;
  // Only successes are cached: a missing or malformed controller is read and logged again on the
  // next call. Once cached, a name keeps giving the same object, even if its content text changes.
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto text = rt.Content().LoadText(name);
  if (!text) {
    rt.Log("Animator controller \"" + name + "\" not found in the content folder");
    return nullptr;
  }
  std::string error;
  auto controller = AnimatorController::Parse(name, *text, &error);
  if (!controller) {
    rt.Log("Animator controller \"" + name + "\" is malformed: " + error);
    return nullptr;
  }
  cache[name] = controller;
  return controller;
}

}  // namespace engine::media
