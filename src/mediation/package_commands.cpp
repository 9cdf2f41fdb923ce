/*
 * Turns a list of words into one call on the controller. RunPackageCommand looks the first word up
 * in a table built on first use, wraps the words in an Args reader and runs the entry, which reads
 * its arguments in order, checks that none are left over and then calls the controller. Results go
 * to the log, and callbacks show up as trace records whenever the controller calls them. Problems
 * travel back through the error kept in Args, which becomes the returned text.
 */
#include "mediation/package_commands.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "mediation/quantora.h"
#include "platform/compat/charconv.h"
#include "platform/runtime.h"

namespace quantora {
namespace {

using engine::services::AdPositionA;
using engine::services::AdSizeA;
using engine::services::BannerPositionB;

// The arguments of one command, read in order; the first problem is kept.
class Args {
 public:
  // Keeps a reference, not a copy, so the word list must outlive the reader. RunPackageCommand
  // meets this by running the operation before it returns.
  Args(const std::vector<std::string>& words) : words_(words) {}

  bool More() const { return next_ < words_.size(); }
  // Adds a check on a value that was already read. It goes through Fail, so an earlier problem,
  // such as a word that is not a number, keeps its own message.
  void Require(bool ok, const std::string& why) {
    if (!ok) Fail(why);
  }
  const std::string& Error() const { return error_; }
  // Call this after the last read and before acting: it turns leftover words into an error and
  // returns the error, empty when the command may go ahead. For example, "hideBanner x" gives "too
  // many arguments". Calling it again gives the same answer, which the value wrapper relies on.
  std::string Ending() {
    if (error_.empty() && More()) error_ = "too many arguments";
    return error_;
  }

  // Default is returned together with an error, so the caller must look at Ending before using the
  // placement.
  Placeholders Placement() {
    const std::string* w = Take("a placement");
    if (!w) return Placeholders::Default;
    if (auto p = PlaceholderFromName(*w)) return *p;
    return Fail("\"" + *w + "\" is not a placement"), Placeholders::Default;
  }
  std::string Word(const char* what) {
    const std::string* w = Take(what);
    return w ? *w : std::string();
  }
  // The whole word must be a number: "12x" stops at the x and is refused, as are a leading plus
  // sign, a space and a value that does not fit a long long. On failure the returned number means
  // nothing, and only the error counts.
  long long Integer(const char* what) {
    const std::string* w = Take(what);
    long long value = 0;
    if (!w) return 0;
    auto [ptr, ec] = std::from_chars(w->data(), w->data() + w->size(), value);
    if (ec != std::errc() || ptr != w->data() + w->size()) Fail(std::string(what) + " must be a whole number");
    return value;
  }
  // Follows the same whole-word rule as Integer and also refuses infinities and not-a-number, so
  // the range checks after it deal with ordinary values only.
  double Number(const char* what) {
    const std::string* w = Take(what);
    double value = 0;
    if (!w) return 0;
    auto [ptr, ec] = engine::compat::FromChars(w->data(), w->data() + w->size(), value);
    if (ec != std::errc() || ptr != w->data() + w->size() || !std::isfinite(value))
      Fail(std::string(what) + " must be a number");
    return value;
  }
  // Only the exact lower-case words count; "True" or "1" is an error rather than false.
  bool Bool(const char* what) {
    const std::string* w = Take(what);
    if (!w) return false;
    if (*w == "true") return true;
    if (*w != "false") Fail(std::string(what) + " must be true or false");
    return false;
  }
  // The fallback applies only when no words remain. A word that is there must be a valid switch,
  // so a typing mistake is reported instead of being taken for the default.
  bool OptionalBool(bool fallback) { return More() ? Bool("a switch") : fallback; }
  AdPositionA PositionA(AdPositionA fallback) {
    if (!More()) return fallback;
    const std::string* w = Take("a network A position");
    // The search ends at Center, so a position numbered after it would not be recognised by name.
    for (int i = 0; i <= static_cast<int>(AdPositionA::Center); ++i)
      if (*w == engine::services::PositionName(static_cast<AdPositionA>(i))) return static_cast<AdPositionA>(i);
    return Fail("\"" + *w + "\" is not a network A position"), fallback;
  }
  BannerPositionB PositionB(BannerPositionB fallback) {
    if (!More()) return fallback;
    const std::string* w = Take("a network B position");
    for (int i = 0; i <= 8; ++i)
      if (*w == engine::services::PositionName(static_cast<BannerPositionB>(i))) return static_cast<BannerPositionB>(i);
    return Fail("\"" + *w + "\" is not a network B position"), fallback;
  }
  // The accepted names are spelled out here and again in the error message; a new size needs both.
  AdSizeA SizeA(AdSizeA fallback) {
    if (!More()) return fallback;
    const std::string* w = Take("a banner size");
    if (*w == "banner") return AdSizeA::Banner();
    if (*w == "mediumRectangle") return AdSizeA::MediumRectangle();
    if (*w == "adaptive") return AdSizeA{AdSizeA::kFullWidth, 50, true};
    return Fail("\"" + *w + "\" is not a banner size (banner, mediumRectangle, adaptive)"), fallback;
  }

