/*
 * Turns level, power-up, ad and session happenings into analytics events, answers remote-value
 * reads with a fallback, and holds the lifetime-value thresholds. An event meant for both
 * analytics services goes to the second one first, behind the Orbisk switch, and does not need the
 * primary one, which is used only while _TelemetraOkToUse is set. logLevelProgression stores the
 * level that later power-up and ad events report, so it has to run before them. Sending happens
 * inside a try block that logs the exception, and paid amounts are counted after that block, so a
 * failed send does not lose revenue. The switches, session number and revenue total belong to
 * PackageHost, which may be absent and is therefore looked up at each use.
 */
#include "analytics/telemetra_manager.h"

#include <cmath>
#include <limits>
#include <sstream>

#include "analytics/orbisk_helper.h"
#include "analytics/package_host.h"
#include "analytics/quantora_trailmark.h"
#include "analytics/remote_document.h"
#include "mediation/placeholder_reader.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

using engine::services::Parameter;
using engine::services::ServiceHub;
using engine::services::TextParameters;

// N is deduced from the table, so the range check follows its length. The table must list the
// names in the order of the enumeration.
template <std::size_t N>
const char* NameIn(const char* const (&names)[N], int value) {
  // A negative value or one past the end reads as the first name: with four names, 4 and -1 both
  // give names[0].
  return value >= 0 && value < static_cast<int>(N) ? names[value] : names[0];
}

// Paid values of network A are in millionths; the package reports them in single precision.
double UnitsOfMicros(std::int64_t micros) { return static_cast<double>(static_cast<float>(micros / 1'000'000.0)); }

// Rounded to single precision; a value no float can hold reads as NaN, which the revenue count refuses.
double Single(double value) {
  // The test comes before the cast because converting a double outside float's range is undefined.
  // A NaN input fails the comparison too and comes out as NaN.
  return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<double>(static_cast<float>(value))
                                                               : std::nan("");
}

// Seventeen significant digits are enough to read the same double back; the price is text such as
// 0.10000000000000001 for 0.1, while 0.5 stays "0.5".
std::string Decimal(double value) {
  std::ostringstream s;
  s.precision(17);
  s << value;
  return s.str();
}

// Looked up on each call instead of being kept, so that a relaunch in the same process reaches the
// services of its own runtime.
ServiceHub& Hub() { return ServiceHub::Of(engine::Runtime::Current()); }

}  // namespace

// The constructor reads this through ParseLTVDocument like any other document, so it must hold all
// five members within the allowed range. The thresholds fall from the top 10 percent to the top 50
// percent.
const char* const kBuiltInLTVjson = R"({
  "ltvjson": {
    "AdLTV_OneDay_Top10Percent": 0.035131999931763858,
    "AdLTV_OneDay_Top20Percent": 0.013849999872036278,
    "AdLTV_OneDay_Top30Percent": 0.0071549999993294477,
    "AdLTV_OneDay_Top40Percent": 0.0039739999629091471,
    "AdLTV_OneDay_Top50Percent": 0.0024639999028295279
  }
})";

