/*
 * Turns a glTF file from the content folder into a single Mesh, with notes about what was left
 * out, or into an error text. LoadGltfMesh finds and reads the file, has tinygltf parse it through
 * the file callbacks defined here, and passes the model to Builder. Builder walks the node tree,
 * bakes each placement into the vertices and appends one submesh per drawn primitive. Buffer data
 * is reached through Locate, which checks bounds before ReadFloats or ReadIndices touch a byte.
 * Malformed geometry throws LoadError, which LoadGltfMesh catches, while skipped primitives and
 * unusable textures only add notes.
 */
#include "platform/graphics/mesh_loader.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <system_error>

#include "platform/graphics/matrix4.h"

namespace engine::graphics {
namespace {

namespace fs = std::filesystem;

// A failure inside a file, carried up to LoadGltfMesh as its error text.
struct LoadError {
  std::string text;
};

// Side files (buffers, images) may only come from inside the content folder: the reader's own file access would follow
// any relative or absolute URI a file names, so every file access goes through these instead.
struct FileAccess {
  // Empty when the folder could not be resolved, in which case Inside refuses every path.
  fs::path root;  // weakly canonical
};

// Resolves `path` first, so that ".." parts and symbolic links are followed before the comparison
// with the root. `resolved` is written only on success.
bool Inside(const FileAccess& access, const std::string& path, fs::path* resolved) {
  if (access.root.empty()) return false;
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::path(path), ec);
  if (ec) return false;
  // Compared name by name, so that "content2" is not taken for a part of "content".
  if (std::mismatch(access.root.begin(), access.root.end(), p.begin(), p.end()).first != access.root.end())
    return false;
  *resolved = p;
  return true;
}

// Says whether the file exists at all, so that one outside the folder reaches ReadFileInside and is refused there
// with a clear reason rather than reported missing.
bool FileExists(const std::string& path, void*) {
  std::error_code ec;
  return fs::is_regular_file(fs::path(path), ec);
}

// Hands the path back unchanged, so that ReadFileInside judges it exactly as the reader put it
// together.
std::string KeepPath(const std::string& path, void*) { return path; }

// `user` is the FileAccess that LoadGltfMesh registers with the callbacks. The file is opened by
// the resolved path that Inside approved, not by the text it was given.
bool ReadFileInside(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  fs::path p;
  if (!Inside(*static_cast<FileAccess*>(user), path, &p)) {
    if (err) *err += "file '" + path + "' lies outside the content folder\n";
    return false;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    if (err) *err += "cannot open '" + path + "'\n";
    return false;
  }
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Fills the write slot of the reader's callback set; loading has no need to write.
bool RefuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "writing is not allowed\n";
  return false;
}

// Images are decoded by whoever draws them; here only their paths matter.
bool SkipImageDecoding(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int,
                       void*) {
  // Reporting success lets the load go on without pixels; returning false would count as a failed
  // image. TexturePath later reads just the image's URI.
  return true;
}

// Gives nothing for an empty name, an absolute one, or one with a ".." component. Components are
// compared whole, so a name such as "a..b" is still accepted.
std::optional<fs::path> FindFile(const fs::path& dir, const std::string& name) {
  fs::path rel(name);
  if (name.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  // The name is tried as written first, so one that already has its extension is found directly;
  // "lamp" is then tried as "lamp.glb" and "lamp.gltf", and the first regular file wins.
  for (const char* ext : {"", ".glb", ".gltf"}) {
    fs::path file = dir / (name + ext);
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

// Undoes URI escapes: in "a%20b" the digits 20 become a space and the loop moves on to "b". A '%'
// without two hex digits after it is copied as it stands, as in a trailing "%2".
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The casts matter because isxdigit is undefined for negative values, which a plain char may
    // hold for non-ASCII bytes.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Matrix and unknown types give 0, which matches none of the counts asked of Locate, so they are
// refused there.
int ComponentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    default:
      return 0;
  }
}

// 0 marks a type that cannot be read; Locate turns it into an error before the size is used in any
// arithmetic.
std::size_t ComponentSize(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// The bytes of accessor `index`, checked to lie inside its buffer view and buffer: a pointer to the first element
// and the distance between elements.
struct AccessorBytes {
  // Points into the model's own buffer, so it is good only while the model lives and its buffers
  // are unchanged.
  const unsigned char* first = nullptr;
  // In bytes, and at least the size of one element.
  std::size_t stride = 0;
  std::size_t count = 0;
  int componentType = 0;
  bool normalized = false;
};

// Follows accessor to buffer view to buffer, checking each index before using it, and throws
// LoadError at the first problem. `what` names the data in the message. After a normal return, the
// caller may read `count` elements at `stride` intervals without further bounds checks.
AccessorBytes Locate(const tinygltf::Model& model, int index, int wantComponents, const std::string& what) {
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size())
    throw LoadError{what + " names accessor " + std::to_string(index) + ", which does not exist"};
  const tinygltf::Accessor& acc = model.accessors[static_cast<std::size_t>(index)];
  if (acc.sparse.isSparse) throw LoadError{what + " uses a sparse accessor, which is not supported"};
  if (ComponentCount(acc.type) != wantComponents)
    throw LoadError{what + " has " + std::to_string(ComponentCount(acc.type)) + " components per element, not " +
                    std::to_string(wantComponents)};
  const std::size_t componentSize = ComponentSize(acc.componentType);
  if (componentSize == 0) throw LoadError{what + " has an unknown component type " + std::to_string(acc.componentType)};
  if (acc.bufferView < 0 || static_cast<std::size_t>(acc.bufferView) >= model.bufferViews.size())
    throw LoadError{what + " has no buffer view"};
  const tinygltf::BufferView& view = model.bufferViews[static_cast<std::size_t>(acc.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size())
    throw LoadError{what + " names buffer " + std::to_string(view.buffer) + ", which does not exist"};
  const std::vector<unsigned char>& data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
  // Written as a subtraction after the offset test, because adding two sizes taken from the file
  // could wrap around and pass.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset)
    throw LoadError{what + ": buffer view " + std::to_string(acc.bufferView) + " runs past the end of its buffer"};
  const std::size_t elementSize = componentSize * static_cast<std::size_t>(wantComponents);
  // A stride of 0 means the elements are packed: three floats then lie 12 bytes apart.
  const std::size_t stride = view.byteStride ? view.byteStride : elementSize;
  if (stride < elementSize) throw LoadError{what + ": buffer view stride is smaller than an element"};
  AccessorBytes out{data.data() + view.byteOffset + acc.byteOffset, stride, acc.count, acc.componentType,
                    acc.normalized};
  // Must come before the fit test, where count - 1 would wrap around to a huge number.
  if (acc.count == 0) return out;
  // offset + (count - 1) * stride + elementSize <= byteLength, without overflow.
  const bool fits = acc.byteOffset <= view.byteLength && elementSize <= view.byteLength - acc.byteOffset &&
                    (acc.count - 1) <= (view.byteLength - acc.byteOffset - elementSize) / stride;
  // For packed float triples in a 36-byte view at offset 0, (36 - 12) / 12 = 2, so count - 1 may
  // be at most 2: three elements fit and a fourth is refused.
  if (!fits) throw LoadError{what + ": accessor " + std::to_string(index) + " runs past the end of its buffer view"};
  return out;
}

// Copies the bytes instead of casting the pointer, since offsets and strides from a file may leave
// a value unaligned. The bytes are taken in the machine's own order.
template <class T>
T ReadAt(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Elements of `wantComponents` floats each. Float data is taken as is; normalised integers are scaled to [0, 1] or
// [-1, 1] (allowed only where `allowNormalized`).
std::vector<float> ReadFloats(const tinygltf::Model& model, int index, int wantComponents, bool allowNormalized,
                              const std::string& what) {
  const AccessorBytes a = Locate(model, index, wantComponents, what);
  const bool isFloat = a.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT;
  // Unsigned ints are refused even when marked normalised, because the switch below has no scale
  // for them and would yield 0.
  if (!isFloat && !(allowNormalized && a.normalized && a.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT))
    throw LoadError{what + " must be stored as floats" + (allowNormalized ? " or normalised integers" : "")};
  const std::size_t componentSize = ComponentSize(a.componentType);
  std::vector<float> out;
  out.reserve(a.count * static_cast<std::size_t>(wantComponents));
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* e = a.first + i * a.stride;
    for (int c = 0; c < wantComponents; ++c) {
      const unsigned char* p = e + static_cast<std::size_t>(c) * componentSize;
      float v = 0;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          v = ReadAt<float>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          v = static_cast<float>(ReadAt<std::uint8_t>(p)) / 255.0f;
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
          v = static_cast<float>(ReadAt<std::uint16_t>(p)) / 65535.0f;
          break;
        case TINYGLTF_COMPONENT_TYPE_BYTE:
          // The signed range has one extra negative value: -128 / 127 is about -1.008, which the
          // clamp brings back to -1. Shorts are treated alike.
          v = std::max(static_cast<float>(ReadAt<std::int8_t>(p)) / 127.0f, -1.0f);
          break;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
          v = std::max(static_cast<float>(ReadAt<std::int16_t>(p)) / 32767.0f, -1.0f);
          break;
        default:
          break;
      }
      // One NaN or infinity would otherwise spread into the positions, bounds or normals built
      // from these values.
      if (!std::isfinite(v)) throw LoadError{what + " holds a value that is not a finite number"};
      out.push_back(v);
    }
  }
  return out;
}

// Widens every index to 32 bits. Whether an index lies within the vertex count is checked by
// AddPrimitive, which knows that count.
std::vector<std::uint32_t> ReadIndices(const tinygltf::Model& model, int index, const std::string& what) {
  const AccessorBytes a = Locate(model, index, 1, what);
  std::vector<std::uint32_t> out;
  out.reserve(a.count);
  for (std::size_t i = 0; i < a.count; ++i) {
    const unsigned char* p = a.first + i * a.stride;
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        out.push_back(ReadAt<std::uint8_t>(p));
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        out.push_back(ReadAt<std::uint16_t>(p));
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        out.push_back(ReadAt<std::uint32_t>(p));
        break;
      default:
        throw LoadError{what + " must be unsigned bytes, shorts or ints"};
    }
  }
  return out;
}

// A full matrix takes precedence over separate translation, rotation and scale.
Mat4 NodeMatrix(const tinygltf::Node& node) {
  if (node.matrix.size() == 16) {
    Mat4 m;
    // glTF stores matrices column by column, as Mat4 does, so the elements copy straight across.
    for (int i = 0; i < 16; ++i) m.m[static_cast<std::size_t>(i)] = static_cast<float>(node.matrix[i]);
    return m;
  }
  Vec3 t, s{1, 1, 1};
  Quat r;
  if (node.translation.size() == 3)
    t = {static_cast<float>(node.translation[0]), static_cast<float>(node.translation[1]),
         static_cast<float>(node.translation[2])};
  if (node.scale.size() == 3)
    s = {static_cast<float>(node.scale[0]), static_cast<float>(node.scale[1]), static_cast<float>(node.scale[2])};
  // glTF gives the quaternion as x, y, z, w.
  if (node.rotation.size() == 4)
    r = {static_cast<float>(node.rotation[0]), static_cast<float>(node.rotation[1]),
         static_cast<float>(node.rotation[2]), static_cast<float>(node.rotation[3])};
  return Mat4::TRS(t, r, s);
}

// Determinant of the upper 3x3 part; AddPrimitive uses its sign. A scale of (-1, 1, 1) gives -1,
// which marks a mirrored placement.
float Determinant3(const Mat4& m) {
  return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) - m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
         m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

// Gathers the primitives of a scene into one mesh. Meant for a single Build, as a second call
// would append the geometry again. The model and the notes are held by reference and must outlive
// the builder.
class Builder {
 public:
  Builder(const tinygltf::Model& model, std::string name, fs::path meshDirInContent, std::vector<std::string>& notes)
      : model_(model), meshDir_(std::move(meshDirInContent)), notes_(notes) {
    mesh_ = std::make_shared<Mesh>();
    mesh_->name = std::move(name);
  }

