/*
 * Turns a camera's settings and its object's placement into matrices, a pixel rectangle and a
 * cached frustum. Setters that affect the view go through Set, which raises settingsVersion_ on a
 * real change, and ViewFrustum compares that counter to decide whether to rebuild. The projection
 * takes its aspect from the pixel rectangle, so it also depends on the screen size. While active,
 * the camera is listed in the runtime's GraphicsRegistry, with place_ marking its entry for
 * removal.
 */
#include "platform/graphics/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine::graphics {
namespace {

constexpr float kMinNear = 0.0001f;
constexpr float kMinDepthRange = 0.001f;

// NaN passes through std::clamp and never equals itself, so a stored one would reach the matrices
// and make Set count a change on every call.
float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

void Camera::DescribeOperations(Operations<Camera>& ops) {
  ops.Add("SetOrthographic", &Camera::SetOrthographic)
      .Add("SetFieldOfView", &Camera::SetFieldOfView)
      .Add("SetOrthographicSize", &Camera::SetOrthographicSize)
      .Add("SetNearClipPlane", &Camera::SetNearClipPlane)
      .Add("SetFarClipPlane", &Camera::SetFarClipPlane)
      .Add("SetDepth", &Camera::SetDepth);
}

// Leaves out place_ and the frustum cache: the list entry belongs to the source camera, and the
// copy builds its own frustum on first use.
Camera::Camera(const Camera& o)
    : ComponentOf<Camera>(o),
      projection_(o.projection_),
      fieldOfView_(o.fieldOfView_),
      orthographicSize_(o.orthographicSize_),
      near_(o.near_),
      far_(o.far_),
      viewport_(o.viewport_),
      depth_(o.depth_),
      clearColor_(o.clearColor_),
      cullingMask_(o.cullingMask_) {}

void Camera::SetProjection(Projection projection) { Set(projection_, projection); }

void Camera::SetFieldOfView(float degrees) { Set(fieldOfView_, std::clamp(Finite(degrees, 60.0f), 0.01f, 179.0f)); }

void Camera::SetOrthographicSize(float halfHeight) {
  Set(orthographicSize_, std::max(Finite(halfHeight, 5.0f), 0.001f));
}

void Camera::SetNearClipPlane(float metres) { Set(near_, Finite(metres, 0.3f)); }

void Camera::SetFarClipPlane(float metres) { Set(far_, Finite(metres, 1000.0f)); }

void Camera::SetViewport(const ViewportRect& rect) {
  Set(viewport_, ViewportRect{Finite(rect.x, 0), Finite(rect.y, 0), Finite(rect.width, 0), Finite(rect.height, 0)});
}

ViewportRect Camera::PixelRect() const {
  const GraphicsRegistry& screen = GraphicsRegistry::Of(RT());
  const float sw = static_cast<float>(screen.ScreenWidth()), sh = static_cast<float>(screen.ScreenHeight());
  // Clamps the edges, not the width, so only the part off the screen is lost: x -0.25 with width
  // 0.5 leaves 0 to 0.25, which is 200 pixels of 800.
  const float x0 = std::clamp(viewport_.x, 0.0f, 1.0f), y0 = std::clamp(viewport_.y, 0.0f, 1.0f);
  const float x1 = std::clamp(viewport_.x + viewport_.width, 0.0f, 1.0f);
  const float y1 = std::clamp(viewport_.y + viewport_.height, 0.0f, 1.0f);
  return {x0 * sw, y0 * sh, std::max(x1 - x0, 0.0f) * sw, std::max(y1 - y0, 0.0f) * sh};
}

float Camera::Aspect() const {
  const ViewportRect px = PixelRect();
  return px.width > 0 && px.height > 0 ? px.width / px.height : 1.0f;
}

Mat4 Camera::ViewMatrix() const {
  const SceneObject& o = Object();
  const Quat inverse = o.WorldRotation().Inverse();
  // The inverse of the object's placement: first move the camera to the origin, then undo its
  // rotation.
  return Mat4::Rotation(inverse) * Mat4::Translation(-o.WorldPosition());
}

Mat4 Camera::ProjectionMatrix() const {
  // The limits apply here and not in the setters, so the planes can be set in either order. Near 5
  // with far 2 gives a far plane of 5.001.
  const float nearPlane = std::max(near_, kMinNear);
  const float farPlane = std::max(far_, nearPlane + kMinDepthRange);
  const float aspect = Aspect();
  if (projection_ == Projection::Orthographic)
    return Mat4::Orthographic(orthographicSize_ * aspect, orthographicSize_, nearPlane, farPlane);
  return Mat4::Perspective(fieldOfView_, aspect, nearPlane, farPlane);
}

const Frustum& Camera::ViewFrustum() const {
  const GraphicsRegistry& screen = GraphicsRegistry::Of(RT());
  const std::uint32_t placement = Object().TransformVersion();
  // Any setting that changes the frustum must raise settingsVersion_, or the old one is returned.
  // The reference handed out is to the cache, so a later rebuild changes what it shows.
  if (!frustumValid_ || frustumSettings_ != settingsVersion_ || frustumTransform_ != placement ||
      frustumScreenW_ != screen.ScreenWidth() || frustumScreenH_ != screen.ScreenHeight()) {
    const ViewportRect px = PixelRect();
    frustum_ = px.width > 0 && px.height > 0 ? Frustum(ViewProjection()) : Frustum();
    frustumValid_ = true;
    frustumSettings_ = settingsVersion_;
    frustumTransform_ = placement;
    frustumScreenW_ = screen.ScreenWidth();
    frustumScreenH_ = screen.ScreenHeight();
  }
  return frustum_;
}

Vec3 Camera::WorldToViewport(const Vec3& point) const {
  const Vec3 view = ViewMatrix().MultiplyPointAffine(point);
  const Vec4 clip = ProjectionMatrix() * Vec4{view.x, view.y, view.z, 1.0f};
  // In perspective w is 0 for a point in the camera's own plane; dividing by 1 instead keeps x and
  // y finite.
  const float w = clip.w != 0.0f ? clip.w : 1.0f;
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vec3 Camera::Forward() const { return Object().WorldRotation() * Vec3{0, 0, 1}; }

void Camera::OnActivated() { GraphicsRegistry::Of(RT()).cameras_.Add(this, place_); }

void Camera::OnDeactivated() { GraphicsRegistry::Of(RT()).cameras_.Remove(place_); }

}  // namespace engine::graphics
