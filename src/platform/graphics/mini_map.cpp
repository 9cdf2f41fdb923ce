/*
 * Steers a camera over a target and turns item positions into points of that camera's view. Follow
 * does the steering, on activation, late in each frame and when an active map is given a camera.
 * The camera comes from SetCamera or is made in OnCreated, and ownsCamera_ records which: only an
 * owned one is switched on and off or destroyed with the map.
 */
#include "platform/graphics/mini_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/graphics/mini_map_item.h"
#include "platform/scene_object.h"

namespace engine::graphics {
namespace {

// Heading of a rotation about the world's vertical axis, in degrees: 0 when its forward axis points along +z.
float YawOf(const Quat& rotation) {
  // The forward axis is flattened onto the ground: forward (1, 0, 0) gives atan2(1, 0), a heading
  // of 90.
  const Vec3 f = rotation * Vec3{0, 0, 1};
  if (std::fabs(f.x) < 1e-6f && std::fabs(f.z) < 1e-6f) return 0.0f;  // looking straight up or down: no heading
  return std::atan2(f.x, f.z) * 180.0f / std::numbers::pi_v<float>;
}

// The walk starts at the parent, so an object is not under itself.
bool IsUnder(const SceneObject& object, const SceneObject& ancestor) {
  for (const SceneObject* o = object.Parent(); o; o = o->Parent())
    if (o == &ancestor) return true;
  return false;
}

}  // namespace

void MiniMap::DescribeOperations(Operations<MiniMap>& ops) {
  ops.Add("SetZoom", &MiniMap::SetZoom).Add("SetRotatesWithTarget", &MiniMap::SetRotatesWithTarget);
}

// NaN is tested first because clamp would let it through. The lower limit keeps Follow's division
// by zoom_ away from zero.
void MiniMap::SetZoom(float zoom) { zoom_ = std::isnan(zoom) ? 1.0f : std::clamp(zoom, 0.01f, 100.0f); }

// NaN fails the comparison and so stores the minimum; SetHeight works the same way.
void MiniMap::SetViewRadius(float metres) { viewRadius_ = metres >= 0.001f ? metres : 0.001f; }

void MiniMap::SetHeight(float metres) { height_ = metres >= 1.0f ? metres : 1.0f; }

void MiniMap::SetCamera(Camera* camera) {
  if (!camera) return;
  // Fetched before camera_ is overwritten, since the handle is the only link to the old camera.
  Camera* own = ownsCamera_ ? camera_.Get() : nullptr;
  camera_ = camera;
  ownsCamera_ = false;
  if (own && own != camera) own->RT().Destroy(own->Object());
  if (IsActiveAndEnabled()) Follow();
}

void MiniMap::Follow() {
  Camera* camera = camera_.Get();
  if (!camera) return;
  camera->SetOrthographic(true);
  // Radius 50 at zoom 2 gives size 25. This precedes the target check, so zoom changes show even
  // without a target.
  camera->SetOrthographicSize(viewRadius_ / zoom_);
  const SceneObject* target = target_.Get();
  if (!target) return;
  SceneObject& eye = camera->Object();
  eye.SetWorldPosition(target->WorldPosition() + Vec3{0, height_, 0});
  eye.SetWorldRotation(Quat::FromEuler({90.0f, rotatesWithTarget_ ? YawOf(target->WorldRotation()) : 0.0f, 0.0f}));
}

std::vector<MiniMapItem*> MiniMap::Items() const {
  std::vector<MiniMapItem*> out;
  GraphicsRegistry::Of(RT()).MiniMapItems().ForEach([&](MiniMapItem& item) {
    if (item.Listed()) out.push_back(&item);
  });
  return out;
}

Vec3 MiniMap::MapPoint(const MiniMapItem& item) const {
  const Camera* camera = camera_.Get();
  if (!camera) return {};
  return camera->WorldToViewport(item.Object().WorldPosition());
}

bool MiniMap::IsOnMap(const MiniMapItem& item) const {
  // Without a camera MapPoint returns (0, 0, 0), which the range test below would accept as a
  // corner of the map.
  if (!item.Listed() || !camera_.Get()) return false;
  const Vec3 p = MapPoint(item);
  return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1;
}

void MiniMap::OnCreated() {
  // A copied minimap arrives with its template's camera redirected to the copy's own child; keep that one.
  if (Camera* camera = camera_.Get()) {
    // An owned camera outside this object's hierarchy belongs to another map, so ownership is
    // dropped and this one's end does not destroy it.
    if (ownsCamera_ && !IsUnder(camera->Object(), Object())) ownsCamera_ = false;
    return;
  }
  SceneObject& eye = RT().CreateObject("MiniMap Camera", &Object());
  eye.SetWorldRotation(Quat::FromEuler({90.0f, 0.0f, 0.0f}));
  Camera& camera = eye.AddComponent<Camera>();
  camera.SetOrthographic(true);
  camera.SetDepth(10);
  camera.SetViewport({0.02f, 0.7f, 0.25f, 0.28f});
  camera.SetNearClipPlane(0.3f);
  camera.SetFarClipPlane(2000.0f);
  camera_ = &camera;
  ownsCamera_ = true;
}

void MiniMap::SetOwnCameraRunning(bool running) {
  if (!ownsCamera_) return;
  if (Camera* camera = camera_.Get(); camera && !camera->IsDestroyed()) camera->SetEnabled(running);
}

void MiniMap::OnActivated() {
  GraphicsRegistry::Of(RT()).miniMaps_.Add(this, place_);
  SetOwnCameraRunning(true);
  Follow();
}

void MiniMap::OnDeactivated() {
  GraphicsRegistry::Of(RT()).miniMaps_.Remove(place_);
  SetOwnCameraRunning(false);
}

void MiniMap::OnDestroyed() {
  if (!ownsCamera_) return;
  // The camera's object is a child of the map's, so it may already be destroyed by now.
  if (Camera* camera = camera_.Get(); camera && !camera->Object().IsDestroyed()) RT().Destroy(camera->Object());
}

}  // namespace engine::graphics
