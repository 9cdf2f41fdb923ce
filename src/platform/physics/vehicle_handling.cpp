/*
 * Turns JSON text into a VehicleHandling, starting from the struct's defaults and overwriting only
 * the fields that pass their checks. Load fetches the text and hands it to FromJson, which goes
 * through the top level and then the nested groups, first reporting unknown keys and then reading
 * numbers through tables of NumberField. A rejected value becomes a line in problems, and reading
 * goes on with the next field. Callers that want no report can pass null for problems.
 */
#include "platform/physics/vehicle_handling.h"

#include <cmath>
#include <initializer_list>

#include <nlohmann/json.hpp>

#include "platform/resources.h"

namespace engine {
namespace {

using Json = nlohmann::json;

// One table row: the JSON key, the float it fills and its limits. max is inclusive; min is
// excluded when minExclusive is set, so a massKg of 0 is refused while a brakeForceN of 0 is
// accepted.
struct NumberField {
  const char* key;
  float VehicleHandling::*member;
  float min;
  float max;
  bool minExclusive;
};

void Note(std::vector<std::string>* problems, std::string line) {
  if (problems) problems->push_back(std::move(line));
}

// std::to_string writes six decimals, so the trailing zeros go first and then a bare point:
// "0.500000" becomes 0.5, and "100.000000" becomes 100 by way of "100.". The point also shields
// the zeros of the whole number.
std::string Range(const NumberField& f) {
  auto text = [](float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  };
  return std::string(f.minExclusive ? "more than " : "at least ") + text(f.min) + " and at most " + text(f.max);
}

// Reads the fields of one object (the record or one of its groups) into `out`.
void ReadGroup(const Json& object, const std::string& prefix, std::initializer_list<NumberField> fields,
               VehicleHandling& out, std::vector<std::string>* problems) {
  for (const NumberField& f : fields) {
    auto it = object.find(f.key);
    if (it == object.end()) continue;
    const std::string name = prefix + f.key;
    if (!it->is_number()) {
      Note(problems, "\"" + name + "\" is not a number; using the default");
      continue;
    }
    // Checked as a double before narrowing, so a value such as 1e300 is refused by the limits
    // instead of being converted to a float that cannot hold it.
    const double v = it->get<double>();
    const bool low = f.minExclusive ? !(v > f.min) : !(v >= f.min);
    if (!std::isfinite(v) || low || v > f.max) {
      Note(problems, "\"" + name + "\" must be " + Range(f) + "; using the default");
      continue;
    }
    out.*f.member = static_cast<float>(v);
  }
}

// The known lists repeat the keys of the ReadGroup tables, so a new field goes in both; in the
// table alone it would be read and still be reported as unknown.
void CheckKeys(const Json& object, const std::string& prefix, std::initializer_list<const char*> known,
               std::vector<std::string>* problems) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool ok = false;
    for (const char* k : known) ok = ok || it.key() == k;
    if (!ok) Note(problems, "unknown field \"" + prefix + it.key() + "\" ignored");
  }
}

// Null means either absent or of the wrong type, but only the latter is reported. The pointer
// leads into record and is good only as long as record lives.
const Json* Group(const Json& record, const char* key, std::vector<std::string>* problems) {
  auto it = record.find(key);
  if (it == record.end()) return nullptr;
  if (!it->is_object()) {
    Note(problems, std::string("\"") + key + "\" is not an object; using its defaults");
    return nullptr;
  }
  return &*it;
}

}  // namespace