// All or nothing: the first missing or refused member ends the parse, so a caller never receives a
// partly filled RootObject. `error` may be null, hence the test before each write to it.
std::optional<RootObject> ParseLTVDocument(const std::string& text, std::string* error) {
  auto doc = ParseRemoteObject(text, error);
  if (!doc) return std::nullopt;
  auto it = doc->find("ltvjson");
  if (it == doc->end() || !it->is_object()) {
    if (error) *error = "it has no \"ltvjson\" object";
    return std::nullopt;
  }
  RootObject root;
  // Pairs each JSON key with the field it fills. A new threshold needs a row here, a member in the
  // built-in document and a line in UseLtvDocument; a row without the built-in member would make
  // that document fail.
  const std::pair<const char*, float LTVData::*> members[] = {
      {"AdLTV_OneDay_Top10Percent", &LTVData::AdLTV_OneDay_Top10Percent},
      {"AdLTV_OneDay_Top20Percent", &LTVData::AdLTV_OneDay_Top20Percent},
      {"AdLTV_OneDay_Top30Percent", &LTVData::AdLTV_OneDay_Top30Percent},
      {"AdLTV_OneDay_Top40Percent", &LTVData::AdLTV_OneDay_Top40Percent},
      {"AdLTV_OneDay_Top50Percent", &LTVData::AdLTV_OneDay_Top50Percent}};
  for (const auto& [name, field] : members) {
    // The order of the tests below matters: the iterator may be dereferenced only once it is known
    // not to be the end, and the number is read only once the type is known.
    auto m = it->find(name);
    // Read in single precision: a number a float cannot hold is refused, not converted.
    if (m == it->end() || !m->is_number() || !(std::fabs(m->get<double>()) <= std::numeric_limits<float>::max())) {
      if (error) *error = std::string("\"") + name + "\" is missing or not a number a float can hold";
      return std::nullopt;
    }
    // A day's ad revenue of one user, in US dollars: a negative threshold would be crossed by every payment.
    if (!(m->get<double>() >= kLtvThresholdLowest && m->get<double>() <= kLtvThresholdHighest)) {
      // The bounds are written out by hand in this message and have to change together with
      // kLtvThresholdLowest and kLtvThresholdHighest.
      if (error) *error = std::string("\"") + name + "\" " + m->dump() + " is outside 0 to 1000";
      return std::nullopt;
    }
    // The range check above makes this narrowing well defined; `field` selects the member of
    // LTVData that belongs to `name`.
    root.ltvjson.*field = static_cast<float>(m->get<double>());
  }
  return root;
}

// These strings are sent as the AdFormat parameter and passed on with the revenue, so their
// spelling is part of the reported data: correcting one would split a format's figures into two
// names.
const char* TelemetraManager::Name(AdFormats v) {
  static const char* const names[] = {"Banner",        "MedRect",       "OpenAd",
                                      "Interestitial", "RewardedVideo", "RewardedInterestitial"};
  return NameIn(names, static_cast<int>(v));
}
// Used as the event name of the ad events, not as a parameter: a paid ad is sent as the event
// "AdPaid".
const char* TelemetraManager::Name(AdStatus v) {
  static const char* const names[] = {"AdRequest", "AdClick", "AdPaid", "AdFailedToShow"};
  return NameIn(names, static_cast<int>(v));
}
const char* TelemetraManager::Name(LevelType v) {
  static const char* const names[] = {"Classic", "Boss",  "Multiplayer", "Challenge", "MetaGame",
                                      "Puzzle",  "Mode1", "Mode2",       "Mode3"};
  return NameIn(names, static_cast<int>(v));
}
// Used as the event name of a progression event, so a renamed entry starts a new event in the
// reports.
const char* TelemetraManager::Name(LevelStatus v) {
  static const char* const names[] = {"LevelStart", "LevelFailed", "LevelComplete", "LevelSkip"};
  return NameIn(names, static_cast<int>(v));
}
// NotApplicable comes first and is therefore also what an out-of-range reason reads as.
const char* TelemetraManager::Name(LevelFailReason v) {
  static const char* const names[] = {"NotApplicable", "OutOfTime", "OutOfMoves", "Collided", "OutOfHealth"};
  return NameIn(names, static_cast<int>(v));
}
const char* TelemetraManager::Name(PowerUpNames v) {
  static const char* const names[] = {"PowerUp1", "PowerUp2", "PowerUp3", "PowerUp4", "PowerUp5",
                                      "PowerUp6", "PowerUp7", "PowerUp8", "PowerUp9", "PowerUp10"};
  return NameIn(names, static_cast<int>(v));
}

// LTVjson already holds the built-in document here, because member initialisers run before the
// constructor body. If it did not parse, the five thresholds would stay 0.
TelemetraManager::TelemetraManager() {
  if (auto parsed = ParseLTVDocument(LTVjson)) UseLtvDocument(std::move(*parsed));
}

// The first call in a runtime records the calling thread as the main thread and takes the
// hand-over queue, so it must be made on the main thread. Later calls leave both as they are.
TelemetraManager& TelemetraManager::Instance() {
  engine::Runtime& rt = engine::Runtime::Current();
  TelemetraManager& manager = rt.Statics<TelemetraManager>();
  if (!manager.mainThread_) {
    manager.mainThread_ = rt.HandOver();
    manager.mainThreadId_ = std::this_thread::get_id();
  }
  return manager;
}

