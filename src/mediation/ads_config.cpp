/*
 * Turns the text of an ads document into a Root of optional records, and tells what a parsed Root
 * still lacks for use. ParseAdsConfig tests the raw text, builds the JSON tree and walks the
 * record keys; ReadPlaceholder reads one record and ReadAdType one sub-record, driven by the key
 * tables. A malformed value ends the whole parse with a reason in `error`, while a number outside
 * its range is only noted and reading goes on. The name tables are indexed by enumeration value,
 * so their order is part of the format.
 */
#include "mediation/ads_config.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/json_depth.h"

namespace quantora {
namespace {

// Indexed by the value of Placeholders, so the order must follow the enumeration. A name too few
// would still compile and leave a null pointer at the end.
constexpr const char* kPlaceholderNames[kPlaceholderCount] = {
    "Default",  "Menu",      "Selection", "Selection1", "Selection2", "LevelComplete", "LevelFailed",
    "GamePlay", "GamePlay1", "AdBreak",   "Revive",     "Reward",     "SkipLevel",     "Shop",
};
// In the order of SharedRecord, whose values start at kPlaceholderCount: record 14 is entry 0
// here, record 17 is entry 3.
constexpr const char* kSharedNames[kRecordCount - kPlaceholderCount] = {"BannerAds", "OpenAds", "RVInters", "Configs"};

// Ties a document key to the member it fills, so one loop reads them all. A bool added to AdType
// needs a row in the table below, or its key is ignored like an unknown one.
struct BoolKey {
  const char* key;
  bool AdType::*field;
};

constexpr BoolKey kBoolKeys[] = {
    {"Enabled", &AdType::Enabled},
    {"DoubleAds", &AdType::DoubleAds},
    {"Adaptive", &AdType::Adaptive},
    {"Expandable", &AdType::Expandable},
    {"ShowOnLaunch", &AdType::ShowOnLaunch},
    {"ShowOnResume", &AdType::ShowOnResume},
    {"SDKEnableLogs", &AdType::SDKEnableLogs},
    {"SDKDoubleBannerAds", &AdType::SDKDoubleBannerAds},
    {"SDKEnableQualityControl", &AdType::SDKEnableQualityControl},
    {"SDKEnableTelemetraLogs", &AdType::SDKEnableTelemetraLogs},
    {"SDKTestMode", &AdType::SDKTestMode},
    {"SDKEnableNoInternetCheck", &AdType::SDKEnableNoInternetCheck},
    {"SDKEnableInAppReview", &AdType::SDKEnableInAppReview},
    {"LogAdRequests", &AdType::LogAdRequests},
    {"LogBannerAdData", &AdType::LogBannerAdData},
    {"SDKEnableAdBreak", &AdType::SDKEnableAdBreak},
    {"byPassCutomRateUsDialog", &AdType::byPassCutomRateUsDialog},
    {"SDKEnableForceUpdate", &AdType::SDKEnableForceUpdate},
    {"LogTrailmarkExtraEvents", &AdType::LogTrailmarkExtraEvents},
};
// Session numbers up to a million; seconds up to an hour, the open-ad wait up to 30 s (the splash waits that long at
// most) and the ad-break period from 10 s (a shorter one would break into play every few frames).
constexpr IntRange kIntKeys[] = {
    {"Network", &AdType::Network, 0, 3},
    {"StartFromSession", &AdType::StartFromSession, 0, 1'000'000},
    {"LaunchOpenAdSessionNumber", &AdType::LaunchOpenAdSessionNumber, 0, 1'000'000},
    {"ResumeOpenAdSessionNumber", &AdType::ResumeOpenAdSessionNumber, 0, 1'000'000},
    {"SDK_adTimerInter", &AdType::SDK_adTimerInter, 0, 3600},
    {"SDKmaxWaitToShowOpenAd", &AdType::SDKmaxWaitToShowOpenAd, 0, 30},
    {"UserReviewLevelNo", &AdType::UserReviewLevelNo, 1, 10'000},
    {"SDKAdBreakTimer", &AdType::SDKAdBreakTimer, 10, 3600},
    {"SDKAdsCounterForTracking", &AdType::SDKAdsCounterForTracking, 1, 1000},
};

// The formats ReadPlaceholder looks for; one left out here would be skipped without an error.
constexpr AdFormat kFormats[] = {AdFormat::Inter,  AdFormat::RV,      AdFormat::SimpleBanner, AdFormat::MedRect,
                                 AdFormat::OpenAd, AdFormat::RVInter, AdFormat::Config};

// Reuses the const lookup for writing. Casting const away is defined here because the record being
// filled is not itself a const object.
std::optional<AdType>& SubOf(Placeholder& p, AdFormat format) {
  return const_cast<std::optional<AdType>&>(std::as_const(p).Sub(format));
}

// Returns false so that a reader can fail in one statement; `error` may be null.
bool Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return false;
}

// Where the sub-record being read sits in the document, so that a refusal can be traced back to
// its field. With a null `out` refusals are dropped.
struct RefusalSink {
  int record = 0;
  AdFormat format = AdFormat::Config;
  std::vector<RefusedValue>* out = nullptr;
};

// On failure `out` may be half filled, so the caller must discard it.
bool ReadAdType(const nlohmann::json& value, const std::string& where, AdType& out, std::string* error,
                const RefusalSink& refusals) {
  if (!value.is_object()) return Fail(error, where + " is not an object");
  for (const BoolKey& k : kBoolKeys) {
    auto it = value.find(k.key);
    if (it == value.end()) continue;
    // Strict: 1 or "true" in place of true fails the whole document.
    if (!it->is_boolean()) return Fail(error, where + "." + k.key + " is not true or false");
    out.*k.field = it->get<bool>();
  }
  for (const IntRange& k : kIntKeys) {
    auto it = value.find(k.key);
    if (it == value.end()) continue;
    // A whole number written with an exponent or a fraction of zero (2e9, 30.0) is still one.
    const bool whole = it->is_number_integer() || (it->is_number_float() && std::isfinite(it->get<double>()) &&
                                                   std::floor(it->get<double>()) == it->get<double>());
    // 30.5, "30" and true end the parse here, unlike a whole number that is merely too large or
    // too small.
    if (!whole) return Fail(error, where + "." + k.key + " is not a whole number");
    // Compared as a double before any narrowing, so 2e9 or 1e300 cannot overflow the int. Rounding
    // of huge integers does no harm, as the limits are far smaller.
    const double asDouble = it->get<double>();
    const bool inRange = asDouble >= static_cast<double>(k.lowest) && asDouble <= static_cast<double>(k.highest);
    if (!inRange) {
      if (refusals.out) {
        std::ostringstream text;
        text << where << "." << k.key << " ";
        // An integer is printed with all its digits; the stream shortens a floating value, so 2e9
        // reads "2e+09".
        if (it->is_number_integer())
          text << it->dump();
        else
          text << asDouble;
        text << " is outside " << k.lowest << " to " << k.highest;
        refusals.out->push_back({refusals.record, refusals.format, k.field, text.str()});
      }
      // The field keeps its default and the remaining keys are still read.
      continue;
    }
    out.*k.field = static_cast<int>(asDouble);
  }
  return true;
}

bool ReadPlaceholder(const nlohmann::json& value, int index, Placeholder& out, std::string* error,
                     std::vector<RefusedValue>* refused) {
  const std::string key = RecordKey(index);
  if (!value.is_object()) return Fail(error, key + " is not an object");
  if (auto it = value.find("Name"); it != value.end()) {
    if (!it->is_string()) return Fail(error, key + ".Name is not text");
    out.Name = it->get<std::string>();
  }
  for (AdFormat format : kFormats) {
    auto it = value.find(AdFormatKey(format));
    if (it == value.end()) continue;
    // A fresh record for each format, so no value carries over from the one before.
    AdType type;
    if (!ReadAdType(*it, key + "." + AdFormatKey(format), type, error, {index, format, refused})) return false;
    // Even an empty object makes the sub-record present, with defaults throughout; only a missing
    // key leaves it absent.
    SubOf(out, format) = type;
  }
  return true;
}

}  // namespace

const char* PlaceholderName(Placeholders placeholder) {
  const int i = static_cast<int>(placeholder);
  return i >= 0 && i < kPlaceholderCount ? kPlaceholderNames[i] : kPlaceholderNames[0];
}

// Case-sensitive, and limited to the placements: "Shop" gives value 13, "BannerAds" gives nothing.
std::optional<Placeholders> PlaceholderFromName(std::string_view name) {
  for (int i = 0; i < kPlaceholderCount; ++i)
    if (name == kPlaceholderNames[i]) return static_cast<Placeholders>(i);
  return std::nullopt;
}

const char* AdFormatKey(AdFormat format) {
  switch (format) {
    case AdFormat::Inter:
      return "Inter";
    case AdFormat::RV:
      return "RV";
    case AdFormat::SimpleBanner:
      return "SimpleBanner";
    case AdFormat::MedRect:
      return "MedRect";
    case AdFormat::OpenAd:
      return "OpenAd";
    case AdFormat::RVInter:
      return "RVInter";
    case AdFormat::Config:
      return "Config";
  }
  // Reached only by a value outside the enumeration.
  return "";
}

// The reference points into this record, so it must not outlive it.
const std::optional<AdType>& Placeholder::Sub(AdFormat format) const {
  switch (format) {
    case AdFormat::Inter:
      return Inter;
    case AdFormat::RV:
      return RV;
    case AdFormat::SimpleBanner:
      return SimpleBanner;
    case AdFormat::MedRect:
      return MedRect;
    case AdFormat::OpenAd:
      return OpenAd;
    case AdFormat::RVInter:
      return RVInter;
    case AdFormat::Config:
      return Config;
  }
  return Config;
}

// Index 13 gives "Shop", 14 "BannerAds", 17 "Configs"; -1 or 18 gives an empty string.
const char* RecordKey(int index) {
  if (index >= 0 && index < kPlaceholderCount) return kPlaceholderNames[index];
  if (index >= kPlaceholderCount && index < kRecordCount) return kSharedNames[index - kPlaceholderCount];
  return "";
}

std::span<const IntRange> IntRanges() { return kIntKeys; }

// `refused` is appended to and never cleared here, and may hold entries even when a later record
// makes the parse fail.
std::optional<Root> ParseAdsConfig(std::string_view text, std::string* error, std::vector<RefusedValue>* refused) {
  if (text.size() > kMaxDocumentBytes) {
    Fail(error, "the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
    return std::nullopt;
  }
  // The JSON parser takes a NUL as the end of its input, so text behind one would go unread.
  if (text.find('\0') != std::string_view::npos) {
    Fail(error, "the document holds a NUL byte");
    return std::nullopt;
  }
  // Measured on the raw text, before a tree of that depth is built.
  if (engine::FirstTooDeep(text, kMaxDocumentDepth)) {
    Fail(error, "the document nests deeper than " + std::to_string(kMaxDocumentDepth) + " levels");
    return std::nullopt;
  }
  // With exceptions off, a syntax error comes back as a discarded value, tested next.
  const nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    Fail(error, "the document is not valid JSON");
    return std::nullopt;
  }
  if (!doc.is_object()) {
    Fail(error, "the document is not a JSON object");
    return std::nullopt;
  }
  Root root;
  for (int i = 0; i < kRecordCount; ++i) {
    auto it = doc.find(RecordKey(i));
    if (it == doc.end()) continue;
    Placeholder record;
    if (!ReadPlaceholder(*it, i, record, error, refused)) return std::nullopt;
    root.records[static_cast<std::size_t>(i)] = std::move(record);
  }
  return root;
}

// Lists each gap as record and format, for example "Default.RV, Configs.Config".
std::string MissingForUse(const Root& root) {
  struct Need {
    int record;
    AdFormat format;
  };
  const Need needs[] = {
      {0, AdFormat::Inter},
      {0, AdFormat::RV},
      {static_cast<int>(SharedRecord::BannerAds), AdFormat::SimpleBanner},
      {static_cast<int>(SharedRecord::BannerAds), AdFormat::MedRect},
      {static_cast<int>(SharedRecord::OpenAds), AdFormat::OpenAd},
      {static_cast<int>(SharedRecord::RVInters), AdFormat::RVInter},
      {static_cast<int>(SharedRecord::Configs), AdFormat::Config},
  };
  std::string missing;
  for (const Need& n : needs) {
    const auto& record = root.records[static_cast<std::size_t>(n.record)];
    // Only presence counts: a sub-record with Enabled false passes.
    if (record && record->Sub(n.format)) continue;
    if (!missing.empty()) missing += ", ";
    missing += std::string(RecordKey(n.record)) + "." + AdFormatKey(n.format);
  }
  return missing;
}

}  // namespace quantora
