#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/media/animation_clip.h"

namespace engine {
class SceneObject;
}

namespace engine::media {

// Plays weighted clips on one object's hierarchy and writes their blended pose: the engine of Animation and of
// Animator's clip states (not a component).
//
// Blending, per animated value: the weighted mean of the playing clips that drive it; while those weights add up to
// less than 1 (a clip fading in from nothing), the remainder holds the value the object had when the fade began. An
// active flag follows the heaviest clip that drives it. Values no playing clip drives are left alone, so a stopped or
// finished clip leaves its last pose in place.
//
// Timing: a clip started (or a fade begun) in frame N first advances in frame N + 1, so that its times read as
// whole frames after the call whatever the order of the frame walk.
class ClipPlayer {
 public:
  struct Layer {
    std::string key;  // the clip's name in its component
    std::shared_ptr<const AnimationClip> clip;
    double time = 0;   // seconds into the clip, within [0, length]
    double speed = 1;  // times the clock; negative plays backwards
    WrapMode wrap = WrapMode::Once;
    float weight = 1;
    float fadeFrom = 1;
    float fadeTo = 1;
    double fadeElapsed = 0;
    double fadeLength = 0;  // 0: no fade under way
    std::int64_t startFrame = 0;
    bool ended = false;  // a once clip reached its end: it is dropped after writing its last pose
  };

  // Drops every clip and starts `clip` from its beginning at full weight; writes its first pose at once.
  void Play(SceneObject& root, const std::string& key, std::shared_ptr<const AnimationClip> clip, double speed,
            WrapMode wrap, std::int64_t frame);
  // Fades `clip` in to full weight and every other clip out to nothing, linearly over `seconds` (Play when 0 or
  // less). A clip already playing keeps its time; one that is not starts from its beginning.
  void CrossFade(SceneObject& root, const std::string& key, std::shared_ptr<const AnimationClip> clip, double speed,
                 WrapMode wrap, double seconds, std::int64_t frame);
  void Stop() {
    layers_.clear();
    channels_.clear();
  }
  void Stop(const std::string& key);

  // Advances times and fades by `seconds` and writes the pose; drops clips that ended or faded out.
  void Update(SceneObject& root, double seconds, std::int64_t frame);

  const std::vector<Layer>& Layers() const { return layers_; }
  Layer* Find(const std::string& key);
  const Layer* Find(const std::string& key) const;
  bool IsPlaying(const std::string& key) const;
  bool IsPlaying() const { return !layers_.empty(); }
  bool Fading() const;

 private:
  struct Channel {
    std::string path;
    TrackProperty property;
    ObjectRef target;
    Vec3 baseVector;
    Quat baseRotation;
  };
  struct FlagWrite {
    ObjectRef target;
    bool active;
  };

  SceneObject* Resolve(SceneObject& root, Channel& channel) const;
  // Adds a channel for every track of every layer; a new channel's base is the value the object has now.
  void Bind(SceneObject& root);
  void CaptureBases(SceneObject& root);
  std::vector<FlagWrite> WritePose(SceneObject& root);
  static void WriteFlags(const std::vector<FlagWrite>& writes);

  std::vector<Layer> layers_;
  std::vector<Channel> channels_;
  std::int64_t fadeStartFrame_ = 0;
};

// The track of `clip` driving `property` of `path`, or nullptr.
const AnimationTrack* FindTrack(const AnimationClip& clip, const std::string& path, TrackProperty property);

}  // namespace engine::media
