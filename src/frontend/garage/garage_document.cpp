/*
 * Turns the garage's JSON text into a GarageDocument, checking types, ranges and key names on the
 * way. ParseGarageDocument hands ReadDocument a callback that walks the root, and Taxi, Vector,
 * Number and Integer each check one value under a path such as "taxis[2].price". The code after a
 * call to Fail relies on Fail not returning, so a bad value ends the whole read.
 */
#include "frontend/garage/garage_document.h"

#include <cmath>

#include "platform/json_document.h"
#include "state/stored_keys.h"

namespace taxi {
namespace {

using Json = nlohmann::json;
using engine::json_document::Fail;
using engine::json_document::Member;
using engine::json_document::OnlyKeys;

constexpr int kMaxDepth = 8;

float Number(const Json& value, const std::string& where, float min, float max) {
  if (!value.is_number()) Fail(where, "expected a number");
  const double v = value.get<double>();
  // NaN compares false with both limits, so it needs its own test. The check runs on the double,
  // before narrowing to float.
  if (!std::isfinite(v) || v < min || v > max)
    Fail(where, "expected a number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<float>(v);
}

int Integer(const Json& value, const std::string& where, int min, int max) {
  if (!value.is_number_integer()) Fail(where, "expected a whole number");
  // Read wide so that 3000000000 fails the range check instead of being cut down to an int. A
  // value written as 5.0 has already been refused as not whole.
  const long long v = value.get<long long>();
  if (v < min || v > max)
    Fail(where, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  return static_cast<int>(v);
}

engine::Vec3 Vector(const Json& value, const std::string& where) {
  if (!value.is_array() || value.size() != 3) Fail(where, "expected [x, y, z]");
  constexpr float kFar = 1e6f;
  return {Number(value[0], where + "[0]", -kFar, kFar), Number(value[1], where + "[1]", -kFar, kFar),
          Number(value[2], where + "[2]", -kFar, kFar)};
}

GarageTaxi Taxi(const Json& value, const std::string& where) {
  // Runs before the reads, so a misspelt optional key is refused rather than quietly leaving its
  // default.
  OnlyKeys(value, {"price", "fov", "acceleration", "control", "strength", "fuel", "position", "yaw"}, where);
  GarageTaxi taxi;
  taxi.price = Integer(Member(value, "price", where), where + ".price", 0, 1'000'000'000);
  taxi.fov = Integer(Member(value, "fov", where), where + ".fov", 1, 179);
  taxi.acceleration = Number(Member(value, "acceleration", where), where + ".acceleration", 0, 1);
  taxi.control = Number(Member(value, "control", where), where + ".control", 0, 1);
  taxi.strength = Number(Member(value, "strength", where), where + ".strength", 0, 1);
  if (value.contains("fuel")) taxi.fuel = Number(value["fuel"], where + ".fuel", 0, 1);
  taxi.position = Vector(Member(value, "position", where), where + ".position");
  if (value.contains("yaw")) taxi.yaw = Number(value["yaw"], where + ".yaw", -360, 360);
  return taxi;
}

}  // namespace

std::optional<GarageDocument> ParseGarageDocument(std::string_view text, std::string* error) {
  return engine::json_document::ReadDocument<GarageDocument>(text, "garage", kMaxDepth, error, [](const Json& root) {
    OnlyKeys(root, {"taxis", "camera"}, "garage");
    GarageDocument doc;
    const Json& taxis = Member(root, "taxis", "garage");
    if (!taxis.is_array() || taxis.empty() || taxis.size() > static_cast<std::size_t>(kTaxiCount))
      Fail("taxis", "expected a list of 1 to " + std::to_string(kTaxiCount) + " taxis");
    // List order is kept: the index here becomes the taxi's number in the garage and in the error
    // path.
    for (std::size_t i = 0; i < taxis.size(); ++i)
      doc.taxis.push_back(Taxi(taxis[i], "taxis[" + std::to_string(i) + "]"));
    // Whatever is left out keeps the default that GarageDocument gives it.
    if (root.contains("camera")) {
      const Json& camera = root["camera"];
      OnlyKeys(camera, {"offset", "degreesPerSecond"}, "camera");
      if (camera.contains("offset")) doc.cameraOffset = Vector(camera["offset"], "camera.offset");
      if (camera.contains("degreesPerSecond"))
        doc.rotationDegreesPerSecond = Number(camera["degreesPerSecond"], "camera.degreesPerSecond", -720, 720);
    }
    return doc;
  });
}

}  // namespace taxi