// May be null; callers test the result before using it.
PackageHost* TelemetraManager::Controller() const { return PackageHost::Current(); }

// Without a controller the second service counts as off, the opposite of the default in
// TelemetraLogsOn.
bool TelemetraManager::OrbiskOn() const {
  const PackageHost* q = Controller();
  return q && q->HostOrbiskEnabled();
}

// Without a controller logging counts as on, so a missing controller does not by itself silence
// the primary service; _TelemetraOkToUse still has to be set.
bool TelemetraManager::TelemetraLogsOn() const {
  const PackageHost* q = Controller();
  return q ? q->HostTelemetraLogsEnabled() : true;
}

// Without a controller the text goes to the runtime's own log with a prefix, and it is dropped
// only when there is no runtime either. This lets it be called from the catch blocks whatever the
// state of the controller.
void TelemetraManager::log(const std::string& msg) {
  if (PackageHost* q = Controller()) {
    q->HostLog(msg);
  } else if (engine::Runtime* rt = engine::Runtime::CurrentOrNull()) {
    rt->Log("Quantora: " + msg);
  }
}

// On the main thread the step has finished when Run returns; from another thread it is only
// queued, so a caller must not rely on its effects yet. A default-constructed MainThread matches
// no running thread and has no queue, so it drops the step.
void MainThread::Run(std::function<void()> step) const {
  if (std::this_thread::get_id() == id)
    step();
  else if (queue)
    queue->Post(std::move(step));
}

// ---- Generic events ----

bool TelemetraManager::CustomEventsOpen() {
  // The switch is tested before readiness, so with both against the event only the switch is
  // logged.
  if (!TelemetraLogsOn()) {
    log("Telemetra Custom Logs are Disabled. No Custom event will be logged.");
    return false;
  }
  if (!_TelemetraOkToUse) {
    log("Telemetra has issues cannot log Event.");
    return false;
  }
  return true;
}

// Asks only for readiness of the primary service, not for the switch that CustomEventsOpen checks,
// so these events go out even while that switch is off.
void TelemetraManager::logEvent(const std::string& eventName) {
  try {
    if (OrbiskOn()) Hub().SecondAnalytics().LogCustomEvent(eventName);
    if (_TelemetraOkToUse) {
      Hub().Analytics().LogEvent(eventName);
      log("Event Logged: " + eventName);
    } else {
      log("Telemetra is not Ready to use for Analytics.");
    }
  } catch (const std::exception& e) {
    log(std::string("logEvent: ") + e.what());
  }
}

void TelemetraManager::logEventWithStringValueParameter(const std::string& eventName, const std::string& parameterName,
                                                        const std::string& parameterValue) {
  try {
    if (OrbiskOn()) Hub().SecondAnalytics().LogCustomEvent(eventName, {{parameterName, parameterValue}});
    if (!_TelemetraOkToUse) {
      log("Telemetra is not Ready to use for Analytics.");
      return;
    }
    // The primary service gets the parameter only when both name and value are filled, else the
    // bare event. The second service was given the pair above as it came, empty or not.
    if (!parameterName.empty() && !parameterValue.empty())
      Hub().Analytics().LogEvent(eventName, parameterName, parameterValue);
    else
      Hub().Analytics().LogEvent(eventName);
    log("Event Logged: " + eventName);
  } catch (const std::exception& e) {
    log(std::string("logEventWithStringValueParameter: ") + e.what());
  }
}

// The value travels as a number to the primary service and as text to the second one: 7 becomes 7
// and "7".
void TelemetraManager::logEventWithIntValueParameter(const std::string& eventName, const std::string& parameterName,
                                                     long long parameterValue) {
  try {
    if (OrbiskOn())
      Hub().SecondAnalytics().LogCustomEvent(eventName, {{parameterName, std::to_string(parameterValue)}});
    if (!_TelemetraOkToUse) {
      log("Telemetra is not Ready to use for Analytics.");
      return;
    }
    // Only the name can be missing here; a value of 0 is a real value and is sent.
    if (!parameterName.empty())
      Hub().Analytics().LogEvent(eventName, parameterName, static_cast<std::int64_t>(parameterValue));
    else
      Hub().Analytics().LogEvent(eventName);
    log("Event Logged: " + eventName);
  } catch (const std::exception& e) {
    log(std::string("logEventWithIntValueParameter: ") + e.what());
  }
}

