#include "platform/trace.h"
#include "platform/compat/charconv.h"

#include <charconv>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {

nlohmann::ordered_json TraceFloat(float value) {
  // The shortest float text, read back as a double: the JSON writer then prints that double in its own shortest
  // form, which is the same text. Widening the float directly would print the float's exact binary value.
  char text[64];
  const auto written = compat::ToChars(text, text + sizeof text, value);
  double widened = value;
  if (written.ec == std::errc{}) compat::FromChars(text, written.ptr, widened);
  return widened;
}

}  // namespace engine
