/*
 * Stands in for an ad SDK: fills, failures, rewards and revenue come from configured answers and
 * latencies. A load or show is traced at once, takes its answer where one is due and schedules its
 * outcome; that outcome goes through the network's Emit, which traces it and delivers the callback
 * on the chosen thread. Full-screen ads are single-use objects handed to the load callback, while
 * banner views can load again in place. Both refer to the network weakly, whereas pending timers
 * hold their ad, view or network strongly. A shared_ptr must own the network before Initialize or
 * Load is called.
 */
#include "platform/services/sim_ad_network_a.h"

#include <algorithm>
#include <cmath>

namespace engine::services {

// The names serve as trace text and as what ClickBanner compares with. They also match the
// configuration members read in the constructor, so a renamed format has to change in both places.
const char* FormatName(AdFormatA format) {
  switch (format) {
    case AdFormatA::Interstitial:
      return "interstitial";
    case AdFormatA::Rewarded:
      return "rewarded";
    case AdFormatA::RewardedInterstitial:
      return "rewardedInterstitial";
    case AdFormatA::AppOpen:
      return "appOpen";
    case AdFormatA::Banner:
      return "banner";
    case AdFormatA::MediumRectangle:
      return "mediumRectangle";
  }
  return "unknown";
}

const char* PositionName(AdPositionA position) {
  switch (position) {
    case AdPositionA::Top:
      return "top";
    case AdPositionA::Bottom:
      return "bottom";
    case AdPositionA::TopLeft:
      return "topLeft";
    case AdPositionA::TopRight:
      return "topRight";
    case AdPositionA::BottomLeft:
      return "bottomLeft";
    case AdPositionA::BottomRight:
      return "bottomRight";
    case AdPositionA::Center:
      return "center";
  }
  return "unknown";
}

namespace {

constexpr const char* kNetwork = "A";

bool IsRewarded(AdFormatA format) { return format == AdFormatA::Rewarded || format == AdFormatA::RewardedInterstitial; }

// Each pair becomes a two-element array, so a single extra k with value v gives {"extras": [["k",
// "v"]]}. Without extras the result is an empty object and the trace carries no such member.
nlohmann::ordered_json Extras(const AdRequestA& request) {
  nlohmann::ordered_json extra = nlohmann::ordered_json::object();
  if (request.extras.empty()) return extra;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [key, value] : request.extras) list.push_back({key, value});
  extra["extras"] = std::move(list);
  return extra;
}

nlohmann::ordered_json ErrorFields(const AdErrorA& error) { return {{"code", error.code}, {"error", error.message}}; }

}  // namespace

// One loaded full-screen ad, good for a single show. Once destroyed_ is set or the network is
// gone, timers and screen actions that still run end without a callback.
class SimAdNetworkA::Ad : public FullScreenAdA, public std::enable_shared_from_this<Ad> {
 public:
  Ad(std::weak_ptr<SimAdNetworkA> network, AdFormatA format, std::string unit, std::string response)
      : network_(std::move(network)), format_(format), unit_(std::move(unit)), response_(std::move(response)) {}

  AdFormatA Format() const override { return format_; }
  std::string Unit() const override { return unit_; }
  std::string ResponseInfo() const override { return response_; }
  // Turns false as soon as Show is called, before the show latency has passed, and stays false
  // even if that show fails.
  bool CanShowAd() const override { return !shown_ && !destroyed_ && !network_.expired(); }
  void SetHandlers(FullScreenHandlersA handlers) override { handlers_ = std::move(handlers); }
  void Show() override { StartShow(nullptr); }
  void Show(std::function<void(const RewardA&)> onReward) override { StartShow(std::move(onReward)); }

  void Destroy() override {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    net->sim_.TraceAd(kNetwork, FormatName(format_), "destroy", unit_);
    // Set before the withdrawal, so that a screen action that still runs finds the ad destroyed
    // and emits nothing.
    destroyed_ = true;
    handlers_ = {};
    if (onScreen_) net->sim_.Withdraw(screenToken_);
    onScreen_ = false;
  }

 private:
  using Reward = std::function<void(const RewardA&)>;