// ---- Level progression and power-ups ----

void TelemetraManager::logLevelProgression(LevelStatus levelStatus, LevelType levelType, int LevelNumber,
                                           LevelFailReason levelFailReason) {
  try {
    log(std::string("ProgressionEvent::") + Name(levelStatus) + ":" + Name(levelType) + ":" +
        std::to_string(LevelNumber) + ": " + Name(levelFailReason));
    // Stored before any switch is asked, because ad and power-up events read these members later
    // even if this event itself is not sent.
    currentLevelNumber = LevelNumber;
    currentLevelStatus = Name(levelStatus);
    currentLevelType = Name(levelType);
    PackageHost* q = Controller();
    // The attribution service has its own switch and needs neither Orbisk nor the primary service.
    // Instance is null while its object does not live, which is only logged.
    if (q && q->HostTrailmarkExtraEvents()) {
      if (Quantora_Trailmark* t = Quantora_Trailmark::Instance())
        t->sendLevelAchieved(LevelNumber);
      else
        log("Trailmark Obj is Not Added to Scene.");
    }
    if (OrbiskOn()) {
      if (OrbiskHelper* helper = OrbiskHelper::Instance())
        helper->LogProgression(levelStatus, currentLevelType, LevelNumber, Name(levelFailReason));
    }
    // Has to stay below the other two services, since this return would otherwise cut them off as
    // well.
    if (!CustomEventsOpen()) return;
    // The status is the event name and the rest are parameters: LevelFailed, Boss, 12 and
    // OutOfTime give the event "LevelFailed" with LevelType "Boss", LevelNo 12 and LevelFailReason
    // "OutOfTime".
    Hub().Analytics().LogEvent(Name(levelStatus), std::vector<Parameter>{{"LevelType", currentLevelType},
                                                                         {"LevelNo", std::int64_t{LevelNumber}},
                                                                         {"LevelFailReason", Name(levelFailReason)}});
  } catch (const std::exception& e) {
    log(std::string("logLevelProgression: ") + e.what());
  }
}

// The level is taken from the last logLevelProgression call; before the first one the event
// reports LevelType "Default" and LevelNo -1.
void TelemetraManager::logPowerUpUsage(PowerUpNames PowerUpNameStanderdized, const std::string& powerUpNameAsPerGame) {
  try {
    if (OrbiskOn()) {
      if (OrbiskHelper* helper = OrbiskHelper::Instance())
        helper->LogPowerUp(Name(PowerUpNameStanderdized), powerUpNameAsPerGame);
    }
    if (!CustomEventsOpen()) return;
    Hub().Analytics().LogEvent("PowerUpUsed",
                               std::vector<Parameter>{{"LevelType", currentLevelType},
                                                      {"LevelNo", std::int64_t{currentLevelNumber}},
                                                      {"StandardPowerUpName", Name(PowerUpNameStanderdized)},
                                                      {"GamePowerUpName", powerUpNameAsPerGame}});
  } catch (const std::exception& e) {
    log(std::string("logPowerUpUsage: ") + e.what());
  }
}

// ---- Ad events ----

namespace {

// The nine parameters of an ad event, in order.
std::vector<Parameter> AdParameters(const std::string& placeholder, int levelNo, const std::string& source,
                                    const char* platform, const std::string& unit, const std::string& currency,
                                    const engine::services::ParameterValue& value, const std::string& levelType,
                                    const char* format) {
  // `value` is a number when an amount is known and the text "N.A" otherwise. AsText finds the
  // amount by the name "value", so renaming it here would stop it from arriving as "Revenue".
  return {{"Placeholder", placeholder},
          {"LevelNo", std::int64_t{levelNo}},
          {"AdSource", source},
          {"AdPlatform", platform},
          {"AdUnitName", unit},
          {"Currency", currency},
          {"value", value},
          {"LevelType", levelType},
          {"AdFormat", format}};
}

// The second service's copy: every parameter as text, the amount named "Revenue".
TextParameters AsText(const std::vector<Parameter>& parameters) {
  // The order of the parameters is kept.
  TextParameters out;
  for (const Parameter& p : parameters) {
    std::string text;
    // Text and integers are tried first and whatever remains is taken as a double; a further
    // alternative in ParameterValue needs its own branch, or std::get throws.
    if (const auto* s = std::get_if<std::string>(&p.value))
      text = *s;
    else if (const auto* i = std::get_if<std::int64_t>(&p.value))
      text = std::to_string(*i);
    else
      text = Decimal(std::get<double>(p.value));
    // Example: {"value", 0.5} becomes {"Revenue", "0.5"}, and {"LevelNo", 12} becomes {"LevelNo",
    // "12"}.
    out.emplace_back(p.name == "value" ? "Revenue" : p.name, std::move(text));
  }
  return out;
}

}  // namespace

