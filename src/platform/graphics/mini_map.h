#pragma once

#include <vector>

#include "platform/component.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/handle.h"
#include "platform/runtime.h"

namespace engine::graphics {

class MiniMapItem;

// A top-down map of the ground around a followed target, drawn by an orthographic camera looking straight down from
// above the target, with the icons of every listed MiniMapItem over it. Late in each frame (after movement) it moves
// its camera above the target; without a target the camera stays where it is.
//
// The camera is its own: one made on a child object named "MiniMap Camera" when the minimap is first created (unless
// one was given), running while the minimap runs, and destroyed with the minimap. A camera given with SetCamera is
// driven the same way but left alone otherwise.
class MiniMap : public ComponentOf<MiniMap>, public LateFrameCalls {
 public:
  static constexpr const char* kTypeName = "MiniMap";
  static void DescribeOperations(Operations<MiniMap>& ops);

  MiniMap() = default;

  // The scene object it follows; empty for none. A destroyed target reads as none.
  SceneObject* Target() const { return target_.Get(); }
  void SetTarget(const SceneObject* target) { target_ = target; }
  // Magnification: 2 shows half as much ground. Default 1; kept within [0.01, 100] (NaN is stored as 1).
  float Zoom() const { return zoom_; }
  void SetZoom(float zoom);
  // Ground shown from the map's centre to its top edge at zoom 1, in metres (the camera's orthographic size is this
  // over the zoom). Default 50; at least 0.001.
  float ViewRadius() const { return viewRadius_; }
  void SetViewRadius(float metres);
  // How far above the target the camera flies, in metres. Default 100; at least 1.
  float Height() const { return height_; }
  void SetHeight(float metres);
  // True: the map turns so that the target's heading points up. False (default): world +z points up.
  bool RotatesWithTarget() const { return rotatesWithTarget_; }
  void SetRotatesWithTarget(bool on) { rotatesWithTarget_ = on; }

  // The camera it drives; null before its creation when none was given.
  Camera* MapCamera() const { return camera_.Get(); }
  // Drives `camera` (not owned) instead of its own; its own camera, if made, is destroyed. Null is ignored.
  void SetCamera(Camera* camera);

  // Moves the camera above the target now (it also happens late in every frame and on activation).
  void Follow();
  // Items the map shows (active, enabled, with an icon), in the order they became active.
  std::vector<MiniMapItem*> Items() const;
  // Where an item's object lies on the map: x and y as fractions of the map's viewport (0..1 on the map); z its
  // depth below the camera in metres.
  Vec3 MapPoint(const MiniMapItem& item) const;
  // True when the item is listed and its point falls inside the map.
  bool IsOnMap(const MiniMapItem& item) const;

  void VisitRefs(RefVisitor& v) override {
    v.Visit(target_);
    v.Visit(camera_);
  }

 protected:
  void OnCreated() override;
  void OnActivated() final;
  void OnDeactivated() final;
  void OnDestroyed() override;
  void OnLateFrame() override { Follow(); }

 private:
  void SetOwnCameraRunning(bool running);

  ObjectRef target_;
  float zoom_ = 1.0f;
  float viewRadius_ = 50.0f;
  float height_ = 100.0f;
  bool rotatesWithTarget_ = false;
  Ref<Camera> camera_;
  bool ownsCamera_ = false;
  ListPlace place_;
};

}  // namespace engine::graphics
