#include "platform/desktop/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/ad_bands.h"

namespace engine::desktop {
namespace {

// The share of a full-screen ad's time left for collecting its reward, at most this many seconds.
constexpr double kCollectShare = 0.3;
constexpr double kMaxCollectSeconds = 2;

// Cuts at a UTF-8 character boundary.
std::string Bounded(std::string text) {
  if (text.size() <= kMaxLineBytes) return text;
  // Leaves room for the three dots, so the result stays within the limit. text[end] is the first
  // byte dropped; while it is a continuation byte (10xxxxxx) the cut moves back, so no character
  // is split.
  std::size_t end = kMaxLineBytes - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + "...";
}

// Strings come out bare; dump would wrap them in JSON quotes. Other values are shown as compact
// JSON.
std::string ValueText(const nlohmann::ordered_json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

}  // namespace

float AdPixelsPerDp(int windowWidth, int windowHeight) {
  return ui::AdPixelsPerDp({static_cast<float>(windowWidth), static_cast<float>(windowHeight)});
}

AdRect LayoutBanner(std::string_view format, std::string_view position, int windowWidth, int windowHeight) {
  // The UI lays its screens out around the same rectangle (ui::SafeArea), so both come from one place.
  const ui::Vec2 window{static_cast<float>(std::max(windowWidth, 0)), static_cast<float>(std::max(windowHeight, 0))};
  const ui::Rect r = ui::AdRectOf({format == "mediumRectangle", ui::AdAnchorOf(position)}, window);
  return {r.x, window.y - r.y - r.height, r.width, r.height};
}

AdCountdown AdCountdown::Of(const services::ScreenAd& ad) {
  const double length = std::max(0.0, ad.closesAt - ad.shownAt);
  // A 30 s ad keeps back min(2, 9) = 2 s and counts down for 28 s; a 5 s ad keeps back 1.5 s and
  // counts down for 3.5 s.
  const double collect = std::min(kMaxCollectSeconds, length * kCollectShare);
  return {ad.shownAt, ad.shownAt + (length - collect)};
}

int AdCountdown::SecondsLeft(double now) const {
  if (Done(now)) return 0;
  // Rounding up shows 1 while 0.2 s remain, so 0 appears only when Done holds.
  return static_cast<int>(std::ceil(endsAt - now));
}

float AdCountdown::Progress(double now) const {
  // A countdown without length counts as complete, which also avoids dividing by zero.
  if (!(endsAt > startsAt)) return 1;
  return static_cast<float>(std::clamp((now - startsAt) / (endsAt - startsAt), 0.0, 1.0));
}

AdRect CloseButtonRect(int windowWidth, int windowHeight) {
  const float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
  // In a 1280x720 window the side is 57.6 and the margin 23.04; the minimum of 24 pixels keeps the
  // button clickable in small windows.
  const float side = std::max(24.0f, std::min(w, h) * 0.08f);
  const float margin = side * 0.4f;
  return {w - side - margin, margin, side, side};
}

AdAction FullScreenClick(int windowWidth, int windowHeight, bool countdownDone, float x, float y) {
  const float w = static_cast<float>(windowWidth), h = static_cast<float>(windowHeight);
  // Written as a negated test so that a NaN coordinate is rejected too.
  if (!(x >= 0 && y >= 0 && x <= w && y <= h)) return AdAction::None;
  if (countdownDone) return AdAction::Reward;
  return CloseButtonRect(windowWidth, windowHeight).Contains(x, y) ? AdAction::Close : AdAction::Click;
}

std::optional<std::string> DescribeAdRecord(std::string_view kind, const nlohmann::ordered_json& fields) {
  if (!fields.is_object()) return std::nullopt;
  std::string text;
  if (kind == "ad") {
    // "A interstitial refused (interval) unit": the decision's reason first, then the network's details.
    const std::string network = fields.value("network", "");
    text = (network.empty() ? std::string("-") : network) + " " + fields.value("format", "") + " " +
           fields.value("action", "");
    if (fields.contains("reason")) text += " (" + ValueText(fields["reason"]) + ")";
    const std::string unit = fields.value("unit", "");
    if (!unit.empty()) text += " " + unit;
    for (const auto& [key, value] : fields.items())
      if (key != "network" && key != "format" && key != "action" && key != "unit" && key != "reason")
        text += " " + key + "=" + ValueText(value);
  } else if (kind == "analytics") {
    text = fields.value("service", "") + ": " + fields.value("name", "");
    if (const auto it = fields.find("params"); it != fields.end() && it->is_array())
      for (const auto& param : *it)
        if (param.is_array() && param.size() == 2) text += " " + ValueText(param[0]) + "=" + ValueText(param[1]);
  } else if (kind == "callback") {
    text = fields.value("name", "");
  } else if (kind == "toast") {
    // Built in steps: g++ 12 at -O2 warns falsely about a literal plus a temporary string here.
    text = "\"";
    text += fields.value("text", "");
    text += "\"";
  } else if (kind == "url") {
    text = fields.value("address", "");
  } else if (kind == "package") {
    // The package's own lines (its requests and decisions) and its callbacks' failures; the game's log is not listed.
    text = fields.value("text", "");
  } else {
    return std::nullopt;
  }
  return Bounded(std::move(text));
}

bool AdInspector::See(double time, std::string_view kind, const nlohmann::ordered_json& fields) {
  std::optional<std::string> text = DescribeAdRecord(kind, fields);
  if (!text) return false;
  lines_.push_back({time, std::string(kind), std::move(*text)});
  // The capacity is at least 1, so the line just added survives the trimming.
  while (lines_.size() > capacity_) {
    lines_.pop_front();
    ++dropped_;
  }
  return true;
}

void AdOverlay::Update(const services::Simulation& sim, int windowWidth, int windowHeight) {
  view_.width = windowWidth;
  view_.height = windowHeight;
  view_.now = sim.Now();
  view_.ad = sim.FullScreenAd();
  view_.countdown = view_.ad ? AdCountdown::Of(*view_.ad) : AdCountdown{};
  view_.banners.clear();
  for (services::ScreenBanner& banner : sim.Banners()) {
    // Must come before the push below, which moves the banner's strings away.
    const AdRect rect = LayoutBanner(banner.format, banner.position, windowWidth, windowHeight);
    view_.banners.push_back({std::move(banner), rect});
  }
}

int AdOverlay::TargetAt(float x, float y) const {
  // Passing true for the countdown makes every point inside the window give something other than
  // None, so the ad covers the whole window and hides the banners from clicks.
  if (view_.ad) return FullScreenClick(view_.width, view_.height, true, x, y) == AdAction::None ? -2 : -1;
  // The last listed banner is drawn on top, so it takes the click.
  for (std::size_t i = view_.banners.size(); i-- > 0;)
    if (view_.banners[i].rect.Contains(x, y)) return static_cast<int>(i);
  return -2;
}

bool AdOverlay::Takes(float x, float y) const { return TargetAt(x, y) != -2; }

AdOverlay::Press AdOverlay::PressAt(float x, float y) const {
  return {x, y, Takes(x, y), view_.ad ? view_.ad->shownAt : -1};
}

AdAction AdOverlay::Release(services::Simulation& sim, const Press& press, float x, float y) {
  if (!press.onOverlay) return AdAction::None;
  // The full-screen ad on screen now is not the one (or the none) that was up at the press.
  if ((view_.ad ? view_.ad->shownAt : -1) != press.fullScreenShownAt) return AdAction::None;
  const float pressX = press.x, pressY = press.y;
  const int target = TargetAt(x, y);
  if (target == -2 || target != TargetAt(pressX, pressY)) return AdAction::None;
  if (target >= 0) {
    const services::ScreenBanner& banner = view_.banners[static_cast<std::size_t>(target)].banner;
    return sim.ClickBanner(banner.network, banner.format) ? AdAction::ClickBanner : AdAction::None;
  }
  const bool done = view_.countdown.Done(sim.Now());
  const AdAction action = FullScreenClick(view_.width, view_.height, done, x, y);
  // A press on the close button let go on the ad's body (or the reverse) is no click on either.
  if (action != FullScreenClick(view_.width, view_.height, done, pressX, pressY)) return AdAction::None;
  bool acted = false;
  switch (action) {
    case AdAction::Close:
      acted = sim.CloseAd();
      break;
    case AdAction::Click:
      acted = sim.ClickAd();
      break;
    case AdAction::Reward:
      acted = sim.WatchAdToEnd();
      break;
    default:
      break;
  }
  return acted ? action : AdAction::None;
}

}  // namespace engine::desktop
