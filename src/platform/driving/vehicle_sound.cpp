/*
 * Turns a car's motion into pitch and volume for looping audio sources, and its collisions into
 * one-shot thumps. Each frame Update takes speed, throttle and grip from the VehicleBody, or speed
 * alone from the object's displacement. EngineFor turns these into a target engine speed, which is
 * smoothed before LayerWeights shares it out among the engine layers. The smoothed values persist
 * between frames, while EngineFor and LayerWeights depend on their arguments alone. Collisions
 * take a separate path, linked to the frames by no shared state.
 */
#include "platform/driving/vehicle_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world.h"
#include "platform/physics/vehicle_body.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine {
namespace {

constexpr float kHalfPi = 1.5707963f;
// Below this the car stands: the clutch is out and the engine revs with the throttle alone.
constexpr float kStandingKmh = 3;
// Tyres squeal only above a walking pace, once the slip passes a little give.
constexpr float kSquealKmh = 8;
constexpr float kSlipGive = 0.15f;
// Seconds to about two thirds of a change: the engine spins up and down, the load and a squeal come and go.
constexpr double kRpmLag = 0.12;
constexpr double kLoadLag = 0.15;
constexpr double kSquealLag = 0.08;
// Contacts of one crash arrive over a few steps: one thump for them.
constexpr double kImpactGap = 0.08;

// Exponential approach, so the result does not depend on how a stretch of time is cut into frames:
// with a lag of 0.12, 0.12 s covers about 63% of the gap in one frame or in ten. Zero, negative or
// NaN time leaves the value alone.
float Approach(float value, float target, double seconds, double lag) {
  if (!(seconds > 0)) return value;
  return value + (target - value) * static_cast<float>(1 - std::exp(-seconds / lag));
}

}  // namespace

void VehicleSound::DescribeOperations(Operations<VehicleSound>& ops) {
  ops.Add("SetHorn", &VehicleSound::SetHorn).Add("SetSiren", &VehicleSound::SetSiren);
}

VehicleSound::EngineState VehicleSound::EngineFor(float speedKmh, float throttle, float topSpeedKmh,
                                                  float reverseTopSpeedKmh, float idleRpm, float redlineRpm,
                                                  int gears) {
  const float idle = std::max(idleRpm, 100.0f);
  // Keeping the redline at twice idle or more also keeps the lower bound of the clamp in the gear
  // loop, idle * 1.1, below its upper one.
  const float redline = std::max(redlineRpm, idle * 2);
  const float speed = std::fabs(speedKmh);
  if (speedKmh < -kStandingKmh) {
    // With idle 900 and redline 6000, reverse runs evenly from 900 to 4200 rpm: 15 of 30 km/h
    // gives 2550.
    const float part = std::clamp(speed / std::max(reverseTopSpeedKmh, 1.0f), 0.0f, 1.0f);
    return {idle + (redline * 0.7f - idle) * part, -1};
  }
  if (speed < kStandingKmh) return {idle + std::clamp(std::fabs(throttle), 0.0f, 1.0f) * (redline * 0.45f - idle), 0};
  // Each gear tops out a little closer to the next than the one before it, as a real box is stepped.
  const int n = std::max(gears, 1);
  const float top = std::max(topSpeedKmh, 10.0f);
  for (int g = 1; g <= n; ++g) {
    // With a top speed of 140 and 5 gears, first tops out near 42 km/h and second near 70. At 60
    // km/h first is past its 97% change point, so second is chosen, at about 5110 rpm. The last
    // gear takes whatever speed is left.
    const float gearTop = top * std::pow(static_cast<float>(g) / n, 0.75f);
    if (speed <= gearTop * 0.97f || g == n) return {std::clamp(redline * speed / gearTop, idle * 1.1f, redline), g};
  }
  return {idle, 0};
}