  std::shared_ptr<Mesh> Build() {
    // Uses the file's default scene, else the first one. Without scenes this is -1, and every mesh
    // is then added unplaced; a default scene index past the end leads there too.
    const int scene = model_.defaultScene >= 0 ? model_.defaultScene : (model_.scenes.empty() ? -1 : 0);
    if (scene >= 0 && static_cast<std::size_t>(scene) < model_.scenes.size()) {
      for (int node : model_.scenes[static_cast<std::size_t>(scene)].nodes) AddNode(node, Mat4::Identity(), 0);
    } else {
      for (std::size_t i = 0; i < model_.meshes.size(); ++i) AddMesh(static_cast<int>(i), Mat4::Identity());
    }
    // Reached with nothing when every primitive was skipped or no node carries a mesh.
    if (mesh_->submeshes.empty()) throw LoadError{"it holds no triangles"};
    return mesh_;
  }

 private:
  // Adds the node's mesh, then its children, depth first. A mesh named by several nodes is added
  // once for each, with that node's placement baked in.
  void AddNode(int index, const Mat4& parent, int depth) {
    if (index < 0 || static_cast<std::size_t>(index) >= model_.nodes.size())
      throw LoadError{"node " + std::to_string(index) + " does not exist"};
    // glTF node trees are acyclic; a file that loops is malformed, and the depth bound keeps it from recursing on.
    if (depth > 64) throw LoadError{"its nodes nest more than 64 deep (a cycle?)"};
    const tinygltf::Node& node = model_.nodes[static_cast<std::size_t>(index)];
    // The parent stands on the left so that the node's own placement applies first and its
    // ancestors' after it.
    const Mat4 world = parent * NodeMatrix(node);
    if (node.mesh >= 0) AddMesh(node.mesh, world);
    for (int child : node.children) AddNode(child, world, depth + 1);
  }

