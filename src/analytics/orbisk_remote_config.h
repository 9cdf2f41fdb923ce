#pragma once

#include <optional>
#include <string>

#include "platform/component.h"

namespace quantora {

// The game's own switches served by the second service.
struct General_Values {
  bool EnableAds = true;
};
// The switches of a "General_Values" document; nothing (with the reason in `error`) unless it is a JSON object
// within the remote document limits holding `EnableAds` as a boolean.
std::optional<General_Values> ParseGeneralValues(const std::string& text, std::string* error = nullptr);
std::string SerializeGeneralValues(const General_Values& values);

// Holds the current "General_Values"; game code reads instance->Default_Values.EnableAds before every ad call.
class OrbiskRemoteConfig final : public engine::ComponentOf<OrbiskRemoteConfig> {
 public:
  static constexpr const char* kTypeName = "OrbiskRemoteConfig";

  // The first one created in the current runtime while its object lives; null otherwise.
  static OrbiskRemoteConfig* instance();

  std::string RemoteKey = "General_Values";
  General_Values Default_Values;  // set on the scene object

  // Replaces Default_Values with the fetched document when it holds what is read from it; else the current
  // values stay, with a log line.
  void SetOrbiskData();

 protected:
  void OnCreated() override;
  void OnFirstFrame() override;
};

}  // namespace quantora
