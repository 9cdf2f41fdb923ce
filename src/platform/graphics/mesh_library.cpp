/*
 * Serves meshes by name from a per-runtime cache, loading on the first request and logging the
 * loader's notes and errors with the mesh name.
 */
#include "platform/graphics/mesh_library.h"

#include "platform/graphics/mesh_loader.h"
#include "platform/runtime.h"

namespace engine::graphics {

MeshLibrary& MeshLibrary::Of(Runtime& rt) { return rt.Statics<MeshLibrary>(); }

MeshPtr MeshLibrary::Get(Runtime& rt, const std::string& name) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  MeshLoadResult loaded = LoadGltfMesh(rt.Content().Dir(), name);
  for (const std::string& note : loaded.notes) rt.Log("Mesh '" + name + "': " + note);
  MeshPtr mesh;
  if (loaded.mesh) {
    mesh = std::move(loaded.mesh);
  } else {
    rt.Log("Mesh '" + name + "' not loaded, drawn as an empty mesh: " + loaded.error);
    auto empty = std::make_shared<Mesh>();
    empty->name = name;
    mesh = std::move(empty);
  }
  // Failures are stored too, so a bad name costs one load and one error line until Clear is
  // called.
  meshes_.emplace(name, mesh);
  return mesh;
}

MeshPtr LoadMesh(Runtime& rt, const std::string& name) { return MeshLibrary::Of(rt).Get(rt, name); }

}  // namespace engine::graphics