std::vector<float> VehicleSound::LayerWeights(const std::vector<Layer>& layers, float rpm, float load, float idleRpm) {
  std::vector<float> weights(layers.size(), 0.0f);
  const auto has = [&](LayerKind kind) {
    return std::any_of(layers.begin(), layers.end(), [&](const Layer& l) { return l.kind == kind; });
  };
  // Idling at 900, the share is 1 at 900 rpm, 0.5 at 1350 and 0 from 1800 up.
  const float idleShare =
      has(LayerKind::Idle) ? std::clamp(1 - (rpm - idleRpm) / std::max(idleRpm, 1.0f), 0.0f, 1.0f) : 0.0f;
  float onShare = std::clamp(load, 0.0f, 1.0f) * (1 - idleShare);
  float offShare = (1 - std::clamp(load, 0.0f, 1.0f)) * (1 - idleShare);
  if (!has(LayerKind::OnLoad)) {
    offShare += onShare;
    onShare = 0;
  }
  if (!has(LayerKind::OffLoad)) {
    onShare += offShare;
    offShare = 0;
  }
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (layers[i].kind == LayerKind::Idle) weights[i] = std::sqrt(idleShare);
  for (LayerKind kind : {LayerKind::OnLoad, LayerKind::OffLoad}) {
    const float share = kind == LayerKind::OnLoad ? onShare : offShare;
    if (share <= 0) continue;
    // The two layers either side of the engine speed, by their recorded rpm.
    std::size_t below = layers.size(), above = layers.size();
    // The layers may come in any order. Of two with the same rpm the first is kept, and `above` is
    // strictly faster than `below`, so the division further down is never by zero.
    for (std::size_t i = 0; i < layers.size(); ++i) {
      if (layers[i].kind != kind) continue;
      if (layers[i].rpm <= rpm && (below == layers.size() || layers[i].rpm > layers[below].rpm)) below = i;
      if (layers[i].rpm > rpm && (above == layers.size() || layers[i].rpm < layers[above].rpm)) above = i;
    }
    // Shares are parts of the power, so amplitudes are their square roots. Halfway between two
    // layers, cosine and sine both give 0.707, whose squares add up to 1, so the loudness does not
    // dip.
    const float amplitude = std::sqrt(share);
    if (below == layers.size()) {
      weights[above] += amplitude;
    } else if (above == layers.size()) {
      weights[below] += amplitude;
    } else {
      const float t = (rpm - layers[below].rpm) / (layers[above].rpm - layers[below].rpm);
      weights[below] += amplitude * std::cos(t * kHalfPi);
      weights[above] += amplitude * std::sin(t * kHalfPi);
    }
  }
  return weights;
}

void VehicleSound::Loop(media::AudioSource* source, bool on) {
  if (!source || !source->IsActiveAndEnabled()) return;
  // Acts on a change alone, so calling it every frame does not restart a running loop.
  if (on && !source->IsClipPlaying()) {
    source->SetLoop(true);
    source->Play();
  } else if (!on && source->IsClipPlaying()) {
    source->Stop();
  }
}

void VehicleSound::OnFrame() {
  Update(RT().Time().unscaledDeltaTime);
  // With the player's input in charge, this overwrites whatever SetHorn last set.
  if (HornFromPlayerInput) hornOn_ = RT().Input().horn;
  Loop(Horn.Get(), hornOn_);
  Loop(Siren.Get(), sirenOn_);
}

