#include "platform/compat/charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace engine::compat {
namespace {

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (static_cast<std::size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc{}};
}

}  // namespace

std::to_chars_result CLibraryToChars(char* first, char* last, float value) {
  std::string text;
  if (std::signbit(value)) text = "-";
  const float magnitude = std::fabs(value);
  if (std::isnan(value)) return Put(first, last, text + "nan");
  if (std::isinf(value)) return Put(first, last, text + "inf");
  if (magnitude == 0) return Put(first, last, text + "0");
  // The fewest significant digits that read back as the same float; printf rounds them correctly.
  char sci[32];
  int precision = 1;
  for (; precision < 9; ++precision) {
    std::snprintf(sci, sizeof sci, "%.*e", precision - 1, static_cast<double>(magnitude));
    if (std::strtof(sci, nullptr) == magnitude) break;
  }
  std::snprintf(sci, sizeof sci, "%.*e", precision - 1, static_cast<double>(magnitude));
  const char* e = std::strchr(sci, 'e');
  std::string digits(1, sci[0]);
  if (sci[1] == '.') digits.append(sci + 2, static_cast<std::size_t>(e - (sci + 2)));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(e + 1);
  const int n = static_cast<int>(digits.size());

  std::string scientific = digits.substr(0, 1);
  if (n > 1) scientific.append(".").append(digits, 1);
  char exp[16];  // "e", the sign and up to ten digits of an int
  std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += exp;

  std::string fixed;
  if (exponent >= n - 1) {
    // A whole number: every float this large is one, and its own digits are as short as any and exact.
    char whole[64];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
    fixed = whole;
  } else if (exponent >= 0) {
    fixed = digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  } else {
    fixed = "0." + std::string(-exponent - 1, '0') + digits;
  }
  return Put(first, last, text + (fixed.size() <= scientific.size() ? fixed : scientific));
}

std::from_chars_result CLibraryFromChars(const char* first, const char* last, double& value) {
  const char* digits = first;
  if (digits != last && *digits == '-') ++digits;
  // strtod takes more than from_chars does: blanks, a plus sign, hexadecimal (of which from_chars reads the 0).
  if (digits == last || *digits == '+' || *digits == ' ' || (*digits >= '\t' && *digits <= '\r'))
    return {first, std::errc::invalid_argument};
  if (last - digits >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    value = digits == first ? 0.0 : -0.0;
    return {digits + 1, std::errc{}};
  }
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = parsed;
  return {stop, std::errc{}};
}

}  // namespace engine::compat
