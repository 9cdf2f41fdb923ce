/*
 * Loads the deployment's settings once per runtime and hands them out as flat dotted keys. Of
 * picks the source text, FromText parses it and flattens nested objects, and environment overrides
 * are laid on top before the result is stored in the runtime's slot. Problems do not stop the
 * load: they are collected as text, logged line by line, and leave fewer keys or none.
 */
#include "mediation/deployment_settings.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "mediation/quantora.h"
#include "platform/runtime.h"

namespace quantora {
namespace {

// A text of exactly 65536 bytes is still accepted, because FromText refuses only larger ones.
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

// A null pointer means not loaded yet. Once filled, the same object answers each later call to Of.
struct DeploymentSlot {
  std::unique_ptr<DeploymentSettings> settings;
};

void Flatten(const nlohmann::json& node, const std::string& prefix, DeploymentSettings& out, std::string* problems,
             int depth) {
  for (const auto& [key, value] : node.items()) {
    const std::string name = prefix.empty() ? key : prefix + "." + key;
    // Entries of the root have depth 0, so a key can have at most five parts, as in a.b.c.d.e. An
    // object found at depth 4 is not entered and is reported as not being text, which bounds the
    // recursion.
    if (value.is_object() && depth < 4) {
      Flatten(value, name, out, problems, depth + 1);
    } else if (value.is_string()) {
      out.Set(name, value.get<std::string>());
    } else if (problems) {
      *problems += "deployment settings: \"" + name + "\" is not text; ignored\n";
    }
  }
}

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::string EnvironmentName(const std::string& key) {
  std::string name = "TAXI_DEPLOY_";
  for (char c : key) name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

DeploymentSettings DeploymentSettings::FromText(const std::string& text, std::string* problems) {
  DeploymentSettings settings;
  if (text.size() > kMaxSettingsBytes) {
    if (problems) *problems += "deployment settings: the file is larger than 64 KiB; none are used\n";
    return settings;
  }
  // With exceptions off, malformed text comes back as a discarded value, which the next test
  // catches.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    if (problems) *problems += "deployment settings: not a JSON object; none are used\n";
    return settings;
  }
  Flatten(doc, "", settings, problems, 0);
  return settings;
}

const DeploymentSettings& DeploymentSettings::Of(engine::Runtime& rt) {
  DeploymentSlot& slot = rt.Statics<DeploymentSlot>();
  if (slot.settings) return *slot.settings;
  std::optional<std::string> text;
  std::string source = "content";
  // A variable that is set but empty counts as not set.
  if (const char* file = std::getenv("TAXI_DEPLOYMENT_FILE"); file && *file) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      text = s.str();
      source = file;
    } else {
      rt.Log(std::string("deployment settings: cannot read ") + file + "; the content's settings are used");
    }
  }
  // Also reached when the named file could not be opened. A readable but empty file does not fall
  // back: it goes to FromText and is reported as not a JSON object.
  if (!text) text = rt.Content().LoadText("deployment");
  std::string problems;
  DeploymentSettings settings;
  if (text) {
    settings = FromText(*text, &problems);
  } else {
    problems = "deployment settings: none found; unit identifiers and keys are empty\n";
    source = "none";
  }
  std::istringstream lines(problems);
  for (std::string line; std::getline(lines, line);) rt.Log(line);
  settings.source_ = source;
  // The environment names only keys the file has a place for, so no variable is read by a guessed name.
  for (auto& [key, value] : settings.values_)
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) value = env;
  // Stored only after the overrides are in, so callers never see the values without them.
  slot.settings = std::make_unique<DeploymentSettings>(std::move(settings));
  return *slot.settings;
}

std::string DeploymentSettings::Get(const std::string& key) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string() : it->second;
}

// A key the deployment lacks overwrites its field with an empty string, so values set earlier in
// the controller do not survive this call.
void DeploymentSettings::ApplyTo(Quantora& q) const {
  q.NetworkAOpenAdID = Get("networkA.appOpen");
  q.NetworkABannerID = Get("networkA.banner");
  q.NetworkABigBannerID = Get("networkA.mediumRectangle");
  q.NetworkAInterID = Get("networkA.interstitial");
  q.NetworkARVideoID = Get("networkA.rewarded");
  q.NetworkARVInterID = Get("networkA.rewardedInterstitial");
  q.NetworkBSDKKey = Get("networkB.sdkKey");
  q.NetworkBOpenAdID = Get("networkB.appOpen");
  q.NetworkBBannerUnitID = Get("networkB.banner");
  q.NetworkBBigBannerUnitID = Get("networkB.mediumRectangle");
  q.NetworkBInterestitialUnitID = Get("networkB.interstitial");
  q.NetworkBInterestitialUnitIDWithoutNetworkA = Get("networkB.interstitialWithoutNetworkA");
  q.NetworkBRewardedVideoUnitID = Get("networkB.rewarded");
}

}  // namespace quantora
