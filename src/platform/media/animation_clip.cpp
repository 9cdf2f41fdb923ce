/*
 * Turns JSON text into animation clips, samples their tracks at a given time and keeps loaded
 * clips in a cache held by the runtime. Parse reads the tracks one by one; the helpers report bad
 * input by throwing, and Parse alone turns that into a null result with a message.
 * LoadAnimationClip looks in the cache first, then reads the content, parses it and stores the
 * result. Sampling finds the keys around the time with Locate and blends or holds their values.
 */
#include "platform/media/animation_clip.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "platform/media/content_json.h"
#include "platform/runtime.h"

namespace engine::media {
namespace {

using content::Number;
using content::ReadRotation;
using content::ReadVec3;

struct AnimationClipCache {
  std::map<std::string, std::shared_ptr<const AnimationClip>> clips;
};

// The index of the last key at or before `time` (0 before the first), and the fraction towards the next one.
std::pair<std::size_t, float> Locate(const std::vector<double>& times, double time) {
  if (times.empty() || time <= times.front()) return {0, 0.0f};
  // These two early returns leave only times strictly between the first and last key, so times[i +
  // 1] below exists.
  if (time >= times.back()) return {times.size() - 1, 0.0f};
  // Finds the first key later than `time`, so the one before it is the key wanted. For keys 0, 1,
  // 3 and time 2 that is index 2, giving i = 1 and a fraction of (2 - 1) / 2 = 0.5. Among inner
  // keys of equal time the last one wins.
  auto it = std::upper_bound(times.begin(), times.end(), time);
  std::size_t i = static_cast<std::size_t>(it - times.begin()) - 1;
  const double span = times[i + 1] - times[i];
  return {i, span > 0 ? static_cast<float>((time - times[i]) / span) : 0.0f};
}

TrackProperty ReadProperty(const std::string& text) {
  if (text == "position") return TrackProperty::Position;
  if (text == "rotation") return TrackProperty::Rotation;
  if (text == "scale") return TrackProperty::Scale;
  if (text == "active") return TrackProperty::Active;
  throw std::runtime_error("unknown track property \"" + text + "\"");
}

// Fills just the value list that fits the property, with one value per key, so that list and
// `times` have the same length and share their indices.
AnimationTrack ReadTrack(const nlohmann::json& j) {
  if (!j.is_object()) throw std::runtime_error("a track must be an object");
  AnimationTrack track;
  track.path = j.value("path", std::string());
  track.property = ReadProperty(j.value("property", std::string()));
  if (track.property == TrackProperty::Active && track.path.empty())
    throw std::runtime_error("an active track must name a child (path)");
  const auto keys = j.find("keys");
  if (keys == j.end() || !keys->is_array() || keys->empty()) throw std::runtime_error("a track needs keys");
  for (const auto& key : *keys) {
    if (!key.is_object() || !key.contains("t") || !key.contains("v"))
      throw std::runtime_error("a key must be {\"t\": seconds, \"v\": value}");
    const double t = Number(key["t"], "a key time");
    if (t < 0) throw std::runtime_error("key times must not be negative");
    // Equal times pass, which allows a sudden jump: with keys at 0, 1, 1 and 2 the value runs
    // towards the second key and continues from the third.
    if (!track.times.empty() && t < track.times.back()) throw std::runtime_error("key times must ascend");
    track.times.push_back(t);
    const auto& v = key["v"];
    switch (track.property) {
      case TrackProperty::Position:
      case TrackProperty::Scale:
        track.vectors.push_back(ReadVec3(v, "a position or scale"));
        break;
      case TrackProperty::Rotation:
        track.rotations.push_back(ReadRotation(v, "a rotation"));
        break;
      case TrackProperty::Active:
        if (!v.is_boolean()) throw std::runtime_error("an active key must be true or false");
        track.flags.push_back(v.get<bool>() ? 1 : 0);
        break;
    }
  }
  return track;
}

}  // namespace

Vec3 AnimationTrack::SampleVector(double time) const {
  if (vectors.empty()) return {};
  auto [i, f] = Locate(times, time);
  // The index checks matter for tracks built in code, whose value list may be shorter than
  // `times`; the last value is then held.
  if (f <= 0 || i + 1 >= vectors.size()) return vectors[std::min(i, vectors.size() - 1)];
  return Vec3::Lerp(vectors[i], vectors[i + 1], f);
}

Quat AnimationTrack::SampleRotation(double time) const {
  if (rotations.empty()) return {};
  auto [i, f] = Locate(times, time);
  if (f <= 0 || i + 1 >= rotations.size()) return rotations[std::min(i, rotations.size() - 1)];
  return Quat::Slerp(rotations[i], rotations[i + 1], f);
}

bool AnimationTrack::SampleFlag(double time) const {
  if (flags.empty()) return false;
  auto [i, f] = Locate(times, time);
  // The fraction is ignored, so a flag changes exactly at its key and not between keys.
  return flags[std::min(i, flags.size() - 1)] != 0;
}

std::shared_ptr<const AnimationClip> AnimationClip::Parse(std::string name, const std::string& json,
                                                          std::string* error) {
  try {
    const nlohmann::json doc = nlohmann::json::parse(json);
    if (!doc.is_object()) throw std::runtime_error("a clip must be a JSON object");
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    const std::string wrap = doc.value("wrap", std::string("once"));
    if (wrap == "loop")
      clip->wrap = WrapMode::Loop;
    else if (wrap != "once")
      throw std::runtime_error("wrap must be \"once\" or \"loop\"");
    const auto tracks = doc.find("tracks");
    if (tracks == doc.end() || !tracks->is_array()) throw std::runtime_error("a clip needs a tracks array");
    double last = 0;
    for (const auto& t : *tracks) {
      clip->tracks.push_back(ReadTrack(t));
      // back() needs at least one key, which ReadTrack ensures by rejecting a track without keys.
      last = std::max(last, clip->tracks.back().times.back());
    }
    clip->length = last;
    if (doc.contains("length")) {
      clip->length = Number(doc["length"], "length");
      // A longer length is allowed and holds the last values: with the last key at 2, a length of
      // 3 adds a second of rest, while 1.5 is refused. Without tracks, `last` stays 0.
      if (clip->length < last) throw std::runtime_error("length is shorter than the last key");
    }
    return clip;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return nullptr;
  }
}

std::shared_ptr<const AnimationClip> LoadAnimationClip(Runtime& rt, const std::string& name) {
  auto& cache = rt.Statics<AnimationClipCache>().clips;
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  const auto text = rt.Content().LoadText(name);
  if (!text) {
    rt.Log("Animation clip \"" + name + "\" not found in the content folder");
    return nullptr;
  }
  std::string error;
  auto clip = AnimationClip::Parse(name, *text, &error);
  if (!clip) {
    rt.Log("Animation clip \"" + name + "\" is malformed: " + error);
    return nullptr;
  }
  // Only successes are stored, so a missing or malformed clip is read and logged again on the next
  // call.
  cache[name] = clip;
  return clip;
}

void AddAnimationClip(Runtime& rt, std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return;
  // std::move is only a cast here, and the pointer is emptied by the assignment itself, after
  // clip->name has been read as the key. A clip of the same name is replaced in the cache, while
  // holders of the old one keep it alive.
  rt.Statics<AnimationClipCache>().clips[clip->name] = std::move(clip);
}

}  // namespace engine::media
