#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/mesh.h"

namespace engine::graphics {

// What reading one glTF 2.0 file gave.
struct MeshLoadResult {
  std::shared_ptr<Mesh> mesh;      // null when the file could not be used
  std::string error;               // why, when mesh is null
  std::vector<std::string> notes;  // parts skipped in a usable file (lines, points, unreadable textures...)
};

// Reads the glTF 2.0 file `name` (a '/'-separated path inside `contentDir`: `name`, `name.glb` or `name.gltf`,
// first found wins) as one mesh: every triangle primitive of the default scene's nodes (of every mesh when the file
// has no scene), placed by its node's transform, one submesh per primitive. Buffers may be embedded (data URIs),
// side files next to it, or the binary chunk of a .glb; side files must lie inside `contentDir`. Normals missing from
// the file are computed from the triangles; missing texture coordinates read as (0, 0). Images are not decoded: a
// material keeps its base colour texture's path. Names that leave the folder, unreadable or malformed files, missing
// buffers and out-of-range accessors or indices give an error, never a partial mesh.
MeshLoadResult LoadGltfMesh(const std::filesystem::path& contentDir, const std::string& name);

}  // namespace engine::graphics
