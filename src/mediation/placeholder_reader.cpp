/*
 * Turns ads configuration text, built-in or remote, into the one current document and answers
 * lookups from it. Both sources go through ParseAdsConfig and then MakeCurrent, which turns away
 * an unusable document, repairs single refused values, swaps the new document into root_ and sets
 * the network flags. Lookups and Settings read root_ alone, so they give nothing until a load has
 * succeeded. Record pointers lead into root_ and must not be kept across a later load.
 */
#include "mediation/placeholder_reader.h"

#include "platform/runtime.h"

namespace quantora {
namespace {

// Texts this short are not documents; the remote configuration sends them for "no value".
constexpr std::size_t kMinRemoteLength = 50;

constexpr const char* kDefaultFallbackText =
    "There is an issue with yout Ads JSON please verify it if it contains all the placeholders. Meanwhile returning "
    "Default Placeholder: Exception is ";

}  // namespace

// Copies field by field, with one conversion, to float. A new setting needs a line here and one in
// Quantora::ApplyPackageSettings; without the line here the struct's default stands whatever the
// document says.
PackageSettings PackageSettings::From(const AdType& c) {
  PackageSettings s;
  s.EnableLogs = c.SDKEnableLogs;
  s.DoubleBannerAds = c.SDKDoubleBannerAds;
  s.EnableQualityControl = c.SDKEnableQualityControl;
  s.adTimerInter = c.SDK_adTimerInter;
  s.enableTelemetraLogs = c.SDKEnableTelemetraLogs;
  s.maxWaitToShowOpenAd = static_cast<float>(c.SDKmaxWaitToShowOpenAd);
  s.UserReviewLevelNo = c.UserReviewLevelNo;
  s.isTestModeEnabled = c.SDKTestMode;
  s.EnableNoInternetCheck = c.SDKEnableNoInternetCheck;
  s.EnableInAppReview = c.SDKEnableInAppReview;
  s.LogTrailmarkExtraEvents = c.LogTrailmarkExtraEvents;
  s.logAdRequests = c.LogAdRequests;
  s.logBannerAdData = c.LogBannerAdData;
  s.EnableAdBreak = c.SDKEnableAdBreak;
  s.AdBreakTimer = c.SDKAdBreakTimer;
  s.byPassCutomRateUsDialog = c.byPassCutomRateUsDialog;
  s.EnableForceUpdate = c.SDKEnableForceUpdate;
  return s;
}

PlaceholderReader& PlaceholderReader::Instance() { return Of(engine::Runtime::Current()); }

PlaceholderReader& PlaceholderReader::Of(engine::Runtime& rt) { return rt.Statics<PlaceholderReader>(); }

// The hook replaces the runtime's log instead of adding to it. With neither a hook nor a runtime
// the line is dropped, so callers need no check of their own.
void PlaceholderReader::Log(const std::string& message) const {
  if (log) {
    log(message);
  } else if (engine::Runtime* rt = engine::Runtime::CurrentOrNull()) {
    rt->Log(message);
  }
}

bool PlaceholderReader::MakeCurrent(std::optional<Root> parsed, const std::string& error, const char* source,
                                    const std::vector<RefusedValue>& refused) {
  std::string why = error;
  // For a parsed document only the missing parts count, so this overwrites any text from the
  // parser; an empty reason means the document is accepted.
  if (parsed) why = MissingForUse(*parsed).empty() ? "" : "it lacks " + MissingForUse(*parsed);
  if (!parsed || !why.empty()) {
    Log(std::string("Ads configuration: the ") + source + " document is not used (" + why + ")" +
        (root_ ? "; the current one stays" : "; there is none yet"));
    return false;
  }
  // A value outside its range keeps the current document's value of that key, else the built-in one.
  for (const RefusedValue& r : refused) {
    auto& record = parsed->records[static_cast<std::size_t>(r.record)];
    if (!record) continue;
    auto& into = const_cast<std::optional<AdType>&>(record->Sub(r.format));
    if (!into) continue;
    // The old value comes from the same record and format of the current document: if that holds
    // 45 and the new value is refused, 45 stays. Without such a sub-record the field's AdType
    // default is used. This has to happen before root_ is replaced, or the old value would be
    // gone.
    const AdType* last = nullptr;
    if (root_) {
      const auto& old = root_->records[static_cast<std::size_t>(r.record)];
      if (old && old->Sub(r.format)) last = &*old->Sub(r.format);
    }
    (*into).*r.field = last ? last->*r.field : AdType{}.*r.field;
    Log(std::string("Ads configuration: the ") + source + " value " + r.description + "; it is refused and " +
        std::to_string((*into).*r.field) + " stays");
  }
  root_ = std::move(parsed);
  TraverseRoot(*root_);
  return true;
}

bool PlaceholderReader::getfromFile() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  std::optional<std::string> text = rt ? rt->Content().LoadText(jsonFileName) : std::nullopt;
  if (!text) {
    Log("Ads configuration: the built-in document \"" + jsonFileName + "\" is missing");
    return false;
  }
  std::string error;
  std::vector<RefusedValue> refused;
  std::optional<Root> parsed = ParseAdsConfig(*text, &error, &refused);
  return MakeCurrent(std::move(parsed), error, "built-in", refused);
}