 private:
  // Gives the next word, or null when an error is already held or the words have run out. The
  // pointer leads into the caller's list, so it stays valid as long as that list is unchanged.
  const std::string* Take(const std::string& what) {
    if (!error_.empty()) return nullptr;
    if (!More()) {
      Fail("expects " + what);
      return nullptr;
    }
    return &words_[next_++];
  }
  // The first problem wins, because later ones are often only a result of it.
  void Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
  }

  const std::vector<std::string>& words_;
  // Starts at 1 because word 0 is the operation's own name.
  std::size_t next_ = 1;
  std::string error_;
};

// A callback that traces its name when called.
Callback Traced(engine::Runtime& rt, const char* name) {
  // The controller may keep the callback and call it long after the command has ended. The runtime
  // is held by reference and the name as a bare pointer, so the runtime must live on and the name
  // must be a string literal or last as long.
  return [&rt, name] { rt.Trace("callback", {{"name", name}}); };
}

void Result(engine::Runtime& rt, const std::string& operation, const std::string& value) {
  rt.Log("package " + operation + ": " + value);
}
std::string Text(bool v) { return v ? "true" : "false"; }
// Uses the stream's default of six significant digits: 0.1234567 is logged as 0.123457 and 1234567
// as 1.23457e+06.
std::string Text(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

using Operation = std::function<void(engine::Runtime&, Quantora&, Args&, const std::string& name)>;

// The table is a local static, filled on the first call and shared by the lookup and the name
// list, so an operation added here appears in both.
const std::map<std::string, Operation>& Operations() {
  static const std::map<std::string, Operation> ops = [] {
    std::map<std::string, Operation> m;
    // Wraps an operation that yields a text. The function runs first and the text is logged only
    // if Ending then finds no error, so a plain getter may leave the check to this wrapper. One
    // that reads arguments or has effects must call Ending itself before it touches the
    // controller.
    auto value = [&m](const char* name, std::function<std::string(engine::Runtime&, Quantora&, Args&)> f) {
      m[name] = [f](engine::Runtime& rt, Quantora& q, Args& a, const std::string& op) {
        std::string v = f(rt, q, a);
        if (a.Ending().empty()) Result(rt, op, v);
      };
    };
    // Nothing is checked or logged for an action here: each one has to call Ending itself, or
    // surplus words would pass unnoticed.
    auto action = [&m](const char* name, std::function<void(engine::Runtime&, Quantora&, Args&)> prepare) {
      m[name] = [prepare](engine::Runtime& rt, Quantora& q, Args& a, const std::string&) { prepare(rt, q, a); };
    };
    // Each action reads all its arguments before it acts, so a bad command changes nothing.
    action("initQuantora", [](engine::Runtime&, Quantora& q, Args& a) {
      const AdPositionA posA = a.PositionA(AdPositionA::Top);
      const BannerPositionB posB = a.PositionB(BannerPositionB::TopCenter);
      const bool adaptive = a.OptionalBool(false);
      if (a.Ending().empty()) q.initQuantora(posA, posB, adaptive);
    });
    value("isSDKInitialized", [](engine::Runtime&, Quantora& q, Args&) { return Text(q.isSDKInitialized()); });
    action("setSDKInitCallback", [](engine::Runtime& rt, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.setSDKInitCallback(Traced(rt, "SDKInitSuccessCallback"));
    });
    action("StartTelemetraInitializations", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.StartTelemetraInitializations();
    });
    action("ATTStatusRecieved", [](engine::Runtime&, Quantora& q, Args& a) {
      const int status = static_cast<int>(a.Integer("a status"));
      if (a.Ending().empty()) q.ATTStatusRecieved(status);
    });
    value("getSessionNumber",
          [](engine::Runtime&, Quantora& q, Args&) { return std::to_string(q.getSessionNumber()); });
    value("isInternetAvailable", [](engine::Runtime&, Quantora& q, Args& a) {
      return a.Ending().empty() ? Text(q.isInternetAvailable()) : std::string();
    });
    action("disableNoInternetDialog", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.disableNoInternetDialog();
    });
    action("setMainmenuScene", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.setMainmenuScene();
    });
    action("log", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string msg = a.Word("a message");
      if (a.Ending().empty()) q.log(msg);
    });
    action("_ShowAndroidToastMessage", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string msg = a.Word("a message");
      if (a.Ending().empty()) q._ShowAndroidToastMessage(msg);
    });
    // Two outputs at different times: the returned flag is logged as soon as the call comes back,
    // while "interAdClosed" is traced when the controller calls it.
    value("ShowInterestitial", [](engine::Runtime& rt, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      return a.Ending().empty() ? Text(q.ShowInterestitial(p, Traced(rt, "interAdClosed"))) : std::string();
    });
    value("isInterestitialAvailable", [](engine::Runtime&, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      return a.Ending().empty() ? Text(q.isInterestitialAvailable(p)) : std::string();
    });
    value("canShowInterBecauseOfTimeCheck", [](engine::Runtime&, Quantora& q, Args& a) {
      return a.Ending().empty() ? Text(q.canShowInterBecauseOfTimeCheck()) : std::string();
    });
    // The two callbacks carry different names, so the trace shows which outcome the controller
    // reported.
    action("showRewardedVideoAds", [](engine::Runtime& rt, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      if (a.Ending().empty())
        q.showRewardedVideoAds(p, Traced(rt, "rewardedAdCompleted"), Traced(rt, "rewardedFailedCallback"));
    });
    value("isRewardedVideoAvailable", [](engine::Runtime&, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      return a.Ending().empty() ? Text(q.isRewardedVideoAvailable(p)) : std::string();
    });
    // "ShowBanner Menu adaptive" keeps both positions at the top. A network B position needs the
    // size and the network A position in front of it.
    action("ShowBanner", [](engine::Runtime&, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      const AdSizeA size = a.SizeA(AdSizeA::Banner());
      const AdPositionA posA = a.PositionA(AdPositionA::Top);
      const BannerPositionB posB = a.PositionB(BannerPositionB::TopCenter);
      if (a.Ending().empty()) q.ShowBanner(p, size, posA, posB);
    });
    // Unlike ShowBanner, it takes no size, and its positions default to the bottom.
    action("showBigBanner", [](engine::Runtime&, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      const AdPositionA posA = a.PositionA(AdPositionA::Bottom);
      const BannerPositionB posB = a.PositionB(BannerPositionB::BottomCenter);
      if (a.Ending().empty()) q.showBigBanner(p, posA, posB);
    });
    action("hideBanner", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.hideBanner();
    });
    action("hideBigBanner", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.hideBigBanner();
    });
    value("canShowDoubleBanners", [](engine::Runtime&, Quantora& q, Args& a) {
      return a.Ending().empty() ? Text(q.canShowDoubleBanners()) : std::string();
    });
    action("pauseOpenAdsTemporarily", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.pauseOpenAdsTemporarily();
    });
    action("enableOpenAdsWhichWereTemporarilyPaused", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.enableOpenAdsWhichWereTemporarilyPaused();
    });
    value("isOpenAdsPaused", [](engine::Runtime&, Quantora& q, Args&) { return Text(q.isOpenAdsPaused()); });
    value("getShowMultipleOpenAds", [](engine::Runtime&, Quantora& q, Args& a) {
      return a.Ending().empty() ? Text(q.getShowMultipleOpenAds()) : std::string();
    });
    action("StartOpenAdLogic", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string msg = a.Word("a note");
      if (a.Ending().empty()) q.StartOpenAdLogic(msg);
    });
    action("StartOpenAdLogic_cr", [](engine::Runtime&, Quantora& q, Args& a) {
      const double delay = a.Number("a delay in seconds");
      // Tested while still a double, before the narrowing to float: 0 and 1000000 pass, -1 and
      // 2000000 are refused.
      a.Require(delay >= 0 && delay <= 1e6, "the delay must be from 0 to 1000000 seconds");
      if (a.Ending().empty()) q.StartOpenAdLogic_cr(static_cast<float>(delay));
    });
    action("startTelemetraBackupRoutine", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.startTelemetraBackupRoutine();
    });
    action("setAdBreakCallBack", [](engine::Runtime& rt, Quantora& q, Args& a) {
      const bool once = a.Bool("runOnlyOnce");
      if (a.Ending().empty()) q.setAdBreakCallBack(Traced(rt, "YourAdBreakFuntion"), once);
    });
    action("stopAdBreakLogic", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.stopAdBreakLogic();
    });
    value("ShowRateUsDialog", [](engine::Runtime&, Quantora& q, Args& a) {
      const int level = static_cast<int>(a.Integer("a level"));
      return a.Ending().empty() ? Text(q.ShowRateUsDialog(level)) : std::string();
    });
    action("openReviewDialogByStorefront", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.openReviewDialogByStorefront();
    });
    action("setUserReviewValue", [](engine::Runtime&, Quantora& q, Args& a) {
      const int v = static_cast<int>(a.Integer("a value"));
      if (a.Ending().empty()) q.setUserReviewValue(v);
    });
    action("startCheckingForAnUpdate", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.startCheckingForAnUpdate();
    });
    action("showRVInter", [](engine::Runtime& rt, Quantora& q, Args& a) {
      const Placeholders p = a.Placement();
      if (a.Ending().empty()) q.showRVInter(p, Traced(rt, "rewardedAdCompleted"), Traced(rt, "rewardedFailedCallback"));
    });
    // The callbacks stand on either side of the message in the call, though the command gives only
    // the message and the optional switch.
    action("ShowRewardedInterStitialHandler", [](engine::Runtime& rt, Quantora& q, Args& a) {
      const std::string msg = a.Word("a message");
      const bool big = a.OptionalBool(false);
      if (a.Ending().empty())
        q.ShowRewardedInterStitialHandler(Traced(rt, "Reward"), msg, Traced(rt, "NoThanksAd"), big);
    });
    action("enabelRVInterAds", [](engine::Runtime&, Quantora& q, Args& a) {
      if (a.Ending().empty()) q.enabelRVInterAds();
    });
    value("isRewardedInterestitialAvailble", [](engine::Runtime&, Quantora& q, Args& a) {
      return a.Ending().empty() ? Text(q.isRewardedInterestitialAvailble()) : std::string();
    });
    action("logEvent", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string e = a.Word("an event name");
      if (a.Ending().empty()) q.logEvent(e);
    });
    action("logEventWithStringValueParameter", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string e = a.Word("an event name");
      const std::string p = a.Word("a parameter name");
      const std::string v = a.Word("a parameter value");
      if (a.Ending().empty()) q.logEventWithStringValueParameter(e, p, v);
    });
    action("logEventWithIntValueParameter", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string e = a.Word("an event name");
      const std::string p = a.Word("a parameter name");
      const long long v = a.Integer("a parameter value");
      if (a.Ending().empty()) q.logEventWithIntValueParameter(e, p, v);
    });
    action("logLevelProgression", [](engine::Runtime&, Quantora& q, Args& a) {
      const int status = static_cast<int>(a.Integer("a level status (0 to 3)"));
      const int type = static_cast<int>(a.Integer("a level type (0 to 8)"));
      const int level = static_cast<int>(a.Integer("a level number"));
      // The reason may be left out, and 0 is then passed on. The ranges named in these prompts are
      // only wording for a missing or malformed argument; nothing here enforces them.
      const int reason = a.More() ? static_cast<int>(a.Integer("a fail reason (0 to 4)")) : 0;
      if (a.Ending().empty()) q.logLevelProgression(status, type, level, reason);
    });
    action("logPowerUpUsage", [](engine::Runtime&, Quantora& q, Args& a) {
      const int standard = static_cast<int>(a.Integer("a power-up (0 to 9)"));
      const std::string game = a.Word("the game's power-up name");
      if (a.Ending().empty()) q.logPowerUpUsage(standard, game);
    });
    action("updateUserLevelLTV", [](engine::Runtime&, Quantora& q, Args& a) {
      const double v = a.Number("a revenue in US dollars");
      const std::string format = a.Word("a format name");
      if (a.Ending().empty()) q.updateUserLevelLTV(v, format);
    });
    // The default is a required argument in all four remote getters, so "getRemoteLong key" alone
    // is answered with "expects a default".
    value("getRemoteLong", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string key = a.Word("a key");
      const long long d = a.Integer("a default");
      return a.Ending().empty() ? std::to_string(q.getRemoteLong(key, d)) : std::string();
    });
    value("getRemoteValuebool", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string key = a.Word("a key");
      const bool d = a.Bool("a default");
      return a.Ending().empty() ? Text(q.getRemoteValuebool(key, d)) : std::string();
    });
    value("getValueDouble", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string key = a.Word("a key");
      const double d = a.Number("a default");
      return a.Ending().empty() ? Text(q.getValueDouble(key, d)) : std::string();
    });
    // An empty result is still logged, as the operation name with nothing after the colon, because
    // the wrapper looks at the error and not at the text.
    value("getValueString", [](engine::Runtime&, Quantora& q, Args& a) {
      const std::string key = a.Word("a key");
      const std::string d = a.Word("a default");
      return a.Ending().empty() ? q.getValueString(key, d) : std::string();
    });
    return m;
  }();
  return ops;
}

}  // namespace

// The name is looked up before the controller is fetched, so an unknown operation is reported even
// when there is no controller. An argument problem comes back behind the operation's name:
// "ShowRateUsDialog x" returns "ShowRateUsDialog: a level must be a whole number".
std::string RunPackageCommand(engine::Runtime& rt, const std::vector<std::string>& words) {
  if (words.empty()) return "expects an operation";
  const auto& ops = Operations();
  auto it = ops.find(words[0]);
  // The echoed name is cut to 80 characters to keep the message short whatever was typed.
  if (it == ops.end()) return "\"" + words[0].substr(0, 80) + "\" is not an operation of the controller";
  Quantora* q = Quantora::Instance();
  if (!q) return "there is no controller";
  Args args(words);
  it->second(rt, *q, args, words[0]);
  return args.Error().empty() ? std::string() : words[0] + ": " + args.Error();
}

// The order is the map's, which compares bytes: capitals come first, then the underscore, then
// lower case, so ShowBanner precedes _ShowAndroidToastMessage and hideBanner.
std::vector<std::string> PackageCommandNames() {
  std::vector<std::string> names;
  for (const auto& [name, op] : Operations()) names.push_back(name);
  return names;
}

}  // namespace quantora
