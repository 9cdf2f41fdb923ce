#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/media/animation_clip.h"
#include "platform/media/clip_player.h"

namespace engine::media {

// Clip-based animation of its object and the object's children: clips known by a name of their own ("Walk", "Idle"),
// played, cross-faded and stopped by that name (see ClipPlayer for blending and timing).
//
// Time: clips advance on scaled frame time (frozen at time scale 0) unless SetUnscaledTime(true), in the late step
// (frame step 9), after the every-frame calls that start them. A clip started in frame N is at its first pose at
// once and `n` frames later is `n` frame lengths (times its speed) in.
// Deactivation (of the object or the component) stops every clip, leaving the pose where it is; activation plays the
// default clip when PlayOnActivate is set. Play and CrossFade on a component that is not active and enabled are
// refused (logged).
class Animation : public ComponentOf<Animation>, public LateFrameCalls {
 public:
  static constexpr const char* kTypeName = "Animation";
  static void DescribeOperations(Operations<Animation>& ops);

  Animation() = default;
  // A copy carries the clips and their settings, never a clip in flight.
  Animation(const Animation& other);

  // Adds or replaces the clip named `name`; its speed is 1 and its wrap the clip's own. False for an empty clip.
  bool AddClip(const std::string& name, std::shared_ptr<const AnimationClip> clip);
  // The clip of content name `contentName` (LoadAnimationClip); false (logged) when it cannot be loaded.
  bool AddClip(const std::string& name, const std::string& contentName);
  bool HasClip(const std::string& name) const { return FindEntry(name) != nullptr; }
  std::vector<std::string> ClipNames() const;
  std::shared_ptr<const AnimationClip> Clip(const std::string& name) const;

  // Playback speed of a clip: 1 normal, 2 twice as fast, negative backwards; NaN counts as 0. Kept across plays and
  // applied at once to the clip when it plays. False for an unknown name.
  bool SetSpeed(const std::string& name, double speed);
  double Speed(const std::string& name) const;  // 1 for an unknown name
  // Overrides the clip's own wrap mode. False for an unknown name.
  bool SetWrap(const std::string& name, WrapMode wrap);
  WrapMode Wrap(const std::string& name) const;

  // Clip played on activation when PlayOnActivate is on.
  void SetDefaultClip(const std::string& name) { settings_.defaultClip = name; }
  const std::string& DefaultClip() const { return settings_.defaultClip; }
  void SetPlayOnActivate(bool on) { settings_.playOnActivate = on; }
  bool PlayOnActivate() const { return settings_.playOnActivate; }
  void SetUnscaledTime(bool on) { settings_.unscaled = on; }
  bool UnscaledTime() const { return settings_.unscaled; }

  // Starts `name` from its beginning (again, when it plays already) and stops every other clip at once.
  bool Play(const std::string& name);
  // Fades `name` in and every other clip out over `seconds` (Play when 0 or less).
  bool CrossFade(const std::string& name, double seconds = 0.3);
  void Stop() { player_.Stop(); }
  void Stop(const std::string& name) { player_.Stop(name); }

  bool IsPlaying() const;
  bool IsPlaying(const std::string& name) const { return player_.IsPlaying(name); }
  // Seconds into `name` while it plays, else 0.
  double Time(const std::string& name) const;
  // Blend weight of `name` (0 to 1) while it plays, else 0.
  float Weight(const std::string& name) const;
  const ClipPlayer& Player() const { return player_; }

 protected:
  void OnActivated() override;
  void OnDeactivated() override { player_.Stop(); }
  void OnLateFrame() override;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    double speed = 1;
    WrapMode wrap = WrapMode::Once;
  };
  struct Settings {
    std::vector<Entry> clips;
    std::string defaultClip;
    bool playOnActivate = false;
    bool unscaled = false;
  };

  const Entry* FindEntry(const std::string& name) const;
  Entry* FindEntry(const std::string& name);
  bool Start(const std::string& name, double fadeSeconds, const char* what);
  void PlayOperation(const std::string& name) { Play(name); }
  void CrossFadeOperation(const std::string& name) { CrossFade(name); }
  void StopOperation() { Stop(); }

  Settings settings_;
  ClipPlayer player_;
};

}  // namespace engine::media
