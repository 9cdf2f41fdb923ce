#pragma once

#include <map>
#include <string>

namespace engine {
class Runtime;
}

namespace quantora {

class Quantora;

// Values of the deployment, never written into code, logs or traces: ad unit identifiers, SDK keys, the
// attribution key and app id, endpoints. Read once per runtime from a JSON file of dotted keys
// ({"networkA": {"interstitial": "..."}} gives "networkA.interstitial"): the file named by the environment
// variable TAXI_DEPLOYMENT_FILE, else the content text "deployment". Each key can be overridden by the environment:
// TAXI_DEPLOY_ followed by the key in capitals with dots as underscores (TAXI_DEPLOY_NETWORKA_INTERSTITIAL).
class DeploymentSettings {
 public:
  // The settings of the runtime, read on first use.
  static const DeploymentSettings& Of(engine::Runtime& rt);

  // Reads a settings text; problems go to `problems` (one line each, naming the key, never a value).
  static DeploymentSettings FromText(const std::string& text, std::string* problems = nullptr);

  // The value of a key, empty when the deployment gives none.
  std::string Get(const std::string& key) const;
  bool Has(const std::string& key) const { return values_.count(key) != 0; }
  // Where the values came from, for a log line: a file name or "content", never a value.
  const std::string& Source() const { return source_; }

  // Copies the unit identifiers and the SDK key into the controller.
  void ApplyTo(Quantora& controller) const;

  void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }

 private:
  std::map<std::string, std::string> values_;
  std::string source_;
};

}  // namespace quantora