  // Both Show overloads end here. The plain one passes an empty reward callback, so a rewarded ad
  // shown that way still traces its reward but calls nothing.
  void StartShow(Reward onReward) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    net->sim_.TraceAd(kNetwork, FormatName(format_), "show", unit_);
    FormatSettings& s = net->formats_.at(format_);
    // Read before the next line overwrites it: the first show sees false, a second one sees true
    // and ends in error 1.
    const bool again = shown_;
    shown_ = true;
    // The short circuit saves the failure answer on a repeated show. With the answers "succeeds,
    // fails", showing one ad twice uses up the first, and the next ad to be shown gets the
    // failure.
    const bool fails = !again && s.showFailure.Next();
    net->sim_.After(s.showLatency, [self = shared_from_this(), onReward = std::move(onReward), again, fails] {
      self->Appear(onReward, again, fails);
    });
  }

  // Runs when the show latency is over. The first check that applies decides the error: a repeated
  // show, then the configured failure, then a busy screen. The screen is tested here and not in
  // StartShow because another ad may open or close during the latency.
  void Appear(const Reward& onReward, bool again, bool fails) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    if (again) return FailToShow({1, "The ad has already been shown."});
    if (fails) return FailToShow({2, "The ad could not be shown."});
    if (net->sim_.AdOnScreen()) return FailToShow({3, "Another ad is on screen."});
    const FormatSettings& s = net->Settings(format_);
    // Opened, impression and paid are emitted before the ad is handed to the screen, so in the
    // trace they precede its click, reward or close.
    Emit("opened", {}, [](const FullScreenHandlersA& h) {
      if (h.opened) h.opened();
    });
    Emit("impression", {}, [](const FullScreenHandlersA& h) {
      if (h.impression) h.impression();
    });
    if (s.paid) {
      // A copy, so that the callback reports the same amount as the trace whenever it runs.
      const AdValueA value{s.revenueMicros, s.currency};
      Emit("paid", {{"micros", value.valueMicros}, {"currency", value.currencyCode}},
           [value](const FullScreenHandlersA& h) {
             if (h.paid) h.paid(value);
           });
    }
    // The screen holds the ad, so that its close comes even if the package let go of it.
    auto self = shared_from_this();
    ScreenAdActions actions;
    actions.close = [self] { self->Closed(); };
    actions.watched = [self, onReward] { self->Watched(onReward); };
    actions.click = [self] {
      self->Emit("clicked", {}, [](const FullScreenHandlersA& h) {
        if (h.clicked) h.clicked();
      });
    };
    // This reuses failedToShow although opened has already been emitted, so a package must be
    // ready for a failure after the opening.
    actions.fail = [self] {
      self->onScreen_ = false;
      self->FailToShow({4, "The ad failed while on screen."});
    };
    // Destroy needs the token to take this very ad off the screen.
    screenToken_ = net->sim_.Present({kNetwork, FormatName(format_), unit_, IsRewarded(format_)}, std::move(actions),
                                     s.onScreenSeconds);
    onScreen_ = true;
  }

  // Handles an ad watched to its end. One without a reward just closes; for a rewarded one the
  // configuration picks "reward, closed" or "closed, reward", and either way Closed runs once.
  void Watched(const Reward& onReward) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    const FormatSettings& s = net->Settings(format_);
    if (!IsRewarded(format_)) return Closed();
    if (!s.rewardFirst) Closed();
    // When closed comes first, its handler may already have destroyed the ad, and then no reward
    // follows.
    if (!destroyed_) {
      const RewardA reward{s.rewardType, s.rewardAmount};
      // Goes straight to the network's Emit because the reward has its own callback, given to
      // Show, and is not one of the handlers.
      net->Emit(format_, unit_, "reward", {{"type", reward.type}, {"amount", reward.amount}}, [onReward, reward] {
        if (onReward) onReward(reward);
      });
    }
    if (s.rewardFirst) Closed();
  }

  void Closed() {
    // Cleared before the event, so that a Destroy called from the closed handler does not withdraw
    // an ad that has already left the screen.
    onScreen_ = false;
    Emit("closed", {}, [](const FullScreenHandlersA& h) {
      if (h.closed) h.closed();
    });
  }

  void FailToShow(const AdErrorA& error) {
    Emit("failedToShow", ErrorFields(error), [error](const FullScreenHandlersA& h) {
      if (h.failedToShow) h.failedToShow(error);
    });
  }

  // The handlers are copied now: the package may replace them before the callback runs on another thread.
  void Emit(const char* action, nlohmann::ordered_json extra, std::function<void(const FullScreenHandlersA&)> call) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    net->Emit(format_, unit_, action, std::move(extra),
              [handlers = handlers_, call = std::move(call)] { call(handlers); });
  }

  std::weak_ptr<SimAdNetworkA> network_;
  AdFormatA format_;
  std::string unit_;
  std::string response_;
  FullScreenHandlersA handlers_;
  bool shown_ = false;
  bool destroyed_ = false;
  bool onScreen_ = false;
  std::uint64_t screenToken_ = 0;
};

