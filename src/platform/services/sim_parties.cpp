/*
 * Simulates the consent, store, Android, network, screen, link and clock services from
 * configuration, without calling a real platform. The consent and store calls return at once;
 * their outcome waits in Simulation::After for the configured latency and, where there is one to
 * report, goes through Simulation::Deliver to the configured thread. The other services answer
 * directly, several of them from the runtime's state. Constructors that take a ConfigReader by
 * value finish with it, unknown keys included, while those that take the device reader by
 * reference share it, so its leftovers are reported only when the caller's reader ends. The
 * Simulation is held by reference and must outlive the services that use it.
 */
#include "platform/services/sim_parties.h"

#include <algorithm>

#include "platform/runtime.h"

namespace engine::services {

SimConsent::SimConsent(Simulation& sim, ConfigReader config) : sim_(sim) {
  updateError_ = config.Text("updateError", "");
  formRequired_ = config.Bool("formRequired", false);
  formError_ = config.Text("formError", "");
  canRequestAds_ = config.Bool("canRequestAds", true);
  latency_ = config.Latencies("latency", {"update", "form"});
  thread_ = config.Thread();
}

void SimConsent::RequestConsentInfoUpdate(const ConsentRequest& request,
                                          std::function<void(std::optional<ConsentError>)> onUpdated) {
  underAge_ = request.tagForUnderAgeOfConsent;
  // Holding self keeps the service alive until the latency has passed. It also means the object
  // must be owned by a shared_ptr before this is called, or shared_from_this throws.
  sim_.After(latency_.at("update"), [self = shared_from_this(), onUpdated = std::move(onUpdated)] {
    std::optional<ConsentError> error;
    // A configured error leaves status_ untouched. Without one only an Unknown status moves, so a
    // repeated update does not take Obtained back to Required.
    if (!self->updateError_.empty())
      error = ConsentError{1, self->updateError_};
    else if (self->status_ == ConsentStatus::Unknown)
      self->status_ = self->formRequired_ ? ConsentStatus::Required : ConsentStatus::NotRequired;
    // The status is already changed at this point, so the callback sees the new one. The callback
    // may be empty, hence the check inside.
    self->sim_.Deliver(self->thread_, "consent updated", [onUpdated, error] {
      if (onUpdated) onUpdated(error);
    });
  });
}

void SimConsent::LoadAndShowConsentFormIfRequired(std::function<void(std::optional<ConsentError>)> onDismissed) {
  sim_.After(latency_.at("form"), [self = shared_from_this(), onDismissed = std::move(onDismissed)] {
    std::optional<ConsentError> error;
    // The status is looked at when the latency ends, not when the form is asked for, so an update
    // that completes in between still counts. A form error leaves the status at Required, so a
    // later call tries again; NotRequired and Obtained finish without an error or a change.
    if (self->status_ == ConsentStatus::Unknown)
      error = ConsentError{3, "The consent information has not been updated."};
    else if (self->status_ == ConsentStatus::Required && !self->formError_.empty())
      error = ConsentError{2, self->formError_};
    else if (self->status_ == ConsentStatus::Required)
      self->status_ = ConsentStatus::Obtained;
    self->sim_.Deliver(self->thread_, "consent form dismissed", [onDismissed, error] {
      if (onDismissed) onDismissed(error);
    });
  });
}

bool SimConsent::CanRequestAds() const {
  // The configured switch can only withhold permission: even when it is true, Unknown and Required
  // still answer no.
  return canRequestAds_ && (status_ == ConsentStatus::NotRequired || status_ == ConsentStatus::Obtained);
}

namespace {

// The names offered to Choice must be spelled as ErrorName returns them, because a name that
// matches none of the errors comes out as None. That is the route "ok" takes.
StoreError ReadResult(ConfigReader& config, const char* key) {
  const std::string name =
      config.Choice(key, {"ok", "Unavailable", "NetworkError", "Cancelled", "InvalidRequest", "InternalError"}, "ok");
  for (StoreError e : {StoreError::Unavailable, StoreError::NetworkError, StoreError::Cancelled,
                       StoreError::InvalidRequest, StoreError::InternalError})
    if (name == ErrorName(e)) return e;
  return StoreError::None;
}

template <class Result>
std::shared_ptr<StoreOperation<Result>> FinishLater(Simulation& sim, double seconds, CallbackThread thread,
                                                    StoreError error, std::optional<Result> value) {
  auto op = std::make_shared<StoreOperation<Result>>();
  // Both lambdas hold op, so the operation is finished even if the caller drops its pointer. The
  // caller gets it back unfinished, and the simulation is captured by reference.
  sim.After(seconds, [&sim, thread, op, error, value = std::move(value)] {
    sim.Deliver(thread, "store operation finished", [op, error, value] { op->Finish(error, value); });
  });
  return op;
}

}  // namespace

SimStoreReview::SimStoreReview(Simulation& sim, ConfigReader config) : sim_(sim) {
  request_ = ReadResult(config, "request");
  launch_ = ReadResult(config, "launch");
  latency_ = config.Latencies("latency", {"request", "launch"});
  thread_ = config.Thread();
}

std::shared_ptr<StoreOperation<ReviewInfo>> SimStoreReview::RequestReviewFlow() {
  // A configured failure issues no id, so there is nothing from it to launch.
  if (request_ != StoreError::None) return FinishLater<ReviewInfo>(sim_, latency_.at("request"), thread_, request_, {});
  const ReviewInfo info{nextInfo_++};
  // The id counts as issued from the moment of the request, before the operation finishes.
  issued_.insert(info.id);
  return FinishLater<ReviewInfo>(sim_, latency_.at("request"), thread_, StoreError::None, info);
}

std::shared_ptr<StoreOperation<NoResult>> SimStoreReview::LaunchReviewFlow(const ReviewInfo& info) {
  // Each review info launches once; an unknown or used one is refused as the store would.
  const bool known = issued_.erase(info.id) > 0;
  // The id is used up even when the launch is configured to fail. With launch set to
  // "NetworkError", the first try gives NetworkError and a second with the same info gives
  // InvalidRequest.
  const StoreError error = known ? launch_ : StoreError::InvalidRequest;
  return FinishLater<NoResult>(sim_, latency_.at("launch"), thread_, error, NoResult{});
}

SimStoreUpdate::SimStoreUpdate(Simulation& sim, ConfigReader config) : sim_(sim) {
  info_ = ReadResult(config, "info");
  start_ = ReadResult(config, "start");
  complete_ = ReadResult(config, "complete");
  const std::string availability =
      config.Choice("availability", {"unknown", "notAvailable", "available", "inProgress"}, "available");
  answer_.availability = availability == "unknown"        ? UpdateAvailability::Unknown
                         : availability == "notAvailable" ? UpdateAvailability::NotAvailable
                         : availability == "inProgress"   ? UpdateAvailability::InProgress
                                                          : UpdateAvailability::Available;
  // Read raw because null is a valid value here, which Integer would report. Null and an absent
  // member both leave the answer's own default in place without a report.
  if (const nlohmann::json* days = config.Take("stalenessDays")) {
    if (days->is_number_integer())
      answer_.clientVersionStalenessDays = days->get<int>();
    else if (!days->is_null())
      config.Problem("stalenessDays", "expected a whole number of days or null; using null");
  }
  // Out-of-range priorities are pulled in without a report: 9 becomes 5 and -1 becomes 0. Clamping
  // comes before the cast, so a huge value cannot be cut down to some other int.
  answer_.updatePriority = static_cast<int>(std::clamp<std::int64_t>(config.Integer("priority", 0), 0, 5));
  latency_ = config.Latencies("latency", {"info", "start", "complete"});
  thread_ = config.Thread();
}

std::shared_ptr<StoreOperation<AppUpdateInfo>> SimStoreUpdate::RequestUpdateInfo() {
  // The answer is fixed at construction, so starting or completing an update does not change what
  // later requests return.
  return FinishLater<AppUpdateInfo>(sim_, latency_.at("info"), thread_, info_, answer_);
}

std::shared_ptr<StoreOperation<NoResult>> SimStoreUpdate::StartUpdate(const AppUpdateInfo& info,
                                                                      const AppUpdateOptions& options) {
  // Neither the info nor the options affect the outcome; the configured result alone decides it.
  return FinishLater<NoResult>(sim_, latency_.at("start"), thread_, start_, NoResult{});
}

std::shared_ptr<StoreOperation<NoResult>> SimStoreUpdate::CompleteUpdate() {
  // Only a configured error finishes the operation. A caller that waits for success waits for
  // good.
  if (complete_ != StoreError::None)
    return FinishLater<NoResult>(sim_, latency_.at("complete"), thread_, complete_, {});
  auto op = std::make_shared<StoreOperation<NoResult>>();
  // A successful completion restarts the app, so the operation never finishes; the log says it happened.
  sim_.After(latency_.at("complete"),
             [&sim = sim_] { sim.RT().Log("store: the update is installed; the app would restart now"); });
  return op;
}

SimAndroidBridge::SimAndroidBridge(Simulation& sim, ConfigReader& device) : sim_(sim) {
  activity_ = device.Bool("activity", true);
  classes_["QualityControl"] = {"create", "start"};
  // A valid member replaces the default instead of adding to it, so QualityControl has to be
  // listed again if it should still exist.
  if (const nlohmann::json* classes = device.Take("androidClasses")) {
    bool ok = classes->is_object();
    std::map<std::string, std::set<std::string>> read;
    if (ok)
      for (const auto& [name, methods] : classes->items()) {
        // Entries are gathered in a separate map and taken over only if all are well formed; a
        // single bad class or operation name keeps the whole default.
        if (!methods.is_array()) ok = false;
        for (const auto& m : methods)
          if (m.is_string())
            read[name].insert(m.get<std::string>());
          else
            ok = false;
        // Creates the entry for a class with an empty list, which the loop above would otherwise
        // leave out.
        read[name];
      }
    if (ok)
      classes_ = std::move(read);
    else
      device.Problem("androidClasses",
                     "expected an object of class names to lists of operation names; using "
                     "QualityControl with create and start");
  }
}

void SimAndroidBridge::ShowToast(const std::string& text, ToastLength length) {
  // Without an activity the toast is dropped entirely, with no trace of the attempt.
  if (!activity_) return;
  sim_.RT().Trace("toast", {{"text", text}});
  sim_.ShowToast(text, length == ToastLength::Short ? 2.0 : 3.5);
}

bool SimAndroidBridge::CallStatic(const std::string& className, const std::string& method) {
  auto it = classes_.find(className);
  // Nothing is run: the answer says only whether both the class and the operation are listed, and
  // the log records the call either way.
  const bool found = it != classes_.end() && it->second.contains(method);
  sim_.RT().Log("android: " + className + "." + method + "()" + (found ? "" : " does not exist"));
  return found;
}

SimReachability::SimReachability(Simulation& sim, ConfigReader& device) : sim_(sim) {
  const std::string network = device.Choice("network", {"localArea", "carrier", "none"}, "localArea");
  kind_ = network == "carrier" ? NetworkReachability::ViaCarrier : NetworkReachability::ViaLocalArea;
  // Only the runtime's flag records "none"; kind_ stays at the local network, which is what
  // Current reports if the flag is later turned on.
  if (network == "none") sim.RT().Device().networkReachable = false;
}

NetworkReachability SimReachability::Current() const {
  // The flag is read on each call, so a change made during the run shows at once.
  return sim_.RT().Device().networkReachable ? kind_ : NetworkReachability::NotReachable;
}

SimScreen::SimScreen(ConfigReader& device) {
  const std::string o = device.Choice(
      "orientation", {"portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"}, "landscapeLeft");
  orientation_ = o == "portrait"             ? Orientation::Portrait
                 : o == "portraitUpsideDown" ? Orientation::PortraitUpsideDown
                 : o == "landscapeRight"     ? Orientation::LandscapeRight
                                             : Orientation::LandscapeLeft;
  ConfigReader screen = device.Child("screen");
  std::int64_t width = screen.Integer("width", 800);
  std::int64_t height = screen.Integer("height", 360);
  // The two are judged as a pair: 0 by 500 becomes 800 by 360, not 800 by 500. The upper limit
  // also ensures that both fit the int fields.
  if (width <= 0 || height <= 0 || width > 100000 || height > 100000) {
    device.Problem("screen", "expected a width and height in dp between 1 and 100000; using 800 by 360");
    width = 800;
    height = 360;
  }
  // Which member was larger is forgotten, so 360 by 800 and 800 by 360 configure the same screen;
  // the orientation alone decides which side is the width.
  longSide_ = static_cast<int>(std::max(width, height));
  shortSide_ = static_cast<int>(std::min(width, height));
}

ScreenSizeDp SimScreen::Size() const {
  const bool portrait = orientation_ == Orientation::Portrait || orientation_ == Orientation::PortraitUpsideDown;
  // With the default sides, portrait gives 360 by 800 and landscape 800 by 360. Computed on each
  // call, so it follows SetOrientation.
  return portrait ? ScreenSizeDp{shortSide_, longSide_} : ScreenSizeDp{longSide_, shortSide_};
}

bool SimUrlOpener::Open(const std::string& url) {
  if (!IsOpenableUrl(url)) {
    // A refused address is logged by its length only and is neither traced nor added to opened_.
    sim_.RT().Log("url: refused an address that cannot be opened (" + std::to_string(url.size()) + " characters)");
    return false;
  }
  sim_.RT().Log("url: open " + url);
  sim_.RT().Trace("url", {{"address", url}});
  opened_.push_back(url);
  return true;
}

SimWallClock::SimWallClock(Simulation& sim, ConfigReader config) : sim_(sim) {
  constexpr const char* kDefaultStart = "2024-01-01T00:00:00Z";
  // Set first so that start_ holds a usable instant if the configured text does not parse. The
  // result is dereferenced unchecked, so the default must stay in a form ParseUtc accepts.
  start_ = *ParseUtc(kDefaultStart);
  const std::string text = config.Text("start", kDefaultStart);
  if (auto parsed = ParseUtc(text))
    start_ = *parsed;
  else
    config.Problem("start",
                   "expected a UTC instant such as \"2024-01-01T00:00:00Z\"; using " + std::string(kDefaultStart));
}

UtcTime SimWallClock::UtcNow() const {
  // Derived afresh from the start each time, so no error builds up between calls. With a start of
  // 00:00:00 and Now() at 90 seconds this gives 00:01:30; fractions finer than UtcTime's own unit
  // are cut off.
  return start_ + std::chrono::duration_cast<UtcTime::duration>(std::chrono::duration<double>(sim_.Now()));
}

}  // namespace engine::services