  void AddMesh(int index, const Mat4& world) {
    // A negative index would become a huge value in the cast, so this one test covers both ends.
    if (static_cast<std::size_t>(index) >= model_.meshes.size())
      throw LoadError{"mesh " + std::to_string(index) + " does not exist"};
    const tinygltf::Mesh& m = model_.meshes[static_cast<std::size_t>(index)];
    for (std::size_t p = 0; p < m.primitives.size(); ++p)
      AddPrimitive(m.primitives[p], world, "primitive " + std::to_string(p) + " of mesh " + std::to_string(index));
  }

  // Reads and checks everything before touching the mesh, so a primitive that is skipped leaves no
  // stray vertices or indices behind.
  void AddPrimitive(const tinygltf::Primitive& prim, const Mat4& world, const std::string& where) {
    // An unset mode (-1) counts as triangles, glTF's default.
    if (prim.mode != -1 && prim.mode != TINYGLTF_MODE_TRIANGLES) {
      notes_.push_back(where + " skipped: only triangle lists are drawn (mode " + std::to_string(prim.mode) + ")");
      return;
    }
    // Gives the accessor index of an attribute, or -1 when the primitive lacks it.
    auto attr = [&](const char* key) {
      auto it = prim.attributes.find(key);
      return it == prim.attributes.end() ? -1 : it->second;
    };
    const int posIndex = attr("POSITION");
    if (posIndex < 0) throw LoadError{where + " has no positions"};
    const std::vector<float> pos = ReadFloats(model_, posIndex, 3, false, "positions of " + where);
    const std::size_t vertexCount = pos.size() / 3;
    std::vector<float> nrm, uv;
    if (int n = attr("NORMAL"); n >= 0) {
      nrm = ReadFloats(model_, n, 3, true, "normals of " + where);
      if (nrm.size() != pos.size()) throw LoadError{"normals of " + where + " do not match its positions in number"};
    }
    if (int t = attr("TEXCOORD_0"); t >= 0) {
      uv = ReadFloats(model_, t, 2, true, "texture coordinates of " + where);
      if (uv.size() / 2 != vertexCount)
        throw LoadError{"texture coordinates of " + where + " do not match its positions in number"};
    }
    std::vector<std::uint32_t> idx;
    if (prim.indices >= 0) {
      idx = ReadIndices(model_, prim.indices, "indices of " + where);
    } else {
      idx.resize(vertexCount);
      // Without indices the vertices are used in order: 0, 1, 2 form the first triangle, 3, 4, 5
      // the second.
      for (std::size_t i = 0; i < vertexCount; ++i) idx[i] = static_cast<std::uint32_t>(i);
    }
    if (idx.size() % 3 != 0)
      throw LoadError{where + " has " + std::to_string(idx.size()) + " indices, not a whole number of triangles"};
    // Later steps, such as ComputeNormals, use these indices to address vertices without checking
    // them again.
    for (std::uint32_t i : idx)
      if (i >= vertexCount)
        throw LoadError{"index " + std::to_string(i) + " of " + where + " is past its vertex count " +
                        std::to_string(vertexCount)};
    if (idx.empty()) {
      notes_.push_back(where + " skipped: no triangles");
      return;
    }
    // Where this primitive's vertices start in the shared arrays; its indices are shifted by this
    // amount below.
    const std::size_t base = mesh_->positions.size();
    // Indices and submesh ranges are stored in 32 bits, so larger totals would be cut off by the
    // casts below.
    if (base + vertexCount > std::numeric_limits<std::uint32_t>::max() ||
        mesh_->indices.size() + idx.size() > std::numeric_limits<std::uint32_t>::max())
      throw LoadError{"it is too large"};

    // Normals go through the inverse transpose; a mirroring placement flips the winding to keep faces outward.
    const Mat4 normalMatrix = world.Inverse().value_or(Mat4::Identity()).Transposed();
    // A negative determinant means the placement turns the triangles inside out.
    const bool mirrored = Determinant3(world) < 0;
    for (std::size_t v = 0; v < vertexCount; ++v) {
      const Vec3 p = world.MultiplyPointAffine({pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]});
      mesh_->positions.push_back(p);
      mesh_->bounds.Encapsulate(p);
      // Without normals in the file, each vertex gets a default Vec3 that ComputeNormals later
      // adds to; the array must keep one entry per position either way.
      mesh_->normals.push_back(
          nrm.empty() ? Vec3{}
                      : normalMatrix.MultiplyVector({nrm[v * 3], nrm[v * 3 + 1], nrm[v * 3 + 2]}).Normalized());
      mesh_->uvs.push_back(uv.empty() ? TexCoord{} : TexCoord{uv[v * 2], uv[v * 2 + 1]});
    }
    Submesh sub;
    // Taken before this primitive's indices are appended, so it marks the start of its run.
    sub.firstIndex = static_cast<std::uint32_t>(mesh_->indices.size());
    sub.indexCount = static_cast<std::uint32_t>(idx.size());
    sub.material = MaterialSlot(prim.material, where);
    for (std::size_t t = 0; t < idx.size(); t += 3) {
      std::uint32_t a = idx[t], b = idx[t + 1], c = idx[t + 2];
      // Swapping two corners reverses the winding: (0, 1, 2) becomes (0, 2, 1).
      if (mirrored) std::swap(b, c);
      // With base 24, the primitive's index 5 is stored as 29.
      for (std::uint32_t i : {a, b, c}) mesh_->indices.push_back(static_cast<std::uint32_t>(base) + i);
    }
    // Has to follow the loop above, because it reads the shifted, already rewound indices back
    // from the mesh.
    if (nrm.empty()) ComputeNormals(base, vertexCount, sub);
    mesh_->submeshes.push_back(sub);
  }

