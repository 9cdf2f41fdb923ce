#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/services/simulation.h"

namespace engine::desktop {

// A rectangle in window pixels, origin at the top left, y down (as the pointer reports them).
struct AdRect {
  float x = 0, y = 0, width = 0, height = 0;
  // Edges included; an empty rectangle holds nothing.
  bool Contains(float px, float py) const {
    return width > 0 && height > 0 && px >= x && px <= x + width && py >= y && py <= y + height;
  }
  bool operator==(const AdRect&) const = default;
};

// Window pixels per density-independent pixel: the simulated phone's landscape screen is 360 dp high, so a 720
// pixel window shows its ads at twice their size. Never below 1.
float AdPixelsPerDp(int windowWidth, int windowHeight);

// Where a banner ("banner", 320x50 dp) or medium rectangle ("mediumRectangle", 300x250 dp) of the simulated
// networks shows in a window: at its network's position name (network A: top, bottom, topLeft, topRight,
// bottomLeft, bottomRight, center; network B: topLeft, topCenter, topRight, centered, centerLeft, centerRight,
// bottomLeft, bottomCenter, bottomRight), scaled down when the window is too small to hold it. An unknown
// position shows at the bottom centre; an unknown format as a banner.
AdRect LayoutBanner(std::string_view format, std::string_view position, int windowWidth, int windowHeight);

// The countdown of a full-screen test ad. It ends a little before the ad would close itself (watched to the end),
// so that the person has time to collect the reward with a click; until then closing it forfeits the reward.
struct AdCountdown {
  double startsAt = 0;
  double endsAt = 0;

  static AdCountdown Of(const services::ScreenAd& ad);
  // Whole seconds still to wait, rounded up; 0 once it has ended.
  int SecondsLeft(double now) const;
  bool Done(double now) const { return now >= endsAt; }
  // 0 at the start to 1 at the end.
  float Progress(double now) const;
};

// What a click on the overlay does, as the runner's `ad close|click|reward` commands would.
enum class AdAction { None, Close, Click, Reward, ClickBanner };

// The full-screen ad's close button: a square at the window's top right.
AdRect CloseButtonRect(int windowWidth, int windowHeight);
// A click at (x, y) on a full-screen ad whose countdown has (or has not) ended: before the end the close button
// closes it without reward and the body is an ad click (the ad stays); after it, either collects the reward.
AdAction FullScreenClick(int windowWidth, int windowHeight, bool countdownDone, float x, float y);

// One listed record: when it came (real seconds since start), its kind and a line of text.
struct InspectorLine {
  double time = 0;
  std::string kind;
  std::string text;
};

// The text of a trace record the ad inspector lists (requests, decisions with their reason, the networks' calls
// and callbacks, analytics events, the package's callbacks and its log lines by their own kind, "package", toasts,
// opened addresses); nullopt for every other record, the game's `log` lines among them. At most kMaxLineBytes, cut at a
// character boundary.
std::optional<std::string> DescribeAdRecord(std::string_view kind, const nlohmann::ordered_json& fields);
constexpr std::size_t kMaxLineBytes = 240;

// The newest records the inspector lists, oldest first, at most `capacity` of them; older ones are counted as
// dropped. Main thread only, as the trace is.
class AdInspector {
 public:
  static constexpr std::size_t kDefaultCapacity = 500;
  explicit AdInspector(std::size_t capacity = kDefaultCapacity) : capacity_(capacity == 0 ? 1 : capacity) {}

  // Keeps the record when it is one the inspector lists; true when kept.
  bool See(double time, std::string_view kind, const nlohmann::ordered_json& fields);
  const std::deque<InspectorLine>& Lines() const { return lines_; }
  std::size_t Dropped() const { return dropped_; }
  std::size_t Capacity() const { return capacity_; }

  bool visible = false;  // toggled by F4

 private:
  std::size_t capacity_;
  std::deque<InspectorLine> lines_;
  std::size_t dropped_ = 0;
};

// The desktop's ad presentation, read from the simulated networks each frame: the full-screen test ad with its
// countdown and close button, the banners at their places, and the inspector. It changes the game only through the
// person's actions on the networks' ads, which the networks answer at their next step as they answer the runner.
class AdOverlay {
 public:
  struct ShownBanner {
    services::ScreenBanner banner;
    AdRect rect;
  };
  struct View {
    int width = 0, height = 0;
    double now = 0;
    std::optional<services::ScreenAd> ad;
    AdCountdown countdown;
    std::vector<ShownBanner> banners;
  };

  // Reads what is on screen for a window of that size.
  void Update(const services::Simulation& sim, int windowWidth, int windowHeight);
  const View& Current() const { return view_; }
  // True while a full-screen ad is on screen (the game's sound is muted meanwhile).
  bool FullScreenShowing() const { return view_.ad.has_value(); }

  // True when a press at (x, y) lands on the overlay, which then takes the click from the game's UI.
  bool Takes(float x, float y) const;

  // A pointer press as the overlay saw it when it went down: where, whether it landed on the overlay, and which
  // full-screen ad (by the time it was shown; negative: none) was up then.
  struct Press {
    float x = 0, y = 0;
    bool onOverlay = false;
    double fullScreenShownAt = -1;
  };
  Press PressAt(float x, float y) const;
  // The release of `press` at (x, y): acts on the ad under it when the press was the overlay's and landed on that
  // same ad, so that a full-screen ad takes no click started before it appeared. Returns what it did.
  AdAction Release(services::Simulation& sim, const Press& press, float x, float y);
  // Whether the game's UI may take the release of `press`: only a press that was its own, with no full-screen ad
  // over the game now (one that appeared meanwhile covers the button that was pressed).
  bool GameTakesRelease(const Press& press) const { return !press.onOverlay && !view_.ad; }

  AdInspector& Inspector() { return inspector_; }
  const AdInspector& Inspector() const { return inspector_; }

 private:
  // What lies under (x, y): -2 nothing, -1 the full-screen ad, else the banner's index.
  int TargetAt(float x, float y) const;

  View view_;
  AdInspector inspector_;
};

}  // namespace engine::desktop