bool PlaceholderReader::setRemoteJson(const std::string& jsonStrVal) {
  if (jsonStrVal.size() < kMinRemoteLength) return false;
  std::string error;
  std::vector<RefusedValue> refused;
  std::optional<Root> parsed = ParseAdsConfig(jsonStrVal, &error, &refused);
  return MakeCurrent(std::move(parsed), error, "remote", refused);
}

const Placeholder* PlaceholderReader::getPlceHolderObj(Placeholders placeholders, AdFormat reads) {
  if (!root_) return nullptr;
  int index = static_cast<int>(placeholders);
  // Keeps a cast integer such as -1 or kPlaceholderCount from reaching outside the placements'
  // records.
  if (index < 0 || index >= kPlaceholderCount) index = 0;
  const auto& picked = root_->records[static_cast<std::size_t>(index)];
  const Placeholder& fallback = *root_->Record(Placeholders::Default);  // a current document always has it
  if (picked && picked->Sub(reads)) return &*picked;
  Log(kDefaultFallbackText + std::string("\"") + RecordKey(index) + "\" " +
      (picked ? std::string("has no ") + AdFormatKey(reads) + " record" : std::string("is missing")));
  return &fallback;
}

const Placeholder* PlaceholderReader::getPlceHolderObj(const std::string& placeholders) const {
  if (!root_) return nullptr;
  std::optional<SharedRecord> shared;
  // Both banner names lead to one shared record. The names are compared with the reader's own
  // public fields, so changing a field changes what callers must pass.
  if (placeholders == SimpleBannerPlaceHolder || placeholders == MrectPlaceHolder)
    shared = SharedRecord::BannerAds;
  else if (placeholders == OpenAdPlaceHolder)
    shared = SharedRecord::OpenAds;
  else if (placeholders == RVInterPlaceholder)
    shared = SharedRecord::RVInters;
  else if (placeholders == ConfigName)
    shared = SharedRecord::Configs;
  if (!shared) return nullptr;
  const auto& record = root_->Record(*shared);
  return record ? &*record : nullptr;
}

void PlaceholderReader::TraverseRoot(const Root& root) {
  // Every record counts, shared ones too, and every sub-record on its own: a placement that asks for double
  // interstitials does not hide the networks the later placements need.
  for (const auto& record : root.records) {
    if (!record) continue;
    if (const auto& inter = record->Inter) {
      // The checks are independent: an interstitial with DoubleAds on network A sets
      // DoubleAdsEnabled and areInterNetworkA together.
      if (inter->DoubleAds || inter->Network == kNetworkBSecondInterstitial) DoubleAdsEnabled = true;
      if (inter->Network == kNetworkA) areInterNetworkA = true;
      if (inter->Network == kNetworkB) areInterNetworkB = true;
    }
    if (const auto& rv = record->RV) {
      if (rv->Network == kNetworkA) areRewardedNetworkA = true;
      if (rv->Network == kNetworkB) areRewardedNetworkB = true;
    }
    // Small banners and medium rectangles share one pair of flags.
    for (const auto* banner : {&record->SimpleBanner, &record->MedRect}) {
      if (!*banner) continue;
      if ((*banner)->Network == kNetworkA) areBannerNetworkA = true;
      if ((*banner)->Network == kNetworkB) areBannerNetworkB = true;
    }
  }
}

// The result is a copy, so it stays valid when a later document replaces root_. A Configs record
// without its Config part counts as no settings.
std::optional<PackageSettings> PlaceholderReader::Settings() const {
  const Placeholder* configs = getPlceHolderObj(ConfigName);
  if (!configs || !configs->Config) return std::nullopt;
  return PackageSettings::From(*configs->Config);
}

}  // namespace quantora