  // Area-weighted vertex normals of one primitive's triangles.
  void ComputeNormals(std::size_t base, std::size_t count, const Submesh& sub) {
    for (std::size_t t = sub.firstIndex; t < sub.firstIndex + sub.indexCount; t += 3) {
      const std::uint32_t a = mesh_->indices[t], b = mesh_->indices[t + 1], c = mesh_->indices[t + 2];
      // The cross product is twice as long as the triangle's area, so adding it without
      // normalising does the weighting: right triangles with legs of 2 and 1 contribute lengths of
      // 4 and 1.
      const Vec3 n = Vec3::Cross(mesh_->positions[b] - mesh_->positions[a], mesh_->positions[c] - mesh_->positions[a]);
      for (std::uint32_t i : {a, b, c}) mesh_->normals[i] += n;
    }
    // Normalises only after all triangles have been added, and only this primitive's own vertices.
    for (std::size_t v = base; v < base + count; ++v) mesh_->normals[v] = mesh_->normals[v].Normalized();
  }

  // Returns the index into the mesh's materials, creating the entry on first use, so that
  // primitives naming the same glTF material share one Material. Those with no material, or one
  // that does not exist, share the default under key -1.
  std::uint32_t MaterialSlot(int gltfIndex, const std::string& where) {
    if (gltfIndex >= 0 && static_cast<std::size_t>(gltfIndex) >= model_.materials.size()) {
      notes_.push_back(where + " names material " + std::to_string(gltfIndex) + ", which does not exist: default used");
      gltfIndex = -1;
    }
    if (auto it = slots_.find(gltfIndex); it != slots_.end()) return it->second;
    auto material = std::make_shared<Material>();
    if (gltfIndex >= 0) Describe(model_.materials[static_cast<std::size_t>(gltfIndex)], *material);
    // Read before the push, so it is the index the new material will get.
    const auto slot = static_cast<std::uint32_t>(mesh_->materials.size());
    mesh_->materials.push_back(std::move(material));
    slots_[gltfIndex] = slot;
    return slot;
  }

