/*
 * Prepares web and store addresses and hands them to the runtime's URL opener. The three page
 * openers each build an address, log it and pass it to Open, whose result they drop, so a failure
 * shows only in the log. Nothing is cached here: settings are looked up through DeploymentValues
 * on each call.
 */
#include "frontend/widgets/zelk_utlllity.h"

#include <cctype>

#include "platform/runtime.h"
#include "platform/services/device_access.h"
#include "platform/services/device_services.h"
#include "state/deployment_values.h"

namespace taxi {

void ZelkUtlllity::log(engine::Runtime& rt, const std::string& msg) { rt.Log(std::string(TAG) + msg); }

std::string ZelkUtlllity::SecureScheme(const std::string& url) {
  static constexpr std::string_view kPlain = "http://";
  // Keeps url[i] in range below; "http:/" has 6 characters against 7 and comes back unchanged.
  if (url.size() < kPlain.size()) return url;
  for (std::size_t i = 0; i < kPlain.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kPlain[i]) return url;
  // Only the scheme: an address that carries another address in its query keeps that one as it is.
  return "https://" + url.substr(kPlain.size());
}

std::string ZelkUtlllity::StorePageOf(const std::string& appId) {
  if (appId.empty()) return {};
  // One bad character rejects the whole identifier, so "a.b&c=1" cannot add a second query
  // parameter. The cast matters because isalnum is undefined for negative char values.
  for (char c : appId)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') return {};
  return "market://details?id=" + appId;
}

ZelkUtlllity::PromotedApp ZelkUtlllity::Promoted(engine::Runtime& rt, int n) {
  if (n < 1 || n > kPromotedApps) return {};
  const std::string key = "crossPromo." + std::to_string(n);
  return {DeploymentValues::Get(rt, key + ".name"), DeploymentValues::Get(rt, key + ".page")};
}

bool ZelkUtlllity::Open(engine::Runtime& rt, const std::string& url, const std::string& who) {
  if (url.empty()) {
    rt.Log(who + ": no address is configured");
    return false;
  }
  if (!engine::services::UrlsOf(rt).Open(url)) {
    rt.Log(who + ": the address was refused");
    return false;
  }
  return true;
}

void ZelkUtlllity::OpenRateUsApp(engine::Runtime& rt) {
  const std::string appId = DeploymentValues::Get(rt, "store.appId");
  const std::string url = StorePageOf(appId);
  if (url.empty()) {
    // StorePageOf returns empty in both cases; appId tells them apart.
    log(rt, appId.empty() ? "no store.appId is configured" : "store.appId is not a store identifier");
    return;
  }
  log(rt, "RateUsLink " + url);
  Open(rt, url, "ZelkUtlllity");
}

void ZelkUtlllity::OpenMoreApp(engine::Runtime& rt, const std::string& URL) {
  // An empty URL passes through unchanged and is then turned down and logged by Open.
  const std::string url = SecureScheme(URL);
  log(rt, "MoreAppLink " + url);
  Open(rt, url, "ZelkUtlllity");
}

void ZelkUtlllity::OpenPrivacyPolicy(engine::Runtime& rt, const std::string& URL) {
  const std::string url = SecureScheme(URL);
  log(rt, "PrivacyPolicyLink " + url);
  Open(rt, url, "ZelkUtlllity");
}

}  // namespace taxi
