/*
 * Keeps one material slot per submesh of a mesh and answers whether cameras can see that mesh.
 * materials_ and owned_ run in parallel: SetMesh refills both, SetMaterial puts a shared material
 * in a slot, and OwnMaterial swaps a slot to a private copy. Both visibility queries go through
 * WorldBounds, which caches its box per transform version. The renderer is in the registry's list
 * only between activation and deactivation.
 */
#include "platform/graphics/mesh_renderer.h"

#include "platform/graphics/camera.h"
#include "platform/graphics/mesh_library.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"

namespace engine::graphics {

MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : ComponentOf<MeshRenderer>(o), mesh_(o.mesh_), materials_(o.materials_), owned_(o.owned_) {
  // The initializers copy pointers, so owned slots are cloned here; otherwise editing the copy's
  // material would change the template's as well.
  for (std::size_t i = 0; i < materials_.size(); ++i)
    if (owned_[i]) materials_[i] = std::make_shared<Material>(*materials_[i]);
}

void MeshRenderer::SetMesh(MeshPtr mesh) {
  mesh_ = std::move(mesh);
  // A mesh swap does not change the transform version, so the old mesh's box would still pass as
  // current.
  cacheValid_ = false;
  materials_.clear();
  owned_.clear();
  if (!mesh_) return;
  // A submesh naming material 3 of a mesh with two gets a default one. No slot stays null, which
  // OwnMaterial and the copy constructor rely on when dereferencing.
  for (const Submesh& sub : mesh_->submeshes)
    materials_.push_back(sub.material < mesh_->materials.size() && mesh_->materials[sub.material]
                             ? mesh_->materials[sub.material]
                             : std::make_shared<Material>());
  owned_.assign(materials_.size(), false);
}

void MeshRenderer::SetMesh(const std::string& contentName) { SetMesh(LoadMesh(RT(), contentName)); }

MaterialPtr MeshRenderer::MaterialAt(std::size_t index) const {
  return index < materials_.size() ? materials_[index] : nullptr;
}

void MeshRenderer::SetMaterial(std::size_t index, MaterialPtr material) {
  if (index >= materials_.size() || !material) {
    if (Runtime* rt = Runtime::CurrentOrNull())
      rt->Log("MeshRenderer: material " + std::to_string(index) +
              (material ? " is not a submesh of its mesh" : " cannot be set to none") + ", left unchanged");
    return;
  }
  materials_[index] = std::move(material);
  // The new material may have other users, so the next OwnMaterial call must copy again.
  owned_[index] = false;
}

MaterialPtr MeshRenderer::OwnMaterial(std::size_t index) {
  if (index >= materials_.size()) return nullptr;
  if (!owned_[index]) {
    materials_[index] = std::make_shared<Material>(*materials_[index]);
    owned_[index] = true;
  }
  return materials_[index];
}

Bounds MeshRenderer::WorldBounds() const {
  if (!mesh_ || mesh_->Empty()) return {};
  const SceneObject& o = Object();
  // The version is read after the placement: reading refreshes it, and only a later move changes the version.
  if (cacheValid_ && cachedVersion_ == o.TransformVersion()) return cachedBounds_;
  cachedBounds_ = mesh_->bounds.Transformed(Mat4::TRS(o.WorldPosition(), o.WorldRotation(), o.WorldScale()));
  cachedVersion_ = o.TransformVersion();
  cacheValid_ = true;
  return cachedBounds_;
}

bool MeshRenderer::IsVisibleTo(const Camera& camera) const {
  if (!IsActiveAndEnabled() || !mesh_ || mesh_->Empty() || !camera.DrawsLayer(Object().Layer())) return false;
  return camera.Sees(WorldBounds());
}

bool MeshRenderer::IsVisible() const {
  if (!IsActiveAndEnabled() || !mesh_ || mesh_->Empty()) return false;
  const Bounds box = WorldBounds();
  const int layer = Object().Layer();
  bool seen = false;
  GraphicsRegistry::Of(RT()).Cameras().ForEach([&](const Camera& camera) {
    // Once one camera has seen the box, the short circuit skips the tests for the rest.
    seen = seen || (camera.IsActiveAndEnabled() && camera.DrawsLayer(layer) && camera.Sees(box));
  });
  return seen;
}

void MeshRenderer::OnActivated() { GraphicsRegistry::Of(RT()).renderers_.Add(this, place_); }

void MeshRenderer::OnDeactivated() { GraphicsRegistry::Of(RT()).renderers_.Remove(place_); }

}  // namespace engine::graphics