  // Copies over name, base colour, emission and texture path; a factor of unexpected length leaves
  // the Material's default in place.
  void Describe(const tinygltf::Material& in, Material& out) {
    out.SetName(in.name);
    const auto& f = in.pbrMetallicRoughness.baseColorFactor;
    if (f.size() == 4)
      out.SetBaseColor(
          {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2]), static_cast<float>(f[3])});
    const auto& e = in.emissiveFactor;
    if (e.size() == 3) {
      out.SetEmissionColor({static_cast<float>(e[0]), static_cast<float>(e[1]), static_cast<float>(e[2]), 1.0f});
      // ShownEmission gives black without this keyword, so a glowing material needs it as well as
      // its colour; a black one leaves the keyword off.
      if (e[0] > 0 || e[1] > 0 || e[2] > 0) out.EnableKeyword(Material::kEmissionKeyword);
    }
    out.SetTexture(TexturePath(in.pbrMetallicRoughness.baseColorTexture.index, in.name));
  }

  // Follows texture to image to URI and returns a path relative to the content folder. Each
  // problem adds a note and gives an empty path, so the mesh still loads without that texture.
  std::string TexturePath(int textureIndex, const std::string& materialName) {
    if (textureIndex < 0) return {};
    const std::string what = "base colour texture of material '" + materialName + "'";
    if (static_cast<std::size_t>(textureIndex) >= model_.textures.size()) {
      notes_.push_back(what + " does not exist");
      return {};
    }
    const int source = model_.textures[static_cast<std::size_t>(textureIndex)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= model_.images.size()) {
      notes_.push_back(what + " has no image");
      return {};
    }
    const std::string& uri = model_.images[static_cast<std::size_t>(source)].uri;
    if (uri.empty() || uri.rfind("data:", 0) == 0) {
      notes_.push_back(what + " is embedded in the file; only images in side files are kept");
      return {};
    }
    // For the mesh "props/lamp", the URI "../tex/a%20b.png" becomes "tex/a b.png", while
    // "../../x.png" becomes "../x.png" and is refused below.
    const fs::path path = (meshDir_ / PercentDecode(uri)).lexically_normal();
    // The test for emptiness comes first because an empty path has no first component to look at.
    if (path.empty() || path.is_absolute() || *path.begin() == "..") {
      notes_.push_back(what + " lies outside the content folder");
      return {};
    }
    // The generic form uses '/' on every platform, as Material expects.
    return path.generic_string();
  }

  const tinygltf::Model& model_;
  // Relative to the content folder; empty for a mesh at its top level.
  fs::path meshDir_;
  std::vector<std::string>& notes_;
  std::shared_ptr<Mesh> mesh_;
  // From glTF material index, or -1 for the default, to the position in the mesh's materials.
  std::map<int, std::uint32_t> slots_;
};

