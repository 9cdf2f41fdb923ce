#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quantora {

// The placements of the game, in the order of their values; each name is also the document key of its record and
// the placement that analytics events carry.
enum class Placeholders : int {
  Default = 0,
  Menu,
  Selection,
  Selection1,
  Selection2,
  LevelComplete,
  LevelFailed,
  GamePlay,
  GamePlay1,
  AdBreak,
  Revive,
  Reward,
  SkipLevel,
  Shop,
};
inline constexpr int kPlaceholderCount = 14;

// "Default", "Menu", ...; a value outside the enumeration names "Default".
const char* PlaceholderName(Placeholders placeholder);
// The placement of a name; nothing for a name that is not one.
std::optional<Placeholders> PlaceholderFromName(std::string_view name);

// Network codes of an ad-type record's "Network".
inline constexpr int kNetworkB = 1;
inline constexpr int kNetworkA = 2;
inline constexpr int kNetworkBSecondInterstitial = 3;  // the double-ad unit of network B

// One flat record for every format and for the package-wide settings; each reader reads only some keys. A key the
// text does not give keeps its default.
struct AdType {
  bool Enabled = false;
  int Network = 0;
  bool DoubleAds = false;
  bool Adaptive = false;
  bool Expandable = false;
  int StartFromSession = 0;
  bool ShowOnLaunch = false;
  bool ShowOnResume = false;
  int LaunchOpenAdSessionNumber = 0;
  int ResumeOpenAdSessionNumber = 0;
  bool SDKEnableLogs = true;
  bool SDKDoubleBannerAds = true;
  bool SDKEnableQualityControl = false;
  int SDK_adTimerInter = 30;  // seconds
  bool SDKEnableTelemetraLogs = true;
  int SDKmaxWaitToShowOpenAd = 7;  // seconds
  int UserReviewLevelNo = 7;
  bool SDKTestMode = false;
  bool SDKEnableNoInternetCheck = false;
  bool SDKEnableInAppReview = false;
  bool LogAdRequests = false;
  bool LogBannerAdData = false;
  bool SDKEnableAdBreak = false;
  int SDKAdBreakTimer = 90;  // seconds
  bool byPassCutomRateUsDialog = true;
  bool SDKEnableForceUpdate = true;
  int SDKAdsCounterForTracking = 3;
  bool LogTrailmarkExtraEvents = false;
};

// The sub-records of a placement or shared record.
enum class AdFormat { Inter, RV, SimpleBanner, MedRect, OpenAd, RVInter, Config };
const char* AdFormatKey(AdFormat format);

// A placement record, or a shared record ("BannerAds", "OpenAds", "RVInters", "Configs"). A sub-record the text
// does not give is absent.
struct Placeholder {
  std::string Name;
  std::optional<AdType> Inter, RV, SimpleBanner, MedRect, OpenAd, RVInter, Config;

  const std::optional<AdType>& Sub(AdFormat format) const;
};

// The document's eighteen records, in declaration order: the fourteen placements, then the shared records.
inline constexpr int kRecordCount = 18;
enum class SharedRecord : int { BannerAds = kPlaceholderCount, OpenAds, RVInters, Configs };
const char* RecordKey(int index);

struct Root {
  std::array<std::optional<Placeholder>, kRecordCount> records;

  const std::optional<Placeholder>& Record(Placeholders placeholder) const {
    return records[static_cast<std::size_t>(placeholder)];
  }
  const std::optional<Placeholder>& Record(SharedRecord shared) const {
    return records[static_cast<std::size_t>(shared)];
  }
};

// Limits on a document's text, whatever its source: a remote document is outside input.
inline constexpr std::size_t kMaxDocumentBytes = 1 << 20;
inline constexpr int kMaxDocumentDepth = 16;

// The stated range of each whole-number key (docs/deployment.md: remote values). A value outside it is refused on its
// own: the rest of the document is read, and the key keeps the last good value (RefusedValue).
struct IntRange {
  const char* key;
  int AdType::*field;
  std::int64_t lowest, highest;
};
std::span<const IntRange> IntRanges();

// A whole number a document gave outside its range: the field was left at its default in the parsed record.
struct RefusedValue {
  int record;  // index into Root::records
  AdFormat format;
  int AdType::*field;
  std::string description;  // "Configs.Config.SDKAdBreakTimer 0 is outside 10 to 3600"
};

// Parses a document. Keys are matched by exact name; unknown keys are ignored; absent keys keep their defaults. A
// known key of the wrong type, a text that is not a JSON object, one past the limits or with a NUL byte gives
// nothing, with the reason in `error`. A whole number outside its range is listed in `refused`.
std::optional<Root> ParseAdsConfig(std::string_view text, std::string* error = nullptr,
                                   std::vector<RefusedValue>* refused = nullptr);

// What the package reads from a current document, so that a document without it is never made current: the
// "Default" record with its `Inter` and `RV`, "BannerAds" with `SimpleBanner` and `MedRect`, "OpenAds" with
// `OpenAd`, "RVInters" with `RVInter` and "Configs" with `Config`. Empty when the document is usable, else what it
// lacks.
std::string MissingForUse(const Root& root);

}  // namespace quantora
