#pragma once

// The package launched with a placements document of the test's choosing (delivered as the remote "AdsConfig", so
// the start-up applies it before the launch decision), with queries on the simulated networks' calls and screen.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "mediation/networks/network_a_banners.h"
#include "mediation/networks/network_a_open_ads.h"
#include "mediation/networks/network_b_banners.h"
#include "mediation/networks/network_b_open_ads.h"
#include "mediation/review.h"
#include "package_fixture.h"
#include "platform/resources.h"
#include "platform/services/simulation.h"

namespace adformatstest {

using engine::services::AdPositionA;
using engine::services::AdSizeA;
using engine::services::BannerPositionB;
using quantora::Placeholders;

inline std::filesystem::path ContentDir() {
  const char* dir = std::getenv("TAXI_CONTENT_DIR");
  return dir ? std::filesystem::path(dir) : engine::Resources::DefaultContentDir();
}

// The repository's built-in placements document.
inline nlohmann::json BuiltInDocument() {
  std::ifstream in(ContentDir() / "AdsConfig.json");
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// A document whose shared records put each format on one network; every placement record of the built-in document
// is dropped but "Default", so that only these networks are named.
struct Networks {
  int inter = 1, rv = 1, banner = 1, medRect = 1, openAd = 1, rvInter = 1;
};
inline nlohmann::json OnNetworks(const Networks& n) {
  nlohmann::json doc = BuiltInDocument();
  nlohmann::json out = nlohmann::json::object();
  out["Default"] = {{"Name", "Default"},
                    {"Inter", {{"Enabled", true}, {"Network", n.inter}}},
                    {"RV", {{"Enabled", true}, {"Network", n.rv}}}};
  out["BannerAds"] = {{"SimpleBanner", {{"Enabled", true}, {"Network", n.banner}}},
                      {"MedRect", {{"Enabled", true}, {"Network", n.medRect}}}};
  out["OpenAds"] = doc["OpenAds"];
  out["OpenAds"]["OpenAd"]["Network"] = n.openAd;
  out["RVInters"] = {{"RVInter", {{"Enabled", true}, {"Network", n.rvInter}}}};
  out["Configs"] = doc["Configs"];
  // The update flow pauses app-open ads for a while; the tests of the update switch it back on.
  out["Configs"]["Config"]["SDKEnableForceUpdate"] = false;
  return out;
}

class AdFormatsTest : public packagetest::PackageTest {
 protected:
  struct Setup {
    nlohmann::json document = BuiltInDocument();
    // Merged over the document (a JSON merge patch): {"OpenAds": {"OpenAd": {"ShowOnLaunch": false}}}.
    nlohmann::json patch = nlohmann::json::object();
    nlohmann::json services = nlohmann::json::object();
    int session = 1;  // the session this launch counts
    std::function<void(quantora::Quantora&)> configure;
    // Also the built-in document: the networks' flags then come from this document alone (they accumulate over
    // every document read, so the repository's would add its own).
    bool builtIn = false;
  };

  static nlohmann::json Patched(nlohmann::json document, const nlohmann::json& patch) {
    document.merge_patch(patch);
    return document;
  }

  ~AdFormatsTest() override {
    std::error_code ec;
    if (!contentCopy_.empty()) std::filesystem::remove_all(contentCopy_, ec);
  }

  // Launches with the setup; the fetch delivers the document.
  void Start(Setup setup) {
    packagetest::PackageOptions o;
    o.services = setup.services;
    o.services["analytics"]["remote"]["AdsConfig"] = Patched(setup.document, setup.patch);
    if (setup.session > 1) o.intPrefs.push_back({"SDKsessionNumber", setup.session - 1});
    o.scene.configure = setup.configure;
    if (setup.builtIn) {
      const std::filesystem::path content = DataDir().parent_path() / (DataDir().filename().string() + "-content");
      std::filesystem::create_directories(content);
      std::filesystem::copy_file(ContentDir() / "deployment.json", content / "deployment.json",
                                 std::filesystem::copy_options::overwrite_existing);
      std::ofstream(content / "AdsConfig.json") << o.services["analytics"]["remote"]["AdsConfig"].dump();
      o.contentDir = content;
      contentCopy_ = content;
    }
    Launch(std::move(o));
  }
  // Runs until the main menu is the active scene; false when it is not there after `maxSeconds`.
  bool ReachMenu(double maxSeconds = 20) {
    return RunUntil([this] { return RT().Scenes().ActiveSceneName() == "MainMenu"; }, maxSeconds);
  }
  bool SplashActive() { return RT().Scenes().ActiveSceneName() == "Splash"; }
  void Init() { Controller().initQuantora(AdPositionA::Top, BannerPositionB::TopCenter, false); }
  void ShowBanner(Placeholders placement = Placeholders::Shop, AdPositionA a = AdPositionA::Top,
                  BannerPositionB b = BannerPositionB::TopCenter) {
    Controller().ShowBanner(placement, AdSizeA::Banner(), a, b);
  }
  void ShowMedRect(Placeholders placement = Placeholders::Menu) {
    Controller().showBigBanner(placement, AdPositionA::BottomLeft, BannerPositionB::BottomLeft);
  }

  // The simulated networks' "ad" records of one network ("A" or "B"), as "format:action".
  std::vector<std::string> AdCalls(const std::string& network) const {
    std::vector<std::string> out;
    for (const auto& r : Records("ad"))
      if (r["network"] == network) out.push_back(r["format"].get<std::string>() + ":" + r["action"].get<std::string>());
    return out;
  }
  int AdCount(const std::string& network, const std::string& formatAction) const {
    int n = 0;
    for (const auto& call : AdCalls(network)) n += call == formatAction ? 1 : 0;
    return n;
  }
  std::vector<nlohmann::ordered_json> AdRecords(const std::string& network, const std::string& format,
                                                const std::string& action) const {
    std::vector<nlohmann::ordered_json> out;
    for (const auto& r : Records("ad"))
      if (r["network"] == network && r["format"] == format && r["action"] == action) out.push_back(r);
    return out;
  }
  // "network:format" of every banner on screen.
  std::vector<std::string> BannersOnScreen() {
    std::vector<std::string> out;
    for (const auto& b : Services().Sim().Banners()) out.push_back(b.network + ":" + b.format);
    return out;
  }
  bool OpenAdOnScreen() {
    auto ad = Services().Sim().FullScreenAd();
    return ad && ad->format == "appOpen";
  }
  // The app goes to the background and comes back.
  void LeaveAndReturn() {
    RT().SetFocus(false);
    RT().SetFocus(true);
  }
  std::filesystem::path contentCopy_;

  // The ad-event parameters of one primary event, by name.
  static std::string Param(const nlohmann::ordered_json& event, const std::string& name) {
    for (const auto& p : event["params"])
      if (p[0] == name) return p[1].is_string() ? p[1].get<std::string>() : p[1].dump();
    return "";
  }
};

}  // namespace adformatstest
