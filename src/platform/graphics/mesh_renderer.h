#pragma once

#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/graphics/bounds.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"

namespace engine::graphics {

class Camera;

// Draws a mesh at its object's world placement, one material per submesh. Drawn while active and enabled; copies of a
// template share its mesh and its shared materials, and get their own copies of the materials it made its own.
class MeshRenderer : public ComponentOf<MeshRenderer> {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";

  MeshRenderer() = default;
  explicit MeshRenderer(MeshPtr mesh) { SetMesh(std::move(mesh)); }
  MeshRenderer(const MeshRenderer& other);

  // Null for none. Setting a mesh resets the materials to the mesh's own (shared) ones.
  const MeshPtr& GetMesh() const { return mesh_; }
  void SetMesh(MeshPtr mesh);
  // Loads through the runtime's mesh library (see MeshLibrary); valid once the component is on an object.
  void SetMesh(const std::string& contentName);

  // One per submesh of the mesh, never null.
  const std::vector<MaterialPtr>& Materials() const { return materials_; }
  // Null when `index` is not a submesh.
  MaterialPtr MaterialAt(std::size_t index) const;
  // Replaces the material of one submesh. A null material or an index that is not a submesh is refused (logged).
  void SetMaterial(std::size_t index, MaterialPtr material);
  // The material of one submesh as this renderer's own: copied from the shared one on first call, so that changing
  // it changes no other renderer. Null when `index` is not a submesh.
  MaterialPtr OwnMaterial(std::size_t index);

  // The mesh's bounds placed by the object's world position, rotation and scale; empty without a (non-empty) mesh.
  Bounds WorldBounds() const;
  // True while it is active and enabled, has a non-empty mesh, and some active, enabled camera drawing its object's
  // layer has part of WorldBounds() in view.
  bool IsVisible() const;
  // The same for one camera (whether or not that camera is running).
  bool IsVisibleTo(const Camera& camera) const;

 protected:
  void OnActivated() final;
  void OnDeactivated() final;

 private:
  MeshPtr mesh_;
  // World bounds as of the object's transform version, so a still object is not re-placed on every query.
  mutable Bounds cachedBounds_;
  mutable std::uint32_t cachedVersion_ = 0;
  mutable bool cacheValid_ = false;
  std::vector<MaterialPtr> materials_;
  std::vector<bool> owned_;  // per submesh: the material was made this renderer's own
  ListPlace place_;
};

}  // namespace engine::graphics
