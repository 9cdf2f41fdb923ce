#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace engine::services {

// The device's own parties: the Android bridge, network reachability, the screen, and the wall clock. Every call
// is made on the main thread.

enum class ToastLength { Short, Long };

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;
  // False when the app has no current activity (nothing can be shown then).
  virtual bool HasCurrentActivity() const = 0;
  // Shows a toast on the activity's user-interface thread; does nothing without an activity.
  virtual void ShowToast(const std::string& text, ToastLength length) = 0;
  // Calls the static operation `method` (no arguments) of the app's own class `className`; false when the class or
  // the operation does not exist or it failed.
  virtual bool CallStatic(const std::string& className, const std::string& method) = 0;
};

enum class NetworkReachability { NotReachable, ViaCarrier, ViaLocalArea };

class Reachability {
 public:
  virtual ~Reachability() = default;
  virtual NetworkReachability Current() const = 0;
  bool Reachable() const { return Current() != NetworkReachability::NotReachable; }
};

enum class Orientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };
const char* OrientationName(Orientation orientation);  // "portrait", "portraitUpsideDown", "landscapeLeft", ...

struct ScreenSizeDp {
  int width = 0;
  int height = 0;
};

class ScreenOrientation {
 public:
  virtual ~ScreenOrientation() = default;
  virtual Orientation Current() const = 0;
  // The screen's size in density-independent pixels, in the current orientation.
  virtual ScreenSizeDp Size() const = 0;
};

// Opens an outside address (a store page, the maker's pages) in the desktop's or device's own opener.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  // False, and nothing opened, when `url` is not an address that may be opened (IsOpenableUrl).
  virtual bool Open(const std::string& url) = 0;
};
// An http, https or market address of at most 2,048 characters with no space or control character.
bool IsOpenableUrl(std::string_view url);

using UtcTime = std::chrono::system_clock::time_point;

class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual UtcTime UtcNow() const = 0;
};

// Fractional seconds from `from` to `to` (negative when `to` is earlier).
double SecondsBetween(UtcTime from, UtcTime to);
// The instants a clock may start from: what a time point of nanoseconds can count (1677 to 2262), less a margin of
// months for the run itself.
inline constexpr UtcTime kEarliestUtc{std::chrono::sys_days{std::chrono::year{1678} / 1 / 1}};
inline constexpr UtcTime kLatestUtc{std::chrono::sys_days{std::chrono::year{2261} / 12 / 31} + std::chrono::hours{23} +
                                    std::chrono::minutes{59} + std::chrono::seconds{59}};
// "YYYY-MM-DDTHH:MM:SS[.fraction]Z" (UTC only) from kEarliestUtc to kLatestUtc; nullopt for any other text or
// instant.
std::optional<UtcTime> ParseUtc(std::string_view text);
// "YYYY-MM-DDTHH:MM:SS.mmmZ".
std::string FormatUtc(UtcTime time);

}  // namespace engine::services
