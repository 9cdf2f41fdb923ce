/*
 * Plays the part of an ad SDK by tracing calls, keeping a state per ad unit and delivering results
 * after configured delays. A full-screen unit goes from Idle through Loading to Ready, and back to
 * Idle when shown; Show then leads to Appear, which puts the ad on the simulated screen with the
 * actions that later report its close, click, failure or full watch. Banners load when created and
 * are paid once both loaded and shown. Ad results pass through Emit to the subscriptions of that
 * format, so handlers must be subscribed before the result is emitted. Loads and banner creation
 * succeed only after initialisation has completed.
 */
#include "platform/services/sim_ad_network_b.h"

#include <algorithm>

#include "platform/runtime.h"
#include "platform/trace.h"

namespace engine::services {

// These names label traces, logs and AdInfoB, and ClickBanner compares its argument with them, so
// changing one changes which banners a click can find.
const char* FormatName(AdFormatB format) {
  switch (format) {
    case AdFormatB::Interstitial:
      return "interstitial";
    case AdFormatB::Rewarded:
      return "rewarded";
    case AdFormatB::AppOpen:
      return "appOpen";
    case AdFormatB::Banner:
      return "banner";
    case AdFormatB::MediumRectangle:
      return "mediumRectangle";
  }
  return "unknown";
}

const char* PositionName(BannerPositionB position) {
  switch (position) {
    case BannerPositionB::TopLeft:
      return "topLeft";
    case BannerPositionB::TopCenter:
      return "topCenter";
    case BannerPositionB::TopRight:
      return "topRight";
    case BannerPositionB::Centered:
      return "centered";
    case BannerPositionB::CenterLeft:
      return "centerLeft";
    case BannerPositionB::CenterRight:
      return "centerRight";
    case BannerPositionB::BottomLeft:
      return "bottomLeft";
    case BannerPositionB::BottomCenter:
      return "bottomCenter";
    case BannerPositionB::BottomRight:
      return "bottomRight";
  }
  return "unknown";
}

namespace {

constexpr const char* kNetwork = "B";

// Divides the formats between the two subscription calls: Subscribe, Load and Show accept those
// that pass, SubscribeBanner those that don't.
bool IsFullScreen(AdFormatB format) {
  return format == AdFormatB::Interstitial || format == AdFormatB::Rewarded || format == AdFormatB::AppOpen;
}

nlohmann::ordered_json ErrorFields(const ErrorInfoB& error) { return {{"code", error.code}, {"error", error.message}}; }

}  // namespace

SimAdNetworkB::SimAdNetworkB(Simulation& sim, ConfigReader config) : sim_(sim) {
  networkName_ = config.Text("networkName", "SimulatedNetwork");
  {
    ConfigReader init = config.Child("init");
    initLatency_ = init.Seconds("latency", 0);
    initThread_ = init.Thread();
  }
  // Every format needs an entry here, because the rest of the class reads formats_ with at(),
  // which throws for a missing key.
  formats_[AdFormatB::Interstitial] = ReadFormat(config, "interstitial", FormatKind::FullScreen, false);
  formats_[AdFormatB::Rewarded] = ReadFormat(config, "rewarded", FormatKind::Rewarded, false);
  formats_[AdFormatB::AppOpen] = ReadFormat(config, "appOpen", FormatKind::FullScreen, false);
  formats_[AdFormatB::Banner] = ReadFormat(config, "banner", FormatKind::Banner, false);
  formats_[AdFormatB::MediumRectangle] = ReadFormat(config, "mediumRectangle", FormatKind::Banner, false);
}

void SimAdNetworkB::SetSdkKey(const std::string& sdkKey) {
  // The key itself stays out of every record.
  settings_.sdkKeySet = !sdkKey.empty();
  sim_.TraceAd(kNetwork, "sdk", "setSdkKey", "");
}

void SimAdNetworkB::SetUserId(const std::string& userId) {
  // Only whether the id is non-empty is kept; its text goes neither into the settings nor into the
  // trace.
  settings_.userIdSet = !userId.empty();
  sim_.TraceAd(kNetwork, "sdk", "setUserId", "");
}

void SimAdNetworkB::SetHasUserConsent(bool consent) {
  settings_.hasUserConsent = consent;
  sim_.TraceAd(kNetwork, "sdk", "setHasUserConsent", "", {{"value", consent}});
}

void SimAdNetworkB::SetIsAgeRestrictedUser(bool ageRestricted) {
  settings_.ageRestricted = ageRestricted;
  sim_.TraceAd(kNetwork, "sdk", "setIsAgeRestrictedUser", "", {{"value", ageRestricted}});
}

void SimAdNetworkB::SetDoNotSell(bool doNotSell) {
  settings_.doNotSell = doNotSell;
  sim_.TraceAd(kNetwork, "sdk", "setDoNotSell", "", {{"value", doNotSell}});
}

void SimAdNetworkB::InitializeSdk(std::function<void(const SdkConfigurationB&)> onInitialized) {
  sim_.TraceAd(kNetwork, "sdk", "init", "");
  // A missing key is only logged; initialisation still goes ahead and reports success.
  if (!settings_.sdkKeySet) sim_.RT().Log("ad network B: initialised without an SDK key");
  sim_.After(initLatency_, [self = shared_from_this(), onInitialized = std::move(onInitialized)] {
    // The flag is set before the callback is delivered, so a handler that calls Load at once is
    // not refused with error -1. Until the latency has passed, IsInitialized stays false.
    self->initialized_ = true;
    self->sim_.TraceAd(kNetwork, "sdk", "initialized", "");
    self->sim_.Deliver(self->initThread_, "ad network B initialised", [onInitialized] {
      if (onInitialized) onInitialized(SdkConfigurationB{true});
    });
  });
}

void SimAdNetworkB::ShowMediationDebugger() { sim_.TraceAd(kNetwork, "sdk", "mediationDebugger", ""); }

void SimAdNetworkB::SetCreativeDebuggerEnabled(bool enabled) {
  settings_.creativeDebugger = enabled;
  sim_.TraceAd(kNetwork, "sdk", "creativeDebugger", "", {{"value", enabled}});
}

int SimAdNetworkB::Subscribe(AdFormatB format, FullScreenHandlersB handlers) {
  if (!IsFullScreen(format)) {
    sim_.RT().Log(std::string("ad network B: Subscribe is for full-screen formats, not ") + FormatName(format));
    // Ids start at 1, so 0 marks a refused subscription and passing it to Unsubscribe removes
    // nothing.
    return 0;
  }
  // The banner handlers stay empty in a full-screen subscription. Emit matches on format, so the
  // callbacks built for full-screen formats only read the handlers filled here.
  subscriptions_.push_back({nextSubscription_, format, std::move(handlers), {}});
  return nextSubscription_++;
}

int SimAdNetworkB::SubscribeBanner(AdFormatB format, BannerHandlersB handlers) {
  if (IsFullScreen(format)) {
    sim_.RT().Log(std::string("ad network B: SubscribeBanner is for banner formats, not ") + FormatName(format));
    return 0;
  }
  subscriptions_.push_back({nextSubscription_, format, {}, std::move(handlers)});
  return nextSubscription_++;
}

void SimAdNetworkB::Unsubscribe(int subscription) {
  // Affects later emissions only: one already under way holds its own copy of the subscription and
  // still calls its handlers.
  std::erase_if(subscriptions_, [subscription](const Subscription& s) { return s.id == subscription; });
}

AdInfoB SimAdNetworkB::InfoOf(AdFormatB format, const std::string& unit) const {
  return {networkName_, unit, FormatName(format), formats_.at(format).revenue};
}

// The trace is written first and does not depend on subscribers, so a result nobody listens to is
// still recorded. Subscribers of the format are then called in the order they subscribed, all
// within one delivery.
void SimAdNetworkB::Emit(AdFormatB format, const std::string& unit, const char* action, nlohmann::ordered_json extra,
                         std::function<void(const Subscription&)> call) {
  const CallbackThread thread = formats_.at(format).thread;
  // Callers may pass an empty `extra`, which is a JSON null; indexing it with a key turns it into
  // an object.
  if (thread == CallbackThread::Other) extra["thread"] = "other";
  sim_.TraceAd(kNetwork, FormatName(format), action, unit, std::move(extra));
  // The subscriptions are copied now: the package may change them before the callback runs on another thread.
  std::vector<Subscription> subscribers;
  for (const Subscription& s : subscriptions_)
    if (s.format == format) subscribers.push_back(s);
  if (subscribers.empty()) return;
  sim_.Deliver(thread, std::string("ad network B ") + FormatName(format) + " " + action,
               [subscribers = std::move(subscribers), call = std::move(call)] {
                 for (const Subscription& s : subscribers) call(s);
               });
}

void SimAdNetworkB::Load(AdFormatB format, const std::string& unit) {
  sim_.TraceAd(kNetwork, FormatName(format), "load", unit);
  if (!IsFullScreen(format)) {
    sim_.RT().Log(std::string("ad network B: Load is for full-screen formats; a ") + FormatName(format) +
                  " loads when created");
    return;
  }
  const Key key{format, unit};
  // A unit seen for the first time is inserted with the zero value of the enum, which is Idle.
  UnitState& state = units_[key];
  // A unit that is already Loading or Ready ignores the call: no callback follows and no fill
  // answer is used up.
  if (state != UnitState::Idle) return;
  if (!initialized_) {
    // The failure goes through the scheduler with no delay and the unit stays Idle, so the same
    // unit can be loaded again after initialisation.
    sim_.After(0, [self = shared_from_this(), format, unit] {
      const ErrorInfoB error{-1, "The SDK is not initialised."};
      self->Emit(format, unit, "failed", ErrorFields(error), [unit, error](const Subscription& s) {
        if (s.fullScreen.loadFailed) s.fullScreen.loadFailed(unit, error);
      });
    });
    return;
  }
  state = UnitState::Loading;
  FormatSettings& settings = formats_.at(format);
  // The answer is drawn at the call, not when the latency ends, so answers are handed out in the
  // order of the accepted Load calls.
  const bool filled = settings.fill.Next();
  sim_.After(settings.loadLatency, [self = shared_from_this(), key, filled] {
    const auto& [format, unit] = key;
    UnitState& s = self->units_[key];
    // The result counts only for a unit that is still Loading.
    if (s != UnitState::Loading) return;
    if (!filled) {
      // The state changes before the failure is emitted, so a handler that retries with Load finds
      // the unit Idle and starts a new request instead of being ignored.
      s = UnitState::Idle;
      const ErrorInfoB error{204, "No fill."};
      self->Emit(format, unit, "failed", ErrorFields(error), [unit = unit, error](const Subscription& sub) {
        if (sub.fullScreen.loadFailed) sub.fullScreen.loadFailed(unit, error);
      });
      return;
    }
    s = UnitState::Ready;
    const AdInfoB info = self->InfoOf(format, unit);
    self->Emit(format, unit, "loaded", {}, [unit = unit, info](const Subscription& sub) {
      if (sub.fullScreen.loaded) sub.fullScreen.loaded(unit, info);
    });
  });
}

bool SimAdNetworkB::IsReady(AdFormatB format, const std::string& unit) const {
  // The lookup uses a view of the unit's text, which the transparent KeyLess accepts, and find()
  // adds no entry for an unknown unit, as operator[] would.
  auto it = units_.find(std::pair<AdFormatB, std::string_view>(format, unit));
  return it != units_.end() && it->second == UnitState::Ready;
}

void SimAdNetworkB::Show(AdFormatB format, const std::string& unit) {
  sim_.TraceAd(kNetwork, FormatName(format), "show", unit);
  if (!IsFullScreen(format)) {
    sim_.RT().Log(std::string("ad network B: Show is for full-screen formats, not ") + FormatName(format));
    return;
  }
  const Key key{format, unit};
  // Must be read before the state is reset below, as both the failure choice and the delayed
  // callback depend on it.
  const bool ready = IsReady(format, unit);
  FormatSettings& settings = formats_.at(format);
  // The short circuit matters: showing a unit that is not ready fails with -24 and leaves the next
  // showFailure answer for a show that could really happen.
  const bool fails = !ready || settings.showFailure.Next();
  // A shown ad is used up: the unit must load again.
  if (ready) units_[key] = UnitState::Idle;
  // Both outcomes wait for showLatency, the not-ready failure included. The unit is already Idle
  // meanwhile, so a Load made during the wait is accepted.
  sim_.After(settings.showLatency, [self = shared_from_this(), format, unit, ready, fails] {
    if (!ready) {
      const ErrorInfoB error{-24, "The ad is not ready."};
      const AdInfoB info = self->InfoOf(format, unit);
      self->Emit(format, unit, "failedToShow", ErrorFields(error), [unit, error, info](const Subscription& s) {
        if (s.fullScreen.displayFailed) s.fullScreen.displayFailed(unit, error, info);
      });
      return;
    }
    self->Appear(format, unit, fails);
  });
}

void SimAdNetworkB::Appear(AdFormatB format, const std::string& unit, bool fails) {
  const AdInfoB info = InfoOf(format, unit);
  auto failed = [&](ErrorInfoB error) {
    Emit(format, unit, "failedToShow", ErrorFields(error), [unit, error, info](const Subscription& s) {
      if (s.fullScreen.displayFailed) s.fullScreen.displayFailed(unit, error, info);
    });
  };
  if (fails) return failed({-23, "The ad could not be shown."});
  // Checked when the ad is due to appear, not when Show was called. If two ready units are shown
  // in a row and the first is still on screen when the second's latency ends, the second gets -23
  // and, being used up, must be loaded again.
  if (sim_.AdOnScreen()) return failed({-23, "Another ad is on screen."});
  const FormatSettings& settings = formats_.at(format);
  Emit(format, unit, "opened", {}, [unit, info](const Subscription& s) {
    if (s.fullScreen.displayed) s.fullScreen.displayed(unit, info);
  });
  // The paid event follows "opened" directly, so the impression earns its revenue even if the ad
  // is closed early or fails on screen.
  if (settings.paid)
    Emit(format, unit, "paid", {{"revenue", info.revenue}}, [unit, info](const Subscription& s) {
      if (s.fullScreen.revenuePaid) s.fullScreen.revenuePaid(unit, info);
    });
  // The actions below hold a weak pointer, so an ad left on screen does not keep the network
  // alive; once the network is gone they do nothing.
  std::weak_ptr<SimAdNetworkB> weak = weak_from_this();
  auto hidden = [weak, format, unit, info] {
    if (auto self = weak.lock())
      self->Emit(format, unit, "closed", {}, [unit, info](const Subscription& s) {
        if (s.fullScreen.hidden) s.fullScreen.hidden(unit, info);
      });
  };
  ScreenAdActions actions;
  // Closing this way emits only "closed". A reward comes solely from the `watched` action, so a
  // rewarded ad closed early grants none.
  actions.close = hidden;
  actions.watched = [weak, format, unit] {
    if (auto self = weak.lock()) self->Watched(format, unit);
  };
  actions.click = [weak, format, unit, info] {
    if (auto self = weak.lock())
      self->Emit(format, unit, "clicked", {}, [unit, info](const Subscription& s) {
        if (s.fullScreen.clicked) s.fullScreen.clicked(unit, info);
      });
  };
  actions.fail = [weak, format, unit, info] {
    if (auto self = weak.lock()) {
      const ErrorInfoB error{-23, "The ad failed while on screen."};
      self->Emit(format, unit, "failedToShow", ErrorFields(error), [unit, error, info](const Subscription& s) {
        if (s.fullScreen.displayFailed) s.fullScreen.displayFailed(unit, error, info);
      });
    }
  };
  // The last field tells the screen whether the ad is a rewarded one.
  sim_.Present({kNetwork, FormatName(format), unit, format == AdFormatB::Rewarded}, std::move(actions),
               settings.onScreenSeconds);
}

// Runs when an ad was watched to its end. Formats other than Rewarded just close; a rewarded ad
// emits both a reward and a close, in the configured order.
void SimAdNetworkB::Watched(AdFormatB format, const std::string& unit) {
  const AdInfoB info = InfoOf(format, unit);
  auto hidden = [&] {
    Emit(format, unit, "closed", {}, [unit, info](const Subscription& s) {
      if (s.fullScreen.hidden) s.fullScreen.hidden(unit, info);
    });
  };
  if (format != AdFormatB::Rewarded) return hidden();
  const FormatSettings& settings = formats_.at(format);
  // Exactly one of the two calls to `hidden` runs: with rewardFirst the order is reward, closed;
  // without it, closed, reward.
  if (!settings.rewardFirst) hidden();
  // The cast drops the fraction, so a configured amount of 2.7 is granted and traced as 2.
  const RewardB reward{settings.rewardType, static_cast<int>(settings.rewardAmount)};
  Emit(format, unit, "reward", {{"type", reward.label}, {"amount", reward.amount}},
       [unit, reward, info](const Subscription& s) {
         if (s.fullScreen.rewardReceived) s.fullScreen.rewardReceived(unit, reward, info);
       });
  if (settings.rewardFirst) hidden();
}

// Banners and medium rectangles share the code below and are kept apart by the format in the key,
// so one unit name can hold one of each.
void SimAdNetworkB::CreateBanner(const std::string& unit, BannerPositionB position) {
  Create(AdFormatB::Banner, unit, position);
}
void SimAdNetworkB::CreateMRec(const std::string& unit, BannerPositionB position) {
  Create(AdFormatB::MediumRectangle, unit, position);
}
void SimAdNetworkB::ShowBanner(const std::string& unit) { ShowBannerOf(AdFormatB::Banner, unit); }
void SimAdNetworkB::ShowMRec(const std::string& unit) { ShowBannerOf(AdFormatB::MediumRectangle, unit); }
void SimAdNetworkB::DestroyBanner(const std::string& unit) { DestroyBannerOf(AdFormatB::Banner, unit); }
void SimAdNetworkB::DestroyMRec(const std::string& unit) { DestroyBannerOf(AdFormatB::MediumRectangle, unit); }

void SimAdNetworkB::Create(AdFormatB format, const std::string& unit, BannerPositionB position) {
  sim_.TraceAd(kNetwork, FormatName(format), "create", unit, {{"position", PositionName(position)}});
  const Key key{format, unit};
  BannerState& banner = banners_[key];
  // Creating again replaces the banner: a result of the old one still under way is dropped.
  const int generation = banner.generation + 1;
  // The reset also clears `shown`, so a banner created again stays hidden until it is shown again,
  // and `paidDone`, so the new one can earn its own impression.
  banner = BannerState{position, false, false, false, generation};
  FormatSettings& settings = formats_.at(format);
  // Before initialisation no fill answer is drawn, and the failure comes without the load latency.
  const bool filled = initialized_ && settings.fill.Next();
  const double latency = initialized_ ? settings.loadLatency : 0;
  sim_.After(latency, [self = shared_from_this(), key, generation, filled] {
    auto it = self->banners_.find(key);
    if (it == self->banners_.end() || it->second.generation != generation) return;
    const auto& [format, unit] = key;
    // An unfilled banner keeps its entry with `loaded` false: showing it marks it shown but pays
    // nothing, and only creating it again starts another load.
    if (!filled) {
      const ErrorInfoB error =
          self->initialized_ ? ErrorInfoB{204, "No fill."} : ErrorInfoB{-1, "The SDK is not initialised."};
      self->Emit(format, unit, "failed", ErrorFields(error), [unit = unit, error](const Subscription& s) {
        if (s.banner.loadFailed) s.banner.loadFailed(unit, error);
      });
      return;
    }
    it->second.loaded = true;
    const AdInfoB info = self->InfoOf(format, unit);
    self->Emit(format, unit, "loaded", {{"position", PositionName(it->second.position)}},
               [unit = unit, info](const Subscription& s) {
                 if (s.banner.loaded) s.banner.loaded(unit, info);
               });
    // Covers a banner shown before its load ended: ShowBannerOf found it not loaded and left the
    // payment to this point.
    if (it->second.shown) self->BannerPaid(format, unit);
  });
}

void SimAdNetworkB::SetBannerExtraParameter(const std::string& unit, const std::string& key, const std::string& value) {
  // Recorded in the trace only; the banner's state is untouched, and the unit need not have been
  // created.
  sim_.TraceAd(kNetwork, FormatName(AdFormatB::Banner), "extraParameter", unit, {{"key", key}, {"value", value}});
}

void SimAdNetworkB::SetBannerBackgroundColor(const std::string& unit, Color color) {
  sim_.TraceAd(kNetwork, FormatName(AdFormatB::Banner), "backgroundColor", unit,
               {{"color", {TraceFloat(color.r), TraceFloat(color.g), TraceFloat(color.b), TraceFloat(color.a)}}});
}

void SimAdNetworkB::ShowBannerOf(AdFormatB format, const std::string& unit) {
  sim_.TraceAd(kNetwork, FormatName(format), "show", unit);
  auto it = banners_.find({format, unit});
  // Showing a unit that was never created leaves just the trace record; it is not remembered for a
  // later creation.
  if (it == banners_.end()) return;
  it->second.shown = true;
  if (it->second.loaded) BannerPaid(format, unit);
}

void SimAdNetworkB::BannerPaid(AdFormatB format, const std::string& unit) {
  const Key key{format, unit};
  // The entry must exist, or at() throws; both callers have just found it in the map.
  BannerState& banner = banners_.at(key);
  const FormatSettings& settings = formats_.at(format);
  if (banner.paidDone || !settings.paid) return;
  // Set before the event is scheduled, so showing the banner again before the event runs does not
  // add a second payment.
  banner.paidDone = true;
  // One impression per loaded banner, paid when it is both loaded and shown.
  sim_.After(0, [self = shared_from_this(), key, generation = banner.generation] {
    auto it = self->banners_.find(key);
    if (it == self->banners_.end() || it->second.generation != generation) return;
    const auto& [format, unit] = key;
    const AdInfoB info = self->InfoOf(format, unit);
    self->Emit(format, unit, "paid", {{"revenue", info.revenue}}, [unit = unit, info](const Subscription& s) {
      if (s.banner.revenuePaid) s.banner.revenuePaid(unit, info);
    });
  });
}

void SimAdNetworkB::DestroyBannerOf(AdFormatB format, const std::string& unit) {
  sim_.TraceAd(kNetwork, FormatName(format), "destroy", unit);
  // Destroying an unknown unit does nothing, and subscribers get no callback for a destroy.
  banners_.erase({format, unit});
}

std::vector<ScreenBanner> SimAdNetworkB::BannersOnScreen() const {
  std::vector<ScreenBanner> out;
  // The map's order gives the result: by format first, then by the text of the unit.
  for (const auto& [key, banner] : banners_)
    if (banner.loaded && banner.shown)
      out.push_back({kNetwork, FormatName(key.first), key.second, PositionName(banner.position)});
  return out;
}

// Clicks the first visible banner of the format in map order and returns whether there was one.
// With units "a" and "b" both loaded and shown, the click goes to "a".
bool SimAdNetworkB::ClickBanner(std::string_view format) {
  for (const auto& [key, banner] : banners_) {
    if (!banner.loaded || !banner.shown || format != FormatName(key.first)) continue;
    sim_.After(0, [self = shared_from_this(), key = key, generation = banner.generation] {
      auto it = self->banners_.find(key);
      // The banner may be destroyed or replaced between the click and this callback; the click is
      // then dropped, although ClickBanner has already returned true.
      if (it == self->banners_.end() || it->second.generation != generation) return;
      const auto& [format, unit] = key;
      const AdInfoB info = self->InfoOf(format, unit);
      self->Emit(format, unit, "clicked", {}, [unit = unit, info](const Subscription& s) {
        if (s.banner.clicked) s.banner.clicked(unit, info);
      });
    });
    return true;
  }
  return false;
}

}  // namespace engine::services
