/*
 * Blends several timed clips into one pose on an object hierarchy. Play and CrossFade edit the
 * list of layers, and Bind turns their tracks into channels, one per path and property, each with
 * a resolved target and a base value. Update then moves times and weights on, has WritePose mix
 * the layers channel by channel, and drops layers and channels that are done. Active flags take a
 * separate route: WritePose only collects them and WriteFlags applies them last, because switching
 * an object can re-enter this player.
 */
#include "platform/media/clip_player.h"

#include <algorithm>
#include <cmath>

#include "platform/scene_object.h"

namespace engine::media {
namespace {

// Weights summed in floats can land just under 1, so a total this close counts as full and the
// base value is left out.
constexpr float kFullWeight = 1.0f - 1e-6f;

}  // namespace

// The first match wins if a clip holds two tracks for the same path and property. The pointer
// leads into the clip, so it is good only while the clip lives.
const AnimationTrack* FindTrack(const AnimationClip& clip, const std::string& path, TrackProperty property) {
  for (const AnimationTrack& t : clip.tracks)
    if (t.property == property && t.path == path) return &t;
  return nullptr;
}

void ClipPlayer::Play(SceneObject& root, const std::string& key, std::shared_ptr<const AnimationClip> clip,
                      double speed, WrapMode wrap, std::int64_t frame) {
  layers_.clear();
  channels_.clear();
  // A null clip still stops what was playing, whereas CrossFade with a positive duration changes
  // nothing for one.
  if (!clip) return;
  Layer layer;
  layer.key = key;
  layer.clip = std::move(clip);
  layer.speed = speed;
  layer.wrap = wrap;
  // Backward playback starts at the end of the clip.
  layer.time = speed < 0 ? layer.clip->length : 0;
  layer.startFrame = frame;
  layers_.push_back(std::move(layer));
  Bind(root);
  // Writing flags comes last here too, once layers and channels are complete, since SetActive may
  // call back into this player.
  WriteFlags(WritePose(root));
}

void ClipPlayer::CrossFade(SceneObject& root, const std::string& key, std::shared_ptr<const AnimationClip> clip,
                           double speed, WrapMode wrap, double seconds, std::int64_t frame) {
  // Written as a negation so that a NaN duration also falls through to Play.
  if (!(seconds > 0)) return Play(root, key, std::move(clip), speed, wrap, frame);
  if (!clip) return;
  Layer* target = Find(key);
  if (target && (target->ended || target->clip != clip)) {
    Stop(key);
    // Stop erased the layer this pointed to, so the pointer must not be used again.
    target = nullptr;
  }
  if (!target) {
    Layer layer;
    layer.key = key;
    layer.clip = std::move(clip);
    layer.weight = 0;
    layer.time = speed < 0 ? layer.clip->length : 0;
    layer.startFrame = frame;
    layers_.push_back(std::move(layer));
    // Taken after push_back, which may move the layers. Nothing is added after this, so it stays
    // valid for the loop below.
    target = &layers_.back();
  }
  target->speed = speed;
  target->wrap = wrap;
  // Each fade starts from the current weight, so interrupting one causes no jump: a layer caught
  // at 0.3 goes from 0.3 to its new goal.
  for (Layer& l : layers_) {
    l.fadeFrom = l.weight;
    l.fadeTo = &l == target ? 1.0f : 0.0f;
    l.fadeElapsed = 0;
    l.fadeLength = seconds;
  }
  // One frame number serves all layers because the loop above restarts their fades together.
  fadeStartFrame_ = frame;
  Bind(root);
  CaptureBases(root);
}

// Channels stay behind. Play clears them and CrossFade captures their bases again, so an old base
// is not blended in.
void ClipPlayer::Stop(const std::string& key) {
  std::erase_if(layers_, [&](const Layer& l) { return l.key == key; });
}

ClipPlayer::Layer* ClipPlayer::Find(const std::string& key) {
  for (Layer& l : layers_)
    if (l.key == key) return &l;
  return nullptr;
}

const ClipPlayer::Layer* ClipPlayer::Find(const std::string& key) const {
  for (const Layer& l : layers_)
    if (l.key == key) return &l;
  return nullptr;
}

bool ClipPlayer::IsPlaying(const std::string& key) const {
  const Layer* l = Find(key);
  return l && !l->ended;
}

bool ClipPlayer::Fading() const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [](const Layer& l) { return l.fadeLength > 0 && l.fadeElapsed < l.fadeLength; });
}