// A banner view that can be loaded repeatedly. It has no show call: a filled load puts it on
// screen, and Destroy takes it off.
class SimAdNetworkA::Banner : public BannerViewA, public std::enable_shared_from_this<Banner> {
 public:
  // The size decides the format, and with it the settings used: exactly the medium rectangle
  // selects that format, and any other size counts as a banner.
  Banner(std::weak_ptr<SimAdNetworkA> network, std::string unit, AdSizeA size, AdPositionA position)
      : network_(std::move(network)),
        unit_(std::move(unit)),
        size_(size),
        position_(position),
        format_(size == AdSizeA::MediumRectangle() ? AdFormatA::MediumRectangle : AdFormatA::Banner) {}

  std::string Unit() const override { return unit_; }
  AdSizeA Size() const override { return size_; }
  AdPositionA Position() const override { return position_; }
  AdFormatA Format() const { return format_; }
  bool OnScreen() const { return loaded_ && !destroyed_; }
  void SetHandlers(BannerHandlersA handlers) override { handlers_ = std::move(handlers); }

  void LoadAd(const AdRequestA& request) override {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    net->sim_.TraceAd(kNetwork, FormatName(format_), "load", unit_, Extras(request));
    FormatSettings& s = net->formats_.at(format_);
    // Taken at the call, so answers are used in call order even when the result is later dropped.
    const bool filled = s.fill.Next();
    // A newer load replaces the result of an older one still under way.
    const int generation = ++generation_;
    // After two quick loads generation_ is 2; the first timer still carries 1, so it ends silently
    // and the second alone reports.
    net->sim_.After(s.loadLatency, [self = shared_from_this(), filled, generation] {
      if (self->generation_ == generation) self->Result(filled);
    });
  }

  void Destroy() override {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    net->sim_.TraceAd(kNetwork, FormatName(format_), "destroy", unit_);
    destroyed_ = true;
    loaded_ = false;
    handlers_ = {};
  }

  // Tests no destroyed_ flag itself: Emit does so for each event, so a banner destroyed between
  // opened and closed gets no closed callback.
  void Click() {
    auto net = network_.lock();
    if (!net) return;
    net->sim_.After(0, [self = shared_from_this()] {
      self->Emit("opened", {}, [](const BannerHandlersA& h) {
        if (h.opened) h.opened();
      });
      // The person comes back from the banner's content one step later.
      if (auto n = self->network_.lock())
        n->sim_.After(0, [self] {
          self->Emit("closed", {}, [](const BannerHandlersA& h) {
            if (h.closed) h.closed();
          });
        });
    });
  }