// Needs the switch on, the helper present and its start-up finished. An event that comes earlier
// is logged and dropped, not kept for later.
void TelemetraManager::ReportAdToSecondService(AdStatus adStatus, AdFormats adFormat,
                                               const std::vector<Parameter>& parameters) {
  if (!OrbiskOn()) return;
  OrbiskHelper* helper = OrbiskHelper::Instance();
  if (helper && helper->isOrbiskInitialized()) {
    Hub().SecondAnalytics().LogCustomEvent(Name(adStatus), AsText(parameters));
    // Counted after the send, so a paid ad whose send throws is not counted here.
    if (adStatus == AdStatus::AdPaid) helper->CountPaidAd(adFormat);
  } else {
    log("Orbisk is not initialized. Cannot log the ad event.");
  }
}

// Without a controller the amount is dropped, as there is no total to add it to.
void TelemetraManager::CountRevenue(double revenue, AdFormats adFormat) {
  // Revenue counts towards the lifetime value whether or not its event was sent.
  if (PackageHost* q = Controller()) q->HostRevenue(revenue, Name(adFormat));
}

void TelemetraManager::logNetworkAData(AdStatus adStatus, AdFormats adFormat, Placeholders placeholderName,
                                       const std::optional<engine::services::AdValueA>& networkAData) {
  // An AdPaid call without a value is not treated as paid: it reports "N.A" as its amount and adds
  // no revenue.
  const bool paid = adStatus == AdStatus::AdPaid && networkAData.has_value();
  // Example: 2,500,000 millionths become 2.5. The same figure goes into the event and into the
  // lifetime value.
  const double revenue = paid ? UnitsOfMicros(networkAData->valueMicros) : 0;
  try {
    const auto parameters = AdParameters(
        PlaceholderName(placeholderName), currentLevelNumber, "N.A", "NetworkA", "N.A",
        paid ? networkAData->currencyCode : std::string("N.A"),
        paid ? engine::services::ParameterValue(revenue) : engine::services::ParameterValue(std::string("N.A")),
        currentLevelType, Name(adFormat));
    // The lambda gives the early returns a place to end: they leave only the sending, and control
    // still reaches the revenue count at the end of the method.
    [&] {
      // Comes before the primary service's checks, so the second service gets the event even when
      // the primary one is switched off or not ready. Without a network value it gets nothing.
      if (networkAData) ReportAdToSecondService(adStatus, adFormat, parameters);
      if (!TelemetraLogsOn()) return;
      if (!_TelemetraOkToUse) return;
      Hub().Analytics().LogEvent(Name(adStatus), parameters);
    }();
  } catch (const std::exception& e) {
    log(std::string("logNetworkAData: ") + e.what());
  }
  // Outside the try block, so the amount is counted once for each paid call, whether the sending
  // succeeded, was filtered out or threw.
  if (paid) CountRevenue(revenue, adFormat);
}

