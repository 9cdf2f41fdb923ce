#pragma once

#include <string>

namespace engine {
class Runtime;
}

namespace taxi {

// Link helpers of the menus. Addresses go to the runtime's URL opener, never through a shell; store identifiers and
// the promoted apps come from the deployment settings: "store.appId" (the app's own store identifier) and, for
// n = 1 to 3, "crossPromo.n.name" (a short name for analytics) and "crossPromo.n.page" (the app's store page).
class ZelkUtlllity {
 public:
  static constexpr const char* TAG = "Zelk Plugin::";
  static constexpr int kPromotedApps = 3;

  // The debug log line TAG + msg.
  static void log(engine::Runtime& rt, const std::string& msg);
  // Opens the store's page of the app itself (logged after "RateUsLink "); nothing opens without a store identifier.
  static void OpenRateUsApp(engine::Runtime& rt);
  // Open `URL` with a plain web scheme raised to the secure one, logged after "MoreAppLink " or "PrivacyPolicyLink ".
  static void OpenMoreApp(engine::Runtime& rt, const std::string& URL);
  static void OpenPrivacyPolicy(engine::Runtime& rt, const std::string& URL);

  // "http://..." becomes "https://..." (the scheme only, in any letter case); anything else is returned as it is.
  static std::string SecureScheme(const std::string& url);
  // The store's app-details address of an identifier; empty for an identifier that is empty or holds anything but
  // letters, digits, '.' and '_'.
  static std::string StorePageOf(const std::string& appId);

  struct PromotedApp {
    std::string name;  // short name, empty when not configured
    std::string page;  // store page address, empty when not configured
  };
  // Promoted app `n` (1 to kPromotedApps); empty for any other n.
  static PromotedApp Promoted(engine::Runtime& rt, int n);
  // Opens `url`, logging (after `who`) why nothing opened when it is empty or the opener refuses it. True when
  // opened.
  static bool Open(engine::Runtime& rt, const std::string& url, const std::string& who);
};

}  // namespace taxi