 private:
  // An unfilled reload leaves loaded_ as it was, so a banner filled earlier stays on screen. Each
  // filled load counts as a new impression: with paid set, two of them emit two paid events.
  void Result(bool filled) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    if (!filled) {
      const AdErrorA error{3, "No fill."};
      Emit("failed", ErrorFields(error), [error](const BannerHandlersA& h) {
        if (h.failed) h.failed(error);
      });
      return;
    }
    loaded_ = true;
    Emit("loaded", {{"position", PositionName(position_)}, {"width", size_.width}, {"height", size_.height}},
         [](const BannerHandlersA& h) {
           if (h.loaded) h.loaded();
         });
    const FormatSettings& s = net->Settings(format_);
    if (s.paid) {
      const AdValueA value{s.revenueMicros, s.currency};
      Emit("paid", {{"micros", value.valueMicros}, {"currency", value.currencyCode}},
           [value](const BannerHandlersA& h) {
             if (h.paid) h.paid(value);
           });
    }
  }

  void Emit(const char* action, nlohmann::ordered_json extra, std::function<void(const BannerHandlersA&)> call) {
    auto net = network_.lock();
    if (!net || destroyed_) return;
    net->Emit(format_, unit_, action, std::move(extra),
              [handlers = handlers_, call = std::move(call)] { call(handlers); });
  }

  std::weak_ptr<SimAdNetworkA> network_;
  std::string unit_;
  AdSizeA size_;
  AdPositionA position_;
  AdFormatA format_;
  BannerHandlersA handlers_;
  bool loaded_ = false;
  bool destroyed_ = false;
  int generation_ = 0;
};

// Every format needs an entry here, because the lookups use at(), which throws for a missing one.
// The last argument, true, selects the revenue form with micros and currency.
SimAdNetworkA::SimAdNetworkA(Simulation& sim, ConfigReader config, std::function<const ScreenOrientation&()> screen)
    : sim_(sim), screen_(std::move(screen)) {
  {
    ConfigReader init = config.Child("init");
    initLatency_ = init.Seconds("latency", 0);
    initThread_ = init.Thread();
  }
  formats_[AdFormatA::Interstitial] = ReadFormat(config, "interstitial", FormatKind::FullScreen, true);
  formats_[AdFormatA::Rewarded] = ReadFormat(config, "rewarded", FormatKind::Rewarded, true);
  formats_[AdFormatA::RewardedInterstitial] = ReadFormat(config, "rewardedInterstitial", FormatKind::Rewarded, true);
  formats_[AdFormatA::AppOpen] = ReadFormat(config, "appOpen", FormatKind::FullScreen, true);
  formats_[AdFormatA::Banner] = ReadFormat(config, "banner", FormatKind::Banner, true);
  formats_[AdFormatA::MediumRectangle] = ReadFormat(config, "mediumRectangle", FormatKind::Banner, true);
}

// Evaluated when an event is emitted, so a change through SetEventsOnMainThread also reaches loads
// already under way.
CallbackThread SimAdNetworkA::ThreadOf(AdFormatA format) const {
  return eventsOnMain_ ? CallbackThread::Main : Settings(format).thread;
}

void SimAdNetworkA::Emit(AdFormatA format, const std::string& unit, const char* action, nlohmann::ordered_json extra,
                         std::function<void()> call) {
  const CallbackThread thread = ThreadOf(format);
  // Callers that pass {} hand over a JSON null, which becomes an object when this first key is
  // written. The main thread is left unmarked in the trace.
  if (thread == CallbackThread::Other) extra["thread"] = "other";
  sim_.TraceAd(kNetwork, FormatName(format), action, unit, std::move(extra));
  sim_.Deliver(thread, std::string("ad network A ") + FormatName(format) + " " + action, std::move(call));
}

// This event belongs to no format, so the thread is chosen here from initThread_ instead of
// through ThreadOf. Load does not depend on it and works before initialisation as well.
void SimAdNetworkA::Initialize(std::function<void(const InitStatusA&)> onComplete) {
  sim_.TraceAd(kNetwork, "sdk", "init", "");
  sim_.After(initLatency_, [self = shared_from_this(), onComplete = std::move(onComplete)] {
    const CallbackThread thread = self->eventsOnMain_ ? CallbackThread::Main : self->initThread_;
    nlohmann::ordered_json extra = nlohmann::ordered_json::object();
    if (thread == CallbackThread::Other) extra["thread"] = "other";
    self->sim_.TraceAd(kNetwork, "sdk", "initialized", "", std::move(extra));
    self->sim_.Deliver(thread, "ad network A initialised", [onComplete] {
      if (onComplete) onComplete(InitStatusA{true});
    });
  });
}

void SimAdNetworkA::SetEventsOnMainThread(bool onMainThread) {
  sim_.TraceAd(kNetwork, "sdk", "eventsOnMainThread", "", {{"value", onMainThread}});
  eventsOnMain_ = onMainThread;
}

