/*
 * Reads a remote value's stored text as a number or truth value, and names a dependency status.
 * The readers report no error: text that does not fit the asked type gives 0 or false.
 */
#include "platform/services/analytics_services.h"
#include "platform/compat/charconv.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engine::services {

const char* StatusName(DependencyStatus status) {
  return status == DependencyStatus::Available ? "Available" : "Unavailable";
}

std::int64_t RemoteValue::AsLong() const {
  std::int64_t value = 0;
  const char* begin = text_.data();
  const char* end = begin + text_.size();
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Both tests are needed: "12px" parses as 12 but stops before the end, while a number beyond 64
  // bits is consumed whole yet sets ec.
  return ec == std::errc{} && ptr == end ? value : 0;
}

bool RemoteValue::AsBool() const {
  if (text_ == "1") return true;
  std::string lower = text_;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "true";
}

double RemoteValue::AsDouble() const {
  double value = 0;
  const char* begin = text_.data();
  const char* end = begin + text_.size();
  auto [ptr, ec] = compat::FromChars(begin, end, value);
  return ec == std::errc{} && ptr == end ? value : 0;
}

}  // namespace engine::services