void TelemetraManager::logNetworkBData(AdStatus adStatus, AdFormats adFormat, Placeholders placeholderName,
                                       const std::optional<engine::services::AdInfoB>& networkBAdData) {
  // Only clicks and paid events report details of the ad; for a request or a failed show, a record
  // passed along is ignored.
  const bool carriesRecord = adStatus == AdStatus::AdClick || adStatus == AdStatus::AdPaid;
  const bool paid = adStatus == AdStatus::AdPaid && networkBAdData.has_value();
  // The counted amount is rounded to single precision, while the event below carries the network's
  // own double, so the two can differ in the last digits.
  const double revenue = paid ? Single(networkBAdData->revenue) : 0;
  try {
    [&] {
      const bool withRecord = carriesRecord && networkBAdData.has_value();
      // Without a usable record the placement, source, unit and amount all read "N.A", and only
      // the level, platform, currency and format are still real.
      const auto parameters =
          AdParameters(withRecord ? std::string(PlaceholderName(placeholderName)) : std::string("N.A"),
                       currentLevelNumber, withRecord ? networkBAdData->networkName : std::string("N.A"), "NetworkB",
                       withRecord ? networkBAdData->adUnitIdentifier : std::string("N.A"), "USD",
                       withRecord ? engine::services::ParameterValue(networkBAdData->revenue)
                                  : engine::services::ParameterValue(std::string("N.A")),
                       currentLevelType, Name(adFormat));
      if (withRecord) ReportAdToSecondService(adStatus, adFormat, parameters);
      if (!TelemetraLogsOn()) return;
      // This and the banner filter hold back only the primary service; the second one has already
      // been served above.
      if (adStatus == AdStatus::AdRequest && !logAdRequests) {
        log("NetworkB Ad Requests logging is Disabled.");
        return;
      }
      // Applies to each status, paid included: a paid banner then sends no primary event, yet its
      // revenue is still counted below.
      if ((adFormat == AdFormats::Banner || adFormat == AdFormats::MedRect) && !logBannerAdData) {
        log("NetworkB Banner Ad Data logging is Disabled.");
        return;
      }
      if (!_TelemetraOkToUse) return;
      // Reached by a click or paid event that came without its record; an event full of "N.A" is
      // not sent in its place.
      if (carriesRecord && !networkBAdData) {
        log("Critical Issue Found, NetworkB Data is Null and AdStatus is no Requesting. Check Integration.");
        return;
      }
      Hub().Analytics().LogEvent(Name(adStatus), parameters);
    }();
  } catch (const std::exception& e) {
    log(std::string("logNetworkBData: ") + e.what());
  }
  // Runs after the early returns of the lambda and after a caught exception alike; moving it into
  // the lambda would lose the revenue of filtered banners.
  if (paid) CountRevenue(revenue, adFormat);
}

// Sends the event only and adds nothing to the lifetime value; logNetworkBData counts the same
// payment, so counting here would double it. The logging switch and the banner filter do not
// apply.
void TelemetraManager::logNetworkBImpression(const engine::services::AdInfoB& info) {
  try {
    if (!_TelemetraOkToUse) return;
    Hub().Analytics().LogEvent("ad_impression", std::vector<Parameter>{{"ad_platform", std::string("NetworkB")},
                                                                       {"ad_source", info.networkName},
                                                                       {"ad_unit_name", info.adUnitIdentifier},
                                                                       {"ad_format", info.adFormat},
                                                                       {"value", info.revenue},
                                                                       {"currency", std::string("USD")}});
  } catch (const std::exception& e) {
    log(std::string("logNetworkBImpression: ") + e.what());
  }
}

// ---- Launch decision and session ----

bool TelemetraManager::shouldShowOpenAdsOnStartUpBasedOnSessionNumber() {
  PlaceholderReader& reader = PlaceholderReader::Instance();
  const Placeholder* record = reader.getPlceHolderObj(reader.OpenAdPlaceHolder);
  const PackageHost* q = Controller();
  // The pointer tests come first because the record, its OpenAd part and the controller may each
  // be missing. With LaunchOpenAdSessionNumber 3, sessions 1 and 2 are refused and session 3 and
  // later pass, provided ShowOnLaunch is set.
  if (record && record->OpenAd && q && q->HostSessionNumber() >= record->OpenAd->LaunchOpenAdSessionNumber &&
      record->OpenAd->ShowOnLaunch) {
    log("Session Check Matched for OpenAds. Should Show OpenAds.");
    return true;
  }
  // Logged for whichever condition failed, so a missing record or ShowOnLaunch being off shows the
  // same text as a low session number.
  log("OpenAds are Disabled because of Session Numbers.");
  return false;
}

