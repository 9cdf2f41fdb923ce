/*
 * Turns event arguments into JSON and writes the trace record of a raise. Without a current
 * runtime nothing is wanted and nothing is written.
 */
#include "state/hub_event.h"

#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace taxi::hub_detail {

nlohmann::ordered_json ArgJson(const engine::ObjectRef& object) {
  if (const engine::SceneObject* o = object.Get()) return o->Name();
  return nullptr;
}

nlohmann::ordered_json ArgJson(float value) { return engine::TraceFloat(value); }

bool TraceWanted() {
  const engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  return rt && rt->Tracing();
}

void TraceRaise(const std::string& hub, const std::string& event, nlohmann::ordered_json args) {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return;
  // The ordered JSON type keeps insertion order, so these assignments fix the key order as hub,
  // event, args.
  nlohmann::ordered_json fields;
  fields["hub"] = hub;
  fields["event"] = event;
  fields["args"] = std::move(args);
  rt->Trace("hub", std::move(fields));
}

}  // namespace taxi::hub_detail