// Loads of the same unit are independent: each takes its own fill answer and, if filled, yields
// its own ad object.
void SimAdNetworkA::Load(AdFormatA format, const std::string& unit, const AdRequestA& request, LoadCallbackA onLoaded) {
  sim_.TraceAd(kNetwork, FormatName(format), "load", unit, Extras(request));
  if (format == AdFormatA::Banner || format == AdFormatA::MediumRectangle) {
    sim_.After(0, [self = shared_from_this(), format, unit, onLoaded = std::move(onLoaded)] {
      const AdErrorA error{1, "Banner formats load through a banner view."};
      self->Emit(format, unit, "failed", ErrorFields(error), [onLoaded, error] {
        if (onLoaded) onLoaded(nullptr, error);
      });
    });
    return;
  }
  FormatSettings& s = formats_.at(format);
  const bool filled = s.fill.Next();
  sim_.After(s.loadLatency, [self = shared_from_this(), format, unit, filled, onLoaded = std::move(onLoaded)] {
    if (!filled) {
      const AdErrorA error{3, "No fill."};
      self->Emit(format, unit, "failed", ErrorFields(error), [onLoaded, error] {
        if (onLoaded) onLoaded(nullptr, error);
      });
      return;
    }
    // Responses are numbered on arrival: if the second load is faster than the first, its ad is
    // "simulated response 1". The network keeps no reference to the ad, so it lives on only
    // through the callback's receiver.
    auto ad = std::make_shared<Ad>(self, format, unit, "simulated response " + std::to_string(++self->responses_));
    self->Emit(format, unit, "loaded", {}, [onLoaded, ad] {
      if (onLoaded) onLoaded(ad, std::nullopt);
    });
  });
}

std::shared_ptr<BannerViewA> SimAdNetworkA::CreateBannerView(const std::string& unit, AdSizeA size,
                                                             AdPositionA position) {
  auto banner = std::make_shared<Banner>(weak_from_this(), unit, size, position);
  sim_.TraceAd(kNetwork, FormatName(banner->Format()), "create", unit,
               {{"position", PositionName(position)}, {"width", size.width}, {"height", size.height}});
  // The list holds weak references because the package owns its views; entries of views already
  // let go are cleared out whenever a new one is created.
  std::erase_if(banners_, [](const std::weak_ptr<Banner>& b) { return b.expired(); });
  banners_.push_back(banner);
  return banner;
}

// A width of zero or less means the full screen width. In portrait, 400 gives a height of 60, 320
// gives 48 raised to 50, and 800 gives 120 cut to 90. In landscape, 800 gives 80 and 300 gives 30
// raised to 32.
AdSizeA SimAdNetworkA::AnchoredAdaptiveBannerSize(int widthDp) const {
  const ScreenOrientation& screen = screen_();
  const int width = widthDp > 0 ? widthDp : screen.Size().width;
  const Orientation o = screen.Current();
  const bool portrait = o == Orientation::Portrait || o == Orientation::PortraitUpsideDown;
  // Taller strips on a portrait screen, as phones show them.
  const long height =
      portrait ? std::clamp(std::lround(width * 0.15), 50L, 90L) : std::clamp(std::lround(width * 0.1), 32L, 90L);
  return {width, static_cast<int>(height), true};
}

std::vector<ScreenBanner> SimAdNetworkA::BannersOnScreen() {
  std::vector<ScreenBanner> out;
  for (const auto& weak : banners_)
    if (auto b = weak.lock(); b && b->OnScreen())
      out.push_back({kNetwork, FormatName(b->Format()), b->Unit(), PositionName(b->Position())});
  return out;
}

// The list keeps creation order, so the oldest matching banner on screen takes the click. True
// means that the click was scheduled; its events follow later.
bool SimAdNetworkA::ClickBanner(std::string_view format) {
  for (const auto& weak : banners_)
    if (auto b = weak.lock(); b && b->OnScreen() && format == FormatName(b->Format())) {
      b->Click();
      return true;
    }
  return false;
}

}  // namespace engine::services