// Adds one on each call, so it should run once per session, and before the open-ad decision that
// compares the number.
void TelemetraManager::updateSessionNumber() {
  PackageHost* q = Controller();
  if (!q) return;
  engine::StoredSettings& settings = engine::Runtime::Current().Settings();
  // The stored number has precedence and the controller's own is the fallback. Example: a stored 4
  // makes this session 5.
  q->HostSetSessionNumber(settings.GetInt("SDKsessionNumber", q->HostSessionNumber()) + 1);
  // Reads the number back from the controller, so the stored value is the one the controller
  // holds.
  settings.SetInt("SDKsessionNumber", q->HostSessionNumber());
  log("User Session No is " + std::to_string(q->HostSessionNumber()));
}

// ---- Remote configuration ----

bool TelemetraManager::ParseLTVjson() {
  std::string error;
  auto parsed = ParseLTVDocument(LTVjson, &error);
  // A refused document leaves the earlier thresholds in force, at first those the constructor took
  // from the built-in one.
  if (!parsed) {
    log("LTV document is not used (" + error + "); the thresholds stay as they were.");
    return false;
  }
  UseLtvDocument(std::move(*parsed));
  return true;
}

// Sets the five current thresholds and ltvData together, so that the two copies agree; changing
// one of them elsewhere would break that.
void TelemetraManager::UseLtvDocument(RootObject document) {
  LtvDay1Top10 = document.ltvjson.AdLTV_OneDay_Top10Percent;
  LtvDay1Top20 = document.ltvjson.AdLTV_OneDay_Top20Percent;
  LtvDay1Top30 = document.ltvjson.AdLTV_OneDay_Top30Percent;
  LtvDay1Top40 = document.ltvjson.AdLTV_OneDay_Top40Percent;
  LtvDay1Top50 = document.ltvjson.AdLTV_OneDay_Top50Percent;
  ltvData = std::move(document);
}

// Replaces both hooks at once, and an empty function removes the earlier one. The first hook must
// be set before callTelemetraCustomDefaults runs, or its defaults are not added.
void TelemetraManager::setTelemetraRemoteValuesGameLogicFN(
    std::function<void(std::map<std::string, std::string>&)> custom, std::function<void()> gameLogic) {
  customRemoteValuesFuntion = std::move(custom);
  setGameLogicRemoteValuesFuntion = std::move(gameLogic);
}

void TelemetraManager::callTelemetraCustomDefaults() {
  if (!customRemoteValuesFuntion) return;
  // The hook fills an empty map of its own, so it neither sees nor overwrites the defaults already
  // present.
  std::map<std::string, std::string> added;
  customRemoteValuesFuntion(added);
  // An existing key wins: if `defaults` already has "a", a hook value for "a" is ignored and only
  // its new keys are added.
  for (auto& [key, value] : added)
    if (!defaults.count(key)) defaults[key] = value;
  log("Custom Default Values Set.");
}

// DefaultValue is the answer only while the primary service is not usable; after that the
// service's value is returned as it is, and DefaultValue plays no part.
long long TelemetraManager::getRemoteLong(const std::string& key, long long DefaultValue) {
  long long value = DefaultValue;
  if (_TelemetraOkToUse) value = Hub().Analytics().GetValue(key).AsLong();
  log("Getting Remote Value for Key: " + key + " Value:" + std::to_string(value));
  return value;
}

bool TelemetraManager::getRemoteValuebool(const std::string& key, bool DefaultValue) {
  bool value = DefaultValue;
  if (_TelemetraOkToUse) value = Hub().Analytics().GetValue(key).AsBool();
  log("Getting Remote Value for Key: " + key + " Value:" + (value ? "True" : "False"));
  return value;
}

double TelemetraManager::getValueDouble(const std::string& key, double DefaultValue) {
  double value = DefaultValue;
  if (_TelemetraOkToUse) value = Hub().Analytics().GetValue(key).AsDouble();
  // Logged with 17 digits, so a value such as 0.1 appears as 0.10000000000000001 without having
  // been changed.
  log("Getting Remote Value for Key: " + key + " Value:" + Decimal(value));
  return value;
}

std::string TelemetraManager::getValueString(const std::string& key, const std::string& DefaultValue) {
  std::string value = DefaultValue;
  if (_TelemetraOkToUse) value = Hub().Analytics().GetValue(key).AsString();
  // Only the log line is shortened, since a remote text can be a whole document; the caller gets
  // the full value.
  log("Getting Remote Value for Key: " + key + " Value:" + Excerpt(value));
  return value;
}

}  // namespace quantora
