#pragma once

#include <cstdint>

#include "platform/color.h"
#include "platform/component.h"
#include "platform/graphics/bounds.h"
#include "platform/graphics/frustum.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/graphics/matrix4.h"

namespace engine::graphics {

enum class Projection { Perspective, Orthographic };

// A part of the screen as fractions of its width and height, from the bottom-left corner.
struct ViewportRect {
  float x = 0, y = 0, width = 1, height = 1;
  bool operator==(const ViewportRect&) const = default;
};

// Draws what lies in front of its object into its viewport. The camera looks along its object's forward axis (+z),
// with +y up, from the object's world position; the object's scale is ignored. A camera takes part in drawing and in
// visibility (MeshRenderer::IsVisible) while it is active and enabled; the desktop draws cameras by ascending depth.
// Its queries (matrices, frustum, viewport in pixels) need it to be on an object.
class Camera : public ComponentOf<Camera> {
 public:
  static constexpr const char* kTypeName = "Camera";
  static void DescribeOperations(Operations<Camera>& ops);

  Camera() = default;
  Camera(const Camera& other);

  Projection GetProjection() const { return projection_; }
  void SetProjection(Projection projection);
  bool Orthographic() const { return projection_ == Projection::Orthographic; }
  void SetOrthographic(bool on) { SetProjection(on ? Projection::Orthographic : Projection::Perspective); }
  // Vertical field of view in degrees, for perspective. Default 60; kept within [0.01, 179].
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees);
  // Half the height of the view in metres, for orthographic. Default 5; kept at 0.001 or more.
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float halfHeight);
  // Clip planes in metres from the camera. Defaults 0.3 and 1000. Each is kept as set (game code sets them one at a
  // time); the projection uses a near plane of at least 0.0001 and a far plane at least 0.001 beyond it.
  float NearClipPlane() const { return near_; }
  void SetNearClipPlane(float metres);
  float FarClipPlane() const { return far_; }
  void SetFarClipPlane(float metres);
  // Where on the screen it draws, as fractions (default the whole screen). The part outside the screen is cut off;
  // a viewport with no area left draws nothing and sees nothing.
  const ViewportRect& Viewport() const { return viewport_; }
  void SetViewport(const ViewportRect& rect);
  // Drawing order among cameras: lower first, so higher depths draw over them. Default 0.
  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  // Fills the viewport before drawing. Default a light sky blue.
  const Color& ClearColor() const { return clearColor_; }
  void SetClearColor(const Color& color) { clearColor_ = color; }
  // Layers it draws: bit n set draws objects of layer n (0 to 31; other layers are never drawn). Default all.
  std::uint32_t CullingMask() const { return cullingMask_; }
  void SetCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
  bool DrawsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask_ >> layer) & 1u; }

  // The viewport in pixels on the runtime's screen (GraphicsRegistry), cut to the screen: x, y from bottom left.
  ViewportRect PixelRect() const;
  // Width over height of the pixel rectangle; 1 when it has no area.
  float Aspect() const;
  // World to view space (x right, y up, z forward in metres), from the object's world position and rotation.
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;
  Mat4 ViewProjection() const { return ProjectionMatrix() * ViewMatrix(); }
  // The volume it sees in world space; empty when its viewport has no area.
  const Frustum& ViewFrustum() const;
  // A world point in viewport coordinates: x and y are 0 at the viewport's left and bottom edges and 1 at the right
  // and top ones; z is the distance in metres in front of the camera (negative behind it, where x and y are
  // meaningless).
  Vec3 WorldToViewport(const Vec3& point) const;
  // True when some part of a world-space box lies in its view (a box on the frustum's edge counts as seen).
  bool Sees(const Bounds& worldBox) const { return ViewFrustum().Intersects(worldBox); }

  // The unit vector it looks along, in world space.
  Vec3 Forward() const;

 protected:
  void OnActivated() final;
  void OnDeactivated() final;

 private:
  // Stores a setting; the cached frustum is dropped only when it really changed (the minimap sets its camera's size
  // every frame).
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    ++settingsVersion_;
  }

  Projection projection_ = Projection::Perspective;
  float fieldOfView_ = 60.0f;
  float orthographicSize_ = 5.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  ViewportRect viewport_;
  float depth_ = 0.0f;
  Color clearColor_{0.55f, 0.7f, 0.9f, 1.0f};
  std::uint32_t cullingMask_ = 0xFFFFFFFFu;
  ListPlace place_;

  std::uint32_t settingsVersion_ = 0;
  // The frustum is rebuilt only after the camera, its placement or the screen changed.
  mutable Frustum frustum_;
  mutable bool frustumValid_ = false;
  mutable std::uint32_t frustumSettings_ = 0;
  mutable std::uint32_t frustumTransform_ = 0;
  mutable int frustumScreenW_ = 0, frustumScreenH_ = 0;
};

}  // namespace engine::graphics