VehicleHandling VehicleHandling::FromJson(std::string_view text, std::vector<std::string>* problems) {
  VehicleHandling h;
  // The false turns exceptions off: malformed text gives a discarded value, caught by the next
  // test.
  Json record = Json::parse(text, nullptr, false);
  if (record.is_discarded() || !record.is_object()) {
    Note(problems, "the handling record is not a JSON object; using the defaults");
    return h;
  }
  using H = VehicleHandling;
  CheckKeys(record, "",
            {"massKg", "topSpeedKmh", "reverseTopSpeedKmh", "engineForceN", "brakeForceN", "rollingResistanceN",
             "dragCoefficient", "drive", "steering", "tyres", "suspension", "wheels"},
            problems);
  ReadGroup(record, "",
            {{"massKg", &H::massKg, 0, 100000, true},
             {"topSpeedKmh", &H::topSpeedKmh, 0, 1000, true},
             {"reverseTopSpeedKmh", &H::reverseTopSpeedKmh, 0, 1000, false},
             {"engineForceN", &H::engineForceN, 0, 1e6f, false},
             {"brakeForceN", &H::brakeForceN, 0, 1e6f, false},
             {"rollingResistanceN", &H::rollingResistanceN, 0, 1e5f, false},
             {"dragCoefficient", &H::dragCoefficient, 0, 100, false}},
            h, problems);
  if (auto it = record.find("drive"); it != record.end()) {
    // A drive that is not a string becomes an empty one, matches none of the names and ends in the
    // same report.
    const std::string drive = it->is_string() ? it->get<std::string>() : std::string();
    if (drive == "front")
      h.drive = Drive::Front;
    else if (drive == "rear")
      h.drive = Drive::Rear;
    else if (drive == "all")
      h.drive = Drive::All;
    else
      Note(problems, "\"drive\" must be \"front\", \"rear\" or \"all\"; using the default");
  }
  if (const Json* g = Group(record, "steering", problems)) {
    CheckKeys(*g, "steering.", {"maxDeg", "atTopSpeedDeg", "rateDegPerSec"}, problems);
    ReadGroup(*g, "steering.",
              {{"maxDeg", &H::maxSteerDeg, 0, 80, false},
               {"atTopSpeedDeg", &H::steerAtTopSpeedDeg, 0, 80, false},
               {"rateDegPerSec", &H::steerRateDegPerSec, 0, 10000, true}},
              h, problems);
  }
  if (const Json* g = Group(record, "tyres", problems)) {
    CheckKeys(*g, "tyres.", {"grip", "rollInfluence"}, problems);
    ReadGroup(*g, "tyres.", {{"grip", &H::grip, 0, 100, true}, {"rollInfluence", &H::rollInfluence, 0, 1, false}}, h,
              problems);
  }
  if (const Json* g = Group(record, "suspension", problems)) {
    CheckKeys(*g, "suspension.",
              {"restLength", "stiffness", "dampingCompression", "dampingRelaxation", "travelCm", "maxForceN"},
              problems);
    ReadGroup(*g, "suspension.",
              {{"restLength", &H::suspensionRestLength, 0, 5, true},
               {"stiffness", &H::suspensionStiffness, 0, 1000, true},
               {"dampingCompression", &H::dampingCompression, 0, 1000, false},
               {"dampingRelaxation", &H::dampingRelaxation, 0, 1000, false},
               {"travelCm", &H::suspensionTravelCm, 0, 500, true},
               {"maxForceN", &H::maxSuspensionForceN, 0, 1e7f, true}},
              h, problems);
  }
  if (const Json* g = Group(record, "wheels", problems)) {
    CheckKeys(*g, "wheels.", {"radius", "halfTrack", "frontZ", "rearZ", "connectionHeight"}, problems);
    ReadGroup(*g, "wheels.",
              {{"radius", &H::wheelRadius, 0, 5, true},
               {"halfTrack", &H::halfTrack, 0, 10, true},
               {"frontZ", &H::frontAxleZ, -20, 20, false},
               {"rearZ", &H::rearAxleZ, -20, 20, false},
               {"connectionHeight", &H::connectionHeight, -5, 5, false}},
              h, problems);
    // Tested after both are read, because a record may give just one: a frontZ of -1.5 alone is
    // within its limits but lies behind the default rearZ of -1.3, so the pair goes back to 1.3
    // and -1.3. Equal positions are refused too.
    if (!(h.frontAxleZ > h.rearAxleZ)) {
      Note(problems, "\"wheels.frontZ\" must be ahead of \"wheels.rearZ\"; using the defaults for both");
      const VehicleHandling defaults;
      h.frontAxleZ = defaults.frontAxleZ;
      h.rearAxleZ = defaults.rearAxleZ;
    }
  }
  return h;
}

VehicleHandling VehicleHandling::Load(const Resources& content, const std::string& name,
                                      std::vector<std::string>* problems) {
  const std::optional<std::string> text = content.LoadText("vehicles/" + name);
  if (!text) {
    Note(problems, "handling record \"vehicles/" + name + "\" not found; using the defaults");
    return {};
  }
  // Collected apart so that each line can be given the record's name before it reaches the caller.
  std::vector<std::string> found;
  VehicleHandling h = FromJson(*text, &found);
  for (std::string& line : found) Note(problems, "handling record \"vehicles/" + name + "\": " + std::move(line));
  return h;
}

}  // namespace engine
