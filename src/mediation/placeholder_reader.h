#pragma once

#include <functional>
#include <optional>
#include <string>

#include "mediation/ads_config.h"

namespace engine {
class Runtime;
}

namespace quantora {

// The package-wide settings of a document's "Configs" record, named after the fields they go to (of the controller,
// and of the analytics and review managers where noted).
struct PackageSettings {
  bool EnableLogs = true;
  bool DoubleBannerAds = true;
  bool EnableQualityControl = false;
  int adTimerInter = 30;  // seconds between interstitials
  bool enableTelemetraLogs = true;
  float maxWaitToShowOpenAd = 7;  // seconds
  int UserReviewLevelNo = 7;
  bool isTestModeEnabled = false;
  bool EnableNoInternetCheck = false;
  bool EnableInAppReview = false;  // the review manager's
  bool LogTrailmarkExtraEvents = false;
  bool logAdRequests = false;    // the analytics manager's
  bool logBannerAdData = false;  // the analytics manager's
  bool EnableAdBreak = false;
  int AdBreakTimer = 90;  // seconds
  bool byPassCutomRateUsDialog = true;
  bool EnableForceUpdate = true;

  static PackageSettings From(const AdType& config);
};

// Reads the ads configuration document, keeps the current one, derives which networks must be loaded for which
// formats, and answers lookups by placement or by record name. One per runtime (Instance).
//
// A document becomes current only when it parses and holds everything the package reads from it (MissingForUse);
// otherwise the last good one stays, with a log line, so that no lookup ever comes back empty once a document was
// read. The network flags are only ever set, for the life of the runtime: after a remote document they hold the
// union of every current document's flags.
class PlaceholderReader {
 public:
  // The reader of the current runtime, created on first use.
  static PlaceholderReader& Instance();
  static PlaceholderReader& Of(engine::Runtime& rt);

  // The package's debug log; the reader writes its failures there. Null: they go to the runtime's log.
  std::function<void(const std::string&)> log;

  std::string jsonFileName = "AdsConfig";  // the built-in text resource
  std::string SimpleBannerPlaceHolder = "BannerAds";
  std::string MrectPlaceHolder = "Mrect";
  std::string OpenAdPlaceHolder = "OpenAds";
  std::string RVInterPlaceholder = "RVInters";
  std::string ConfigName = "Configs";

  // The network flags.
  bool DoubleAdsEnabled = false;  // some placement shows network B's second interstitial unit
  bool areRewardedNetworkA = false, areRewardedNetworkB = false;
  bool areInterNetworkA = false, areInterNetworkB = false;
  bool areBannerNetworkA = false, areBannerNetworkB = false;

  // Reads the built-in document and makes it current; false (logged) when it is missing or unusable, leaving the
  // current document as it was. The settings are then read through Settings().
  bool getfromFile();
  // Offers a remote document's text. Shorter than 50 characters: ignored. Unusable: logged, and the current
  // document stays. True when it became current.
  bool setRemoteJson(const std::string& jsonStrVal);

  // The record of a placement whose `reads` sub-record the caller uses (interstitials read `Inter`, rewarded videos
  // `RV`): the placement's own record when it has that sub-record, else the "Default" record, with a log line.
  // Nothing before any document is current. A value outside the placements picks "Default".
  const Placeholder* getPlceHolderObj(Placeholders placeholders, AdFormat reads = AdFormat::Inter);
  // A shared record by record name: "BannerAds" or "Mrect", "OpenAds", "RVInters", "Configs"; nothing for any
  // other name or before any document is current.
  const Placeholder* getPlceHolderObj(const std::string& placeholders) const;

  // Sets the network flags from a document: every record, every sub-record.
  void TraverseRoot(const Root& root);

  // The current document's settings; nothing before any document is current.
  std::optional<PackageSettings> Settings() const;
  const std::optional<Root>& Current() const { return root_; }

 private:
  void Log(const std::string& message) const;
  bool MakeCurrent(std::optional<Root> parsed, const std::string& error, const char* source,
                   const std::vector<RefusedValue>& refused);

  std::optional<Root> root_;
};

}  // namespace quantora
