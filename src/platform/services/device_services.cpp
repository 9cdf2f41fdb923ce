/*
 * Holds the plain functions behind the device interfaces: orientation names, the test an address
 * must pass before it is opened, and conversion between UTC text and time points. Parsing checks
 * layout first, then calendar and clock ranges, then the representable span, and only then builds
 * the result.
 */
#include "platform/services/device_services.h"

#include <cctype>
#include <cstdio>

namespace engine::services {

const char* OrientationName(Orientation orientation) {
  switch (orientation) {
    case Orientation::Portrait:
      return "portrait";
    case Orientation::PortraitUpsideDown:
      return "portraitUpsideDown";
    case Orientation::LandscapeLeft:
      return "landscapeLeft";
    case Orientation::LandscapeRight:
      return "landscapeRight";
  }
  return "unknown";
}

bool IsOpenableUrl(std::string_view url) {
  if (url.size() > 2048) return false;
  // Reading bytes as unsigned keeps those from 0x80 up, as in UTF-8 text, from counting as
  // negative and being refused here.
  for (unsigned char c : url)
    if (c <= ' ' || c == 0x7f) return false;
  for (std::string_view scheme : {"http://", "https://", "market://"})
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  return false;
}

double SecondsBetween(UtcTime from, UtcTime to) { return std::chrono::duration<double>(to - from).count(); }

namespace {

// Reads exactly `count` digits starting at `at`; on failure `out` may hold a partial number, so
// callers must test the result first.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
  if (at + count > text.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<UtcTime> ParseUtc(std::string_view text) {
  using namespace std::chrono;
  int y, mo, d, h, mi, s;
  // The size test comes before any direct index: 19 characters up to the seconds plus at least the
  // closing Z make 20.
  if (!Digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' ||
      !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
    return std::nullopt;
  std::size_t at = 19;
  nanoseconds fraction{0};
  if (text[at] == '.') {
    ++at;
    const std::size_t first = at;
    // The first fraction digit is worth 100,000,000 ns, so ".25" adds 200,000,000 and 50,000,000.
    // After nine digits the scale is 0 and further digits are accepted but add nothing.
    long long scale = 100000000;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      fraction += nanoseconds((text[at] - '0') * scale);
      scale /= 10;
      ++at;
    }
    if (at == first) return std::nullopt;
  }
  if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  // Whole seconds first: any four-digit year fits them, while nanoseconds overflow outside 1677 to 2262.
  const sys_seconds whole = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
  // The bounds are compared in seconds, before the narrowing below could overflow; a fraction
  // within the last allowed second still passes.
  if (whole < time_point_cast<seconds>(kEarliestUtc) || whole > time_point_cast<seconds>(kLatestUtc))
    return std::nullopt;
  return time_point_cast<UtcTime::duration>(whole) + duration_cast<UtcTime::duration>(fraction);
}

std::string FormatUtc(UtcTime time) {
  using namespace std::chrono;
  // Rounding down rather than towards zero keeps the time of day non-negative before 1970: half a
  // second before the epoch gives 1969-12-31 and 23:59:59.500.
  const auto day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<milliseconds>(time - day)};
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
  return text;
}

}  // namespace engine::services
