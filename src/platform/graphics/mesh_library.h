#pragma once

#include <map>
#include <string>

#include "platform/graphics/mesh.h"

namespace engine {
class Runtime;
}

namespace engine::graphics {

// The meshes a runtime has loaded, by content name, each read once. A name that cannot be loaded is logged once
// (through the runtime's log) and gives an empty mesh, cached like any other, so nothing retries or crashes.
class MeshLibrary {
 public:
  static MeshLibrary& Of(Runtime& rt);

  // The mesh of the glTF file `name` in the runtime's content folder (see LoadGltfMesh); never null.
  MeshPtr Get(Runtime& rt, const std::string& name);
  bool IsLoaded(const std::string& name) const { return meshes_.count(name) != 0; }
  // Forgets every mesh (renderers keep the ones they hold); the next Get reads the file again.
  void Clear() { meshes_.clear(); }

 private:
  std::map<std::string, MeshPtr> meshes_;
};

// Shorthand for MeshLibrary::Of(rt).Get(rt, name).
MeshPtr LoadMesh(Runtime& rt, const std::string& name);

}  // namespace engine::graphics