// Makes reader messages fit on one log line: "a\nb\n" becomes "a;b".
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ';';
  return s;
}

}  // namespace

// On success `mesh` is set, otherwise `error` says why not; notes may accompany either.
MeshLoadResult LoadGltfMesh(const fs::path& contentDir, const std::string& name) {
  MeshLoadResult result;
  const std::optional<fs::path> file = FindFile(contentDir, name);
  if (!file) {
    result.error = "no such file in the content folder";
    return result;
  }
  std::ifstream in(*file, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators above read the buffer directly and leave the stream's state bits alone, so this
  // catches a file that could not be opened.
  if (!in.good() && !in.eof()) {
    result.error = "cannot read " + file->generic_string();
    return result;
  }
  // The reader takes the length as an unsigned int, and a larger size would be cut short in the
  // cast.
  if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
    result.error = "file is too large";
    return result;
  }

  std::error_code ec;
  FileAccess access{fs::weakly_canonical(contentDir, ec)};
  if (ec) access.root.clear();
  // A folder given as "content/" can end in an empty component, which would never match the paths
  // of files inside it; parent_path drops it.
  if (!access.root.has_filename()) access.root = access.root.parent_path();
  // The reader resolves the URIs of side files against this folder.
  const fs::path baseDir = fs::weakly_canonical(file->parent_path(), ec);
  tinygltf::TinyGLTF reader;
  // The reader keeps a pointer to `access`, which therefore has to stay in scope until loading is
  // done.
  reader.SetFsCallbacks({&FileExists, &KeepPath, &ReadFileInside, &RefuseWrite, &access});
  reader.SetImageLoader(&SkipImageDecoding, nullptr);
  tinygltf::Model model;
  std::string err, warn;
  bool ok = false;
  // The format is chosen by the four bytes that open a binary glTF file, not by the extension.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  try {
    if (binary)
      ok = reader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned int>(bytes.size()),
                                       baseDir.string());
    else
      ok = reader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<unsigned int>(bytes.size()), baseDir.string());
  } catch (const std::exception& e) {
    ok = false;
    err = std::string("the file could not be read: ") + e.what();
  }
  if (!ok) {
    result.error = Trimmed(err.empty() ? "not a readable glTF 2.0 file" : err);
    return result;
  }
  if (!warn.empty()) result.notes.push_back(Trimmed(warn));

  // Taken from the requested name rather than the resolved file, so that texture paths stay
  // relative to the content folder: "props/lamp" gives "props".
  const fs::path meshDir = fs::path(name).parent_path();
  try {
    // Builder writes into result.notes directly, so notes made before a failure are kept beside
    // the error.
    result.mesh = Builder(model, name, meshDir, result.notes).Build();
  } catch (const LoadError& e) {
    result.error = e.text;
    result.mesh.reset();
  }
  return result;
}

}  // namespace engine::graphics
