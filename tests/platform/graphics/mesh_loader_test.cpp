/*
 * Loads glTF meshes, whole and damaged, and checks that a load ends in either a consistent mesh or
 * an error, with lesser problems reported as notes. The good files come from the engine's content
 * folder; the damaged ones are edited copies written to a temporary folder, which is then passed
 * to the loader as its content folder. The last tests go through the runtime's mesh library, where
 * a failed load becomes an empty mesh that a renderer can hold without drawing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/graphics.h"
#include "platform/lifecycle_probe.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec3;
using engine::graphics::LoadGltfMesh;
using engine::graphics::LoadMesh;
using engine::graphics::Material;
using engine::graphics::MeshLibrary;
using engine::graphics::MeshLoadResult;
using engine::graphics::MeshRenderer;

const fs::path kContent = engine::Resources::DefaultContentDir();

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Binary mode keeps the bytes of a .glb as they are, where a text mode could translate line ends
// and shift its offsets. A file that cannot be opened reads as an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // loader opens the file.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(MeshLoaderTest, ReadsTheCubeWithItsBoundsNormalsAndMaterial) {
  for (const char* name : {"meshes/cube.gltf", "meshes/cube.glb"}) {
    SCOPED_TRACE(name);
    MeshLoadResult loaded = LoadGltfMesh(kContent, name);
    ASSERT_TRUE(loaded.mesh) << loaded.error;
    const auto& mesh = *loaded.mesh;
    EXPECT_EQ(mesh.name, name);
    // A cube has 8 corners, but each is stored once for each of its 3 faces because the normals
    // differ: 6 faces * 4 = 24. Two triangles a face give 12, and so 36 indices.
    EXPECT_EQ(mesh.VertexCount(), 24u);
    EXPECT_EQ(mesh.TriangleCount(), 12u);
    ASSERT_EQ(mesh.submeshes.size(), 1u);
    EXPECT_EQ(mesh.submeshes[0].indexCount, 36u);
    EXPECT_EQ(mesh.normals.size(), 24u);
    EXPECT_EQ(mesh.uvs.size(), 24u);
    ExpectNear(mesh.bounds.min, {-0.5f, -0.5f, -0.5f});
    ExpectNear(mesh.bounds.max, {0.5f, 0.5f, 0.5f});
    // Each face's normal points away from the centre through that face's corners.
    for (std::size_t v = 0; v < mesh.VertexCount(); ++v)
      EXPECT_NEAR(Vec3::Dot(mesh.normals[v], mesh.positions[v]), 0.5f, 1e-5f) << v;
    ASSERT_EQ(mesh.materials.size(), 1u);
    const Material& red = *mesh.materials[0];
    EXPECT_EQ(red.Name(), "Red");
    EXPECT_EQ(red.BaseColor(), (engine::Color{0.8f, 0.1f, 0.1f, 1.0f}));
    EXPECT_TRUE(red.Texture().empty());
    EXPECT_FALSE(red.IsKeywordEnabled(Material::kEmissionKeyword));
    EXPECT_TRUE(loaded.notes.empty());
  }
  // The binary file and the text one hold the same triangles.
  auto text = LoadGltfMesh(kContent, "meshes/cube.gltf").mesh;
  auto binary = LoadGltfMesh(kContent, "meshes/cube").mesh;  // .glb is tried before .gltf
  // Both are dereferenced below, so a failed load has to stop the test here.
  ASSERT_TRUE(text && binary);
  EXPECT_EQ(text->indices, binary->indices);
  EXPECT_EQ(text->uvs, binary->uvs);
}

TEST(MeshLoaderTest, ReadsTwoMaterialsWithTextureEmissionAndNodePlacement) {
  MeshLoadResult loaded = LoadGltfMesh(kContent, "meshes/quad_two_materials.gltf");
  ASSERT_TRUE(loaded.mesh) << loaded.error;
  const auto& mesh = *loaded.mesh;
  EXPECT_EQ(mesh.VertexCount(), 8u);
  EXPECT_EQ(mesh.TriangleCount(), 4u);
  ASSERT_EQ(mesh.submeshes.size(), 2u);
  // The first submesh's two triangles take indices 0 to 5, so the second starts at 6 in the shared
  // index list.
  EXPECT_EQ(mesh.submeshes[1].firstIndex, 6u);
  // The node lifts the quad by half a metre, so it stands on the ground.
  ExpectNear(mesh.bounds.min, {-1, 0, 0});
  ExpectNear(mesh.bounds.max, {1, 1, 0});
  // The file has no normals: they are made from the triangles, facing +z.
  for (const Vec3& n : mesh.normals) ExpectNear(n, {0, 0, 1});
  ASSERT_EQ(mesh.materials.size(), 2u);
  // A submesh holds its material as an index into the mesh's list, so the lookup goes through it
  // and does not assume that the two lists share an order.
  const Material& paint = *mesh.materials[mesh.submeshes[0].material];
  const Material& windows = *mesh.materials[mesh.submeshes[1].material];
  EXPECT_EQ(paint.Name(), "Paint");
  // The path is relative to the content folder, not to the mesh file, so the next line can join it
  // straight to kContent.
  EXPECT_EQ(paint.Texture(), "meshes/textures/checker.png");
  EXPECT_TRUE(fs::is_regular_file(kContent / paint.Texture()));
  EXPECT_FALSE(paint.IsKeywordEnabled(Material::kEmissionKeyword));
  // Without the emission keyword a material shows black.
  EXPECT_EQ(paint.ShownEmission(), engine::Color::Black());
  EXPECT_EQ(windows.Name(), "Windows");
  EXPECT_TRUE(windows.IsKeywordEnabled(Material::kEmissionKeyword));
  EXPECT_EQ(windows.EmissionColor(), (engine::Color{1.0f, 0.9f, 0.5f, 1.0f}));
  EXPECT_EQ(windows.BaseColor(), (engine::Color{0.2f, 0.2f, 0.25f, 1.0f}));
}

// A content folder of its own in which each test writes damaged copies of the generated meshes.
class BrokenMeshTest : public ::testing::Test {
 protected:
  // The process id and test name keep tests that run at the same time out of each other's folders.
  // A parameterized test's name contains a slash, so its folder lies one level deeper and the
  // parents have to be created too.
  BrokenMeshTest() {
    dir = fs::temp_directory_path() / ("taxi_meshes_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a crashed run may have left under the same process id.
    fs::remove_all(dir);
    fs::create_directories(dir / "meshes");
  }
  ~BrokenMeshTest() override { fs::remove_all(dir); }

  // The cube's JSON with `edit` applied.
  void WriteCube(const std::string& name, const std::function<void(nlohmann::json&)>& edit) {
    // Parsed afresh on each call, so one file's damage never carries over into the next.
    auto doc = nlohmann::json::parse(ReadText(kContent / "meshes/cube.gltf"));
    edit(doc);
    WriteText(dir / name, doc.dump());
  }

  // Passed to the loader in place of kContent, so names such as "meshes/empty.gltf" are looked up
  // here.
  fs::path dir;
};

struct BrokenCase {
  const char* name;
  const char* file;
  const char* errorPart;  // what the error must mention
};
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// The whole set of damaged files is written again for each case, and the case then loads just one
// of them. That keeps the cases independent of the order they run in.
class BrokenMeshCaseTest : public BrokenMeshTest, public ::testing::WithParamInterface<BrokenCase> {
 protected:
  void SetUp() override {
    const std::string cube = ReadText(kContent / "meshes/cube.gltf");
    const std::string quad = ReadText(kContent / "meshes/quad_two_materials.gltf");
    const std::string glb = ReadText(kContent / "meshes/cube.glb");
    WriteText(dir / "meshes/truncated.gltf", cube.substr(0, cube.size() / 2));
    WriteText(dir / "meshes/empty.gltf", "");
    // Cutting the end leaves the header stating more bytes than the file has.
    WriteText(dir / "meshes/truncated.glb", glb.substr(0, glb.size() - 40));
    // The quad without its side buffer.
    WriteText(dir / "meshes/missing_buffer.gltf", quad);
    // The vertex data claims 4 vertices while the indices are left alone and still point at later
    // ones. Trusting them would read past the arrays.
    WriteCube("meshes/index_past_vertices.gltf", [](auto& d) {
      for (int a : {0, 1, 2}) d["accessors"][a]["count"] = 4;  // positions, normals, texture coordinates
    });
    WriteCube("meshes/view_past_buffer.gltf", [](auto& d) { d["bufferViews"][3]["byteLength"] = 4000; });
    WriteCube("meshes/no_such_accessor.gltf", [](auto& d) { d["meshes"][0]["primitives"][0]["indices"] = 99; });
    // 35 indices make 11 triangles with 2 left over.
    WriteCube("meshes/half_triangle.gltf", [](auto& d) { d["accessors"][3]["count"] = 35; });
    // 5125 is glTF's code for unsigned 32-bit integers. They are as wide as floats, so size checks
    // still pass and only a check of the type can catch this.
    WriteCube("meshes/positions_as_ints.gltf", [](auto& d) { d["accessors"][0]["componentType"] = 5125; });
    // The node is its own child, so walking the tree would never end. The loader's depth limit
    // stops it, which is why the expected error speaks of 64 levels.
    WriteCube("meshes/node_cycle.gltf", [](auto& d) { d["nodes"][0]["children"] = {0}; });
    // Mode 1 is lines. The cube's single primitive is skipped, and a file with nothing left to
    // draw is an error, not an empty mesh.
    WriteCube("meshes/only_lines.gltf", [](auto& d) { d["meshes"][0]["primitives"][0]["mode"] = 1; });
  }
};

// Each entry pairs a file with words its error should contain, so a file rejected for the wrong
// reason still fails. The last one names a file that is not written at all.
const BrokenCase kBrokenCases[] = {
    {"TruncatedJson", "meshes/truncated.gltf", "parse error"},
    {"EmptyFile", "meshes/empty.gltf", ""},
    {"TruncatedBinary", "meshes/truncated.glb", ""},
    {"MissingBuffer", "meshes/missing_buffer.gltf", "quad_two_materials.bin"},
    {"IndexPastVertexCount", "meshes/index_past_vertices.gltf", "past its vertex count 4"},
    {"ViewPastBuffer", "meshes/view_past_buffer.gltf", ""},
    {"NoSuchAccessor", "meshes/no_such_accessor.gltf", "accessor"},
    {"HalfATriangle", "meshes/half_triangle.gltf", "35 indices"},
    {"PositionsNotFloats", "meshes/positions_as_ints.gltf", "floats"},
    {"NodeCycle", "meshes/node_cycle.gltf", "64 deep"},
    {"NoTriangles", "meshes/only_lines.gltf", "no triangles"},
    {"MissingFile", "meshes/nothing_here.gltf", "no such file"},
};

TEST_P(BrokenMeshCaseTest, GivesAnErrorAndNoMesh) {
  const BrokenCase& c = GetParam();
  MeshLoadResult loaded = LoadGltfMesh(dir, c.file);
  EXPECT_FALSE(loaded.mesh);
  EXPECT_FALSE(loaded.error.empty());
  EXPECT_NE(loaded.error.find(c.errorPart), std::string::npos) << loaded.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenMeshCaseTest, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files in a folder beside the content folder, whose name starts with the content folder's own.
TEST_F(BrokenMeshTest, NothingIsReadFromOutsideTheContentFolder) {
  // With the folder at /tmp/a, this is /tmp/a2. A check that only compares the start of the path
  // text would take it for a place inside the content folder.
  const fs::path sibling = dir.string() + "2";
  fs::create_directories(sibling);
  fs::copy_file(kContent / "meshes/quad_two_materials.bin", sibling / "quad.bin");
  fs::copy_file(kContent / "meshes/cube.gltf", sibling / "cube.gltf");
  auto doc = nlohmann::json::parse(ReadText(kContent / "meshes/quad_two_materials.gltf"));
  // The buffer's path is relative to the mesh file: one step up leaves meshes, the second leaves
  // the content folder.
  doc["buffers"][0]["uri"] = "../../" + sibling.filename().string() + "/quad.bin";
  WriteText(dir / "meshes/sibling.gltf", doc.dump());
  const MeshLoadResult sideFile = LoadGltfMesh(dir, "meshes/sibling.gltf");
  // A mesh name is relative to the content folder itself, so one step up is enough.
  const MeshLoadResult byName = LoadGltfMesh(dir, "../" + sibling.filename().string() + "/cube.gltf");
  // Joining an absolute path to a folder with operator/ drops the folder, so the joined path has
  // to be checked too.
  const MeshLoadResult absolute = LoadGltfMesh(dir, (sibling / "cube.gltf").string());
  // The fixture removes only its own folder. Cleaning up before the checks means that a failed one
  // leaves nothing behind.
  fs::remove_all(sibling);
  EXPECT_FALSE(sideFile.mesh);
  EXPECT_NE(sideFile.error.find("outside the content folder"), std::string::npos) << sideFile.error;
  EXPECT_FALSE(byName.mesh);
  EXPECT_FALSE(absolute.mesh);
  EXPECT_EQ(absolute.error, "no such file in the content folder");
}

// Whatever the damage, a load gives either a whole, consistent mesh or an error.
void ExpectWholeOrError(const MeshLoadResult& loaded, const std::string& what) {
  SCOPED_TRACE(what);
  // The two flags must differ: a mesh comes with no error text, and a missing mesh comes with
  // some. Both or neither breaks the rule.
  ASSERT_NE(loaded.mesh == nullptr, loaded.error.empty()) << loaded.error;
  if (!loaded.mesh) return;
  const auto& mesh = *loaded.mesh;
  // Drawing reads these lists by the same vertex index, so they need one entry per position even
  // if the file left them out.
  EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
  EXPECT_EQ(mesh.uvs.size(), mesh.positions.size());
  // An ASSERT, so a badly damaged mesh reports its first bad index and not thousands.
  for (std::uint32_t i : mesh.indices) ASSERT_LT(i, mesh.VertexCount());
  for (const auto& sub : mesh.submeshes) {
    // Widened before adding, so a huge first index cannot wrap round to a small sum and pass.
    EXPECT_LE(std::size_t{sub.firstIndex} + sub.indexCount, mesh.indices.size());
    EXPECT_LT(sub.material, mesh.materials.size());
  }
  for (const Vec3& p : mesh.positions) EXPECT_TRUE(mesh.bounds.Contains(p));
}

TEST_F(BrokenMeshTest, EveryCutOrDamagedCopyLoadsWholeOrFailsCleanly) {
  for (const char* file : {"meshes/cube.glb", "meshes/cube.gltf"}) {
    const std::string bytes = ReadText(kContent / file);
    const std::string copy = std::string("meshes/cut") + fs::path(file).extension().string();
    // Steps of 41 sample the lengths to keep the test quick. The loop stops at least 3 bytes short
    // of the full size, because losing only a final line end would leave valid JSON.
    for (std::size_t length = 0; length + 2 < bytes.size(); length += 41) {
      WriteText(dir / copy, bytes.substr(0, length));
      const MeshLoadResult loaded = LoadGltfMesh(dir, copy);
      EXPECT_FALSE(loaded.mesh) << file << " cut to " << length;
      ExpectWholeOrError(loaded, std::string(file) + " cut to " + std::to_string(length));
    }
  }
  const std::string glb = ReadText(kContent / "meshes/cube.glb");
  for (std::size_t at = 0; at < glb.size(); at += 19) {
    std::string damaged = glb;
    // One byte is overwritten and the length stays the same. The hit may land in vertex data and
    // leave a loadable file, so either outcome is accepted as long as it is consistent.
    damaged[at] = static_cast<char>(0xFF);
    WriteText(dir / "meshes/damaged.glb", damaged);
    ExpectWholeOrError(LoadGltfMesh(dir, "meshes/damaged.glb"), "byte " + std::to_string(at) + " damaged");
  }
}

TEST_F(BrokenMeshTest, AMissingTextureOrPrimitiveKindIsANoteNotAFailure) {
  // The mesh file may be renamed freely, but the .bin keeps its name because the JSON refers to it
  // by that name.
  fs::copy_file(kContent / "meshes/quad_two_materials.gltf", dir / "meshes/quad.gltf");
  fs::copy_file(kContent / "meshes/quad_two_materials.bin", dir / "meshes/quad_two_materials.bin");
  auto doc = nlohmann::json::parse(ReadText(dir / "meshes/quad.gltf"));
  doc["meshes"][0]["primitives"][1]["mode"] = 0;  // points: skipped
  WriteText(dir / "meshes/quad.gltf", doc.dump());
  MeshLoadResult loaded = LoadGltfMesh(dir, "meshes/quad.gltf");  // and no textures folder here
  ASSERT_TRUE(loaded.mesh) << loaded.error;
  EXPECT_EQ(loaded.mesh->submeshes.size(), 1u);
  // The path is kept although the file is missing; only a note tells of it.
  EXPECT_EQ(loaded.mesh->materials[0]->Texture(), "meshes/textures/checker.png");
  auto noted = [&](const std::string& part) {
    return std::any_of(loaded.notes.begin(), loaded.notes.end(),
                       [&](const std::string& n) { return n.find(part) != std::string::npos; });
  };
  // One note for the skipped primitive and one for the texture. An exact count also catches
  // repeated or stray notes.
  EXPECT_EQ(loaded.notes.size(), 2u);
  EXPECT_TRUE(noted("skipped: only triangle lists"));
  EXPECT_TRUE(noted("textures/checker.png"));
}

class MeshLibraryTest : public enginetest::EngineTest {};

TEST_F(MeshLibraryTest, LoadsEachNameOnceAndLogsAFailureOnce) {
  auto cube = LoadMesh(rt, "meshes/cube.gltf");
  // Compares the pointers: the second call must return the same mesh, not an equal one.
  EXPECT_EQ(LoadMesh(rt, "meshes/cube.gltf"), cube);
  EXPECT_FALSE(cube->Empty());

  auto missing = LoadMesh(rt, "meshes/not_there");
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->Empty());
  EXPECT_TRUE(missing->bounds.Empty());
  // The failure is remembered too, so the second request neither tries again nor adds a second log
  // line.
  EXPECT_EQ(LoadMesh(rt, "meshes/not_there"), missing);
  const auto lines = trace.LogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Mesh 'meshes/not_there' not loaded, drawn as an empty mesh: no such file in the content folder");

  // Another runtime has its own library.
  engine::Runtime other;
  // The first mesh is still held by cube, so a new one cannot happen to get the same address.
  EXPECT_NE(LoadMesh(other, "meshes/cube.gltf"), cube);
  EXPECT_TRUE(MeshLibrary::Of(rt).IsLoaded("meshes/cube.gltf"));
}

TEST_F(MeshLibraryTest, ARendererOfABrokenMeshDrawsNothingAndIsNeverVisible) {
  // Visibility depends on a camera seeing the renderer, so without one the checks below could not
  // tell a broken mesh from an unseen one.
  rt.CreateObject("Camera").AddComponent<engine::graphics::Camera>();
  auto& renderer = rt.CreateObject("Thing").AddComponent<MeshRenderer>();
  renderer.Object().SetLocalPosition({0, 0, 5});
  renderer.SetMesh("meshes/not_there.gltf");
  EXPECT_TRUE(renderer.Materials().empty());
  EXPECT_TRUE(renderer.WorldBounds().Empty());
  EXPECT_FALSE(renderer.IsVisible());
  // Same object, same place, good mesh: becoming visible shows that the empty bounds, and not the
  // position, had hidden it.
  renderer.SetMesh("meshes/cube.gltf");
  EXPECT_EQ(renderer.Materials().size(), 1u);
  EXPECT_TRUE(renderer.IsVisible());
}

}  // namespace
