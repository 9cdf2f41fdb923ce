/*
 * Small helpers shared by the full-screen ad managers: a trace of ad decisions, a log through the
 * controller, and the remote switch for ads.
 */
#include "mediation/fullscreen_support.h"

#include <nlohmann/json.hpp>

#include "analytics/orbisk_remote_config.h"
#include "mediation/quantora.h"

namespace quantora {

void TraceAdDecision(std::string_view network, std::string_view format, std::string_view action, std::string_view unit,
                     std::string_view reason) {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  // Leaving here when tracing is off also saves building the JSON fields.
  if (!rt || !rt->Tracing()) return;
  // The ordered type keeps the fields in the order they are written below.
  nlohmann::ordered_json fields;
  fields["network"] = network;
  fields["format"] = format;
  fields["action"] = action;
  fields["unit"] = unit;
  fields["reason"] = reason;
  rt->Trace("ad", std::move(fields));
}

void PackageLog(const std::string& msg) {
  if (Quantora* q = Quantora::Instance()) q->log(msg);
}

bool AdsEnabled() {
  const OrbiskRemoteConfig* config = OrbiskRemoteConfig::instance();
  return !config || config->Default_Values.EnableAds;
}

}  // namespace quantora