void ClipPlayer::Update(SceneObject& root, double seconds, std::int64_t frame) {
  if (layers_.empty()) return;
  for (Layer& l : layers_) {
    if (l.startFrame != frame) {
      const double length = l.clip->length;
      l.time += seconds * l.speed;
      // Handled first because fmod by a zero length would give NaN.
      if (!(length > 0)) {
        l.time = 0;
        l.ended = l.wrap == WrapMode::Once;
      } else if (l.wrap == WrapMode::Loop) {
        // fmod keeps the sign of the time, so backward play needs the correction: with length 2, a
        // time of -0.25 stays -0.25 and becomes 1.75.
        l.time = std::fmod(l.time, length);
        if (l.time < 0) l.time += length;
      } else if (l.time >= length) {
        l.time = length;
        l.ended = true;
      } else if (l.time <= 0 && l.speed < 0) {
        l.time = 0;
        l.ended = true;
      }
    }
    if (fadeStartFrame_ != frame && l.fadeLength > 0 && l.fadeElapsed < l.fadeLength) {
      // The clamp lets elapsed equal the length exactly, which ends the fade at its goal weight
      // and satisfies the removal test below. Fading from 0.4 to 0 over 2 seconds, the weight
      // after 0.5 seconds is 0.4 - 0.4 * 0.25 = 0.3.
      l.fadeElapsed = std::min(l.fadeElapsed + seconds, l.fadeLength);
      const float p = static_cast<float>(l.fadeElapsed / l.fadeLength);
      l.weight = l.fadeFrom + (l.fadeTo - l.fadeFrom) * p;
    }
  }
  const std::vector<FlagWrite> flags = WritePose(root);
  // Must follow WritePose, or an ended clip would never show its final pose.
  std::erase_if(layers_, [](const Layer& l) {
    return l.ended || (l.fadeTo <= 0 && l.fadeLength > 0 && l.fadeElapsed >= l.fadeLength);
  });
  // A channel without a driving layer goes, so that a later Bind creates it anew with the value
  // the object has then.
  std::erase_if(channels_, [this](const Channel& c) {
    return std::none_of(layers_.begin(), layers_.end(),
                        [&](const Layer& l) { return FindTrack(*l.clip, c.path, c.property) != nullptr; });
  });
  // Last: an activation or deactivation runs game code, which may play, stop or destroy this player's owner.
  WriteFlags(flags);
}

// The found object is cached in the channel and looked up by path again once it is gone. A path
// that leads nowhere yields null, and callers skip that channel.
SceneObject* ClipPlayer::Resolve(SceneObject& root, Channel& channel) const {
  if (channel.path.empty()) return &root;
  if (SceneObject* o = channel.target.Get(); o && !o->IsDestroyed()) return o;
  SceneObject* o = root.FindChild(channel.path);
  channel.target = o;
  return o;
}

void ClipPlayer::Bind(SceneObject& root) {
  for (const Layer& l : layers_)
    for (const AnimationTrack& t : l.clip->tracks) {
      const bool known = std::any_of(channels_.begin(), channels_.end(),
                                     [&](const Channel& c) { return c.property == t.property && c.path == t.path; });
      // A known channel keeps its base here; CrossFade refreshes it through CaptureBases.
      if (known) continue;
      Channel c{t.path, t.property, {}, {}, {}};
      if (SceneObject* o = Resolve(root, c)) {
        c.baseVector = t.property == TrackProperty::Scale ? o->Local().localScale : o->Local().localPosition;
        c.baseRotation = o->Local().localRotation;
      }
      channels_.push_back(std::move(c));
    }
}

