/*
 * Keeps a list of named clips with a speed and wrap mode for each, and hands them to a ClipPlayer
 * that does the blending. The entries in settings_ are the lasting values, while the player's
 * layers hold the values of clips in flight, so a change of speed or wrap is written to both.
 * Play, CrossFade and activation all go through Start, and the late frame step then advances the
 * player.
 */
#include "platform/media/animation.h"

#include <cmath>

#include "platform/runtime.h"

namespace engine::media {

void Animation::DescribeOperations(Operations<Animation>& ops) {
  ops.Add("Play", &Animation::PlayOperation)
      .Add("CrossFade", &Animation::CrossFadeOperation)
      .Add("Stop", &Animation::StopOperation);
}

Animation::Animation(const Animation& other) : ComponentOf<Animation>(other), settings_(other.settings_) {}

const Animation::Entry* Animation::FindEntry(const std::string& name) const {
  for (const Entry& e : settings_.clips)
    if (e.name == name) return &e;
  return nullptr;
}

Animation::Entry* Animation::FindEntry(const std::string& name) {
  for (Entry& e : settings_.clips)
    if (e.name == name) return &e;
  return nullptr;
}

bool Animation::AddClip(const std::string& name, std::shared_ptr<const AnimationClip> clip) {
  if (!clip) return false;
  // Read before the pointer is moved: the braces below are evaluated left to right, so clip would
  // already be empty by the time wrap is filled in.
  const WrapMode wrap = clip->wrap;
  // Replacing an entry puts its speed back to 1 and its wrap to the new clip's own, dropping
  // earlier SetSpeed and SetWrap values. The player is not touched here.
  if (Entry* e = FindEntry(name)) {
    *e = {name, std::move(clip), 1, wrap};
    return true;
  }
  settings_.clips.push_back({name, std::move(clip), 1, wrap});
  return true;
}

bool Animation::AddClip(const std::string& name, const std::string& contentName) {
  return AddClip(name, LoadAnimationClip(RT(), contentName));
}

std::vector<std::string> Animation::ClipNames() const {
  std::vector<std::string> names;
  for (const Entry& e : settings_.clips) names.push_back(e.name);
  return names;
}

std::shared_ptr<const AnimationClip> Animation::Clip(const std::string& name) const {
  const Entry* e = FindEntry(name);
  return e ? e->clip : nullptr;
}

bool Animation::SetSpeed(const std::string& name, double speed) {
  Entry* e = FindEntry(name);
  if (!e) return false;
  e->speed = std::isnan(speed) ? 0.0 : speed;
  // A layer has its own copy of the speed, taken when the clip was started, so the entry alone
  // would only affect the next start.
  if (ClipPlayer::Layer* l = player_.Find(name)) l->speed = e->speed;
  return true;
}

double Animation::Speed(const std::string& name) const {
  const Entry* e = FindEntry(name);
  return e ? e->speed : 1.0;
}

bool Animation::SetWrap(const std::string& name, WrapMode wrap) {
  Entry* e = FindEntry(name);
  if (!e) return false;
  e->wrap = wrap;
  if (ClipPlayer::Layer* l = player_.Find(name)) l->wrap = wrap;
  return true;
}

WrapMode Animation::Wrap(const std::string& name) const {
  const Entry* e = FindEntry(name);
  return e ? e->wrap : WrapMode::Once;
}

// Shared by Play, which passes a fade of 0, and CrossFade; `what` only names the caller in the log
// lines. Both refusals return before the player is touched, so whatever is playing carries on.
bool Animation::Start(const std::string& name, double fadeSeconds, const char* what) {
  const Entry* e = FindEntry(name);
  if (!e) {
    RT().Log("Animation on \"" + Object().Name() + "\": " + what + " of unknown clip \"" + name + "\"");
    return false;
  }
  if (!IsActiveAndEnabled()) {
    RT().Log("Animation on \"" + Object().Name() + "\": " + what + " \"" + name +
             "\" refused, the component is not active and enabled");
    return false;
  }
  // Copies: the entry lives in settings_, which a pose write's game code could change.
  const Entry entry = *e;
  player_.CrossFade(Object(), entry.name, entry.clip, entry.speed, entry.wrap, fadeSeconds, RT().Time().frame);
  return true;
}

bool Animation::Play(const std::string& name) { return Start(name, 0, "Play"); }

bool Animation::CrossFade(const std::string& name, double seconds) { return Start(name, seconds, "CrossFade"); }

bool Animation::IsPlaying() const {
  // A layer can be listed although its clip has ended, so a list that is not empty does not prove
  // that something plays.
  for (const ClipPlayer::Layer& l : player_.Layers())
    if (!l.ended) return true;
  return false;
}

double Animation::Time(const std::string& name) const {
  const ClipPlayer::Layer* l = player_.Find(name);
  return l ? l->time : 0.0;
}

float Animation::Weight(const std::string& name) const {
  const ClipPlayer::Layer* l = player_.Find(name);
  return l ? l->weight : 0.0f;
}

void Animation::OnActivated() {
  // Goes through Start, so a default name without an entry is logged and leaves the activation
  // otherwise unaffected.
  if (settings_.playOnActivate && !settings_.defaultClip.empty()) Play(settings_.defaultClip);
}

void Animation::OnLateFrame() {
  const Clock& clock = RT().Time();
  player_.Update(Object(), settings_.unscaled ? clock.unscaledDeltaTime : clock.deltaTime, clock.frame);
}

}  // namespace engine::media