void VehicleSound::Update(double seconds) {
  const SceneObject& object = Object();
  // These stand for a car without a VehicleBody; a grip of 1 means no slip, so such a car never
  // calls for a squeal.
  float throttle = CruiseLoad, grip = 1, topKmh = 140, reverseTopKmh = 30;
  if (const VehicleBody* body = object.GetComponent<VehicleBody>()) {
    speedKmh_ = body->SpeedKmh();
    throttle = body->Throttle();
    if (body->BrakeInput() > 0.05f) throttle = 0;
    topKmh = body->Handling().topSpeedKmh;
    reverseTopKmh = body->Handling().reverseTopSpeedKmh;
    float sum = 0;
    int onGround = 0;
    for (int i = 0; i < VehicleBody::kWheelCount; ++i) {
      const VehicleBody::WheelState wheel = body->Wheel(i);
      if (!wheel.onGround) continue;
      sum += wheel.grip;
      ++onGround;
    }
    // With all wheels in the air there is nothing to squeal against, so the grip counts as full.
    grip = onGround ? sum / static_cast<float>(onGround) : 1;
  } else {
    // Moved along a path: its speed is its motion over the frame's game time, forwards along its facing.
    const Vec3 place = object.WorldPosition();
    const double gameSeconds = RT().Time().deltaTime;
    // The first frame only notes the place, and a frame without game time keeps the last speed
    // instead of dividing by zero. 0.5 m in 0.02 s is 25 m/s, or 90 km/h.
    if (havePlace_ && gameSeconds > 0) {
      const Vec3 moved = place - lastPlace_;
      const float forward = Vec3::Dot(moved, object.Forward()) >= 0 ? 1.0f : -1.0f;
      speedKmh_ = forward * moved.Length() / static_cast<float>(gameSeconds) * 3.6f;
    }
    lastPlace_ = place;
    havePlace_ = true;
  }

  const bool reversing = speedKmh_ < -kStandingKmh;
  const EngineState target = EngineFor(speedKmh_, throttle, topKmh, reverseTopKmh, IdleRpm, RedlineRpm, Gears);
  gear_ = target.gear;
  // An rpm_ of 0 means no history, so the engine starts at its target instead of spinning up from
  // nothing.
  rpm_ = rpm_ <= 0 ? target.rpm : Approach(rpm_, target.rpm, seconds, kRpmLag);
  // Backwards the throttle is below zero: pulling back is the load then.
  const float pull = reversing ? -throttle : throttle;
  load_ = Approach(load_, std::clamp(pull, 0.0f, 1.0f), seconds, kLoadLag);

  const std::vector<float> weights = LayerWeights(EngineLayers, rpm_, load_, IdleRpm);
  for (std::size_t i = 0; i < EngineLayers.size(); ++i) {
    media::AudioSource* source = EngineLayers[i].source.Get();
    if (!source) continue;
    // Layers at weight 0 keep looping too, so a cross-fade only has to raise a volume.
    Loop(source, true);
    source->SetPitch(rpm_ / std::max(EngineLayers[i].rpm, 1.0f));
    const float loudness = EngineLayers[i].kind == LayerKind::OffLoad ? 0.6f : 0.55f + 0.45f * load_;
    source->SetVolume(EngineVolume * weights[i] * loudness);
  }
  if (media::AudioSource* whine = ReverseWhine.Get()) {
    Loop(whine, true);
    const float part = reversing ? std::fabs(speedKmh_) / std::max(ReverseWhineKmh, 1.0f) : 0.0f;
    // The pitch may pass 1 at higher speeds while the volume is capped; the floor of 0.3 applies
    // when the whine is silent or slow.
    whine->SetPitch(std::max(part, 0.3f));
    whine->SetVolume(std::clamp(part, 0.0f, 1.0f) * 0.5f * EngineVolume);
  }
  if (media::AudioSource* squeal = TyreSqueal.Get()) {
    Loop(squeal, true);
    const float slip = 1 - std::clamp(grip, 0.0f, 1.0f);
    // Slip up to 0.15 is silent, 0.4 asks for half volume and 0.65 or more for full.
    const float want = std::fabs(speedKmh_) > kSquealKmh ? std::clamp((slip - kSlipGive) / 0.5f, 0.0f, 1.0f) : 0.0f;
    squeal_ = Approach(squeal_, want, seconds, kSquealLag);
    squeal->SetVolume(squeal_);
    squeal->SetPitch(0.9f + 0.3f * slip);
  }
}

void VehicleSound::OnCollisionStarted(const Collision& collision) {
  media::AudioSource* impacts = Impacts.Get();
  if (!impacts || collision.impulse < MinImpulse) return;
  const double now = RT().Time().realTime;
  // Counted from the last thump played, so a harder contact inside the gap is dropped as well.
  if (lastImpact_ >= 0 && now - lastImpact_ < kImpactGap) return;
  // With the default of 8000 the heavy clip takes over from 2400, at volume 0.3. Either clip
  // stands in when the other is missing.
  const bool heavy = collision.impulse >= HeavyImpulse * 0.3f;
  std::shared_ptr<const media::AudioClip> clip = heavy && HeavyImpact ? HeavyImpact : LightImpact;
  if (!clip) clip = HeavyImpact;
  if (!clip) return;
  lastImpact_ = now;
  impacts->PlayOneShot(std::move(clip), std::clamp(collision.impulse / HeavyImpulse, 0.2f, 1.0f));
}

void VehicleSound::OnDeactivated() {
  // Back from a cut scene or a respawn, the car starts from where it then is.
  havePlace_ = false;
  // Makes the next Update take its target engine speed at once.
  rpm_ = 0;
  squeal_ = 0;
}

void VehicleSound::VisitRefs(RefVisitor& visitor) {
  for (Layer& layer : EngineLayers) visitor.Visit(layer.source);
  visitor.Visit(ReverseWhine);
  visitor.Visit(TyreSqueal);
  visitor.Visit(Horn);
  visitor.Visit(Siren);
  visitor.Visit(Impacts);
}

}  // namespace engine