void ClipPlayer::CaptureBases(SceneObject& root) {
  for (Channel& c : channels_)
    if (SceneObject* o = Resolve(root, c)) {
      c.baseVector = c.property == TrackProperty::Scale ? o->Local().localScale : o->Local().localPosition;
      c.baseRotation = o->Local().localRotation;
    }
}

// For each channel, the first loop gathers the weighted samples and the switch after it turns them
// into one value. Transforms are written at once, while flags are returned to the caller.
std::vector<ClipPlayer::FlagWrite> ClipPlayer::WritePose(SceneObject& root) {
  std::vector<FlagWrite> flags;
  for (Channel& c : channels_) {
    SceneObject* o = Resolve(root, c);
    if (!o) continue;
    float total = 0;
    Vec3 sum;
    Quat rotation;
    bool first = true;
    const Layer* heaviest = nullptr;
    const AnimationTrack* heaviestTrack = nullptr;
    for (const Layer& l : layers_) {
      if (!(l.weight > 0)) continue;
      const AnimationTrack* t = FindTrack(*l.clip, c.path, c.property);
      if (!t) continue;
      total += l.weight;
      switch (c.property) {
        case TrackProperty::Position:
        case TrackProperty::Scale:
          sum += t->SampleVector(l.time) * l.weight;
          break;
        // With weights 0.5, 0.25 and 0.25, the second clip pulls by 0.25 / 0.75 and the third by
        // 0.25 / 1.
        case TrackProperty::Rotation:
          // A running weighted mean: each further clip pulls the mean by its share of the weight so far.
          rotation =
              first ? t->SampleRotation(l.time) : Quat::Slerp(rotation, t->SampleRotation(l.time), l.weight / total);
          first = false;
          break;
        case TrackProperty::Active:
          // The strict comparison lets the earlier layer win a tie.
          if (!heaviest || l.weight > heaviest->weight) {
            heaviest = &l;
            heaviestTrack = t;
          }
          break;
      }
    }
    if (!(total > 0)) continue;
    switch (c.property) {
      case TrackProperty::Position:
      case TrackProperty::Scale: {
        Vec3 v = sum * (1.0f / total);
        // With a base of 10, a sample of 20 and a total weight of 0.25, the result is 12.5.
        if (total < kFullWeight) v = Vec3::Lerp(c.baseVector, v, total);
        const Vec3& now = c.property == TrackProperty::Scale ? o->Local().localScale : o->Local().localPosition;
        if (now == v) break;
        if (c.property == TrackProperty::Scale)
          o->SetLocalScale(v);
        else
          o->SetLocalPosition(v);
        break;
      }
      case TrackProperty::Rotation: {
        if (total < kFullWeight) rotation = Quat::Slerp(c.baseRotation, rotation, total);
        if (!(o->Local().localRotation == rotation)) o->SetLocalRotation(rotation);
        break;
      }
      case TrackProperty::Active: {
        // Both pointers are set here: a positive total means at least one layer passed through the
        // Active case above.
        const bool active = heaviestTrack->SampleFlag(heaviest->time);
        if (o->ActiveSelf() != active) flags.push_back({ObjectRef(o), active});
        break;
      }
    }
  }
  return flags;
}

void ClipPlayer::WriteFlags(const std::vector<FlagWrite>& writes) {
  // The target is checked right before its write, since an earlier SetActive may have destroyed
  // it.
  for (const FlagWrite& w : writes)
    if (SceneObject* o = w.target.Get(); o && !o->IsDestroyed()) o->SetActive(w.active);
}

}  // namespace engine::media
