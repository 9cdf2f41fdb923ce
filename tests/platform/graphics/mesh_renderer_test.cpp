/*
 * Checks when a mesh renderer counts as visible to a camera and how renderers share, replace and
 * copy materials. Both fixtures give their renderers the two-part box mesh, so its bounds drive
 * the visibility tests and its two materials drive the material tests. The visibility tests move
 * objects, switch them off or change layers, then ask the renderer again straight away; a frame is
 * stepped only where a destroyed camera has to be freed. The registry is read as well, to see
 * which cameras and renderers are listed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/lifecycle_probe.h"

namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;
using engine::graphics::Camera;
using engine::graphics::GraphicsRegistry;
using engine::graphics::Material;
using engine::graphics::MaterialPtr;
using engine::graphics::Mesh;
using engine::graphics::MeshPtr;
using engine::graphics::MeshRenderer;

// A unit cube's bounds with two submeshes and one shared material each (no triangles are needed to test drawing
// state).
MeshPtr TwoPartBox() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "box";
  mesh->positions = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
  // The bounds are written out by hand, so the world bounds expected further down follow from
  // these half-metre extents.
  mesh->bounds = engine::graphics::Bounds::FromMinMax({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  mesh->indices = {0, 1, 2, 0, 2, 1};
  // The two ranges split the six indices: three from position 0, then three from position 3.
  mesh->submeshes = {{0, 3, 0}, {3, 3, 1}};
  mesh->materials = {std::make_shared<Material>("Body"), std::make_shared<Material>("Glass")};
  return mesh;
}

// Two cameras at the origin: `front` looks along +z, `back` along -z; the box stands 10 m in front of `front`.
class VisibilityTest : public enginetest::EngineTest {
 protected:
  VisibilityTest() {
    front = &rt.CreateObject("Front").AddComponent<Camera>();
    SceneObject& backObject = rt.CreateObject("Back");
    // Half a turn about y takes the default +z view to -z, so the two cameras look in opposite
    // directions from one point.
    backObject.SetLocalRotation(Quat::FromEuler({0, 180, 0}));
    back = &backObject.AddComponent<Camera>();
    SceneObject& boxObject = rt.CreateObject("Box");
    boxObject.SetLocalPosition({0, 0, 10});
    // The default member initialisers run before this body, so `mesh` is already built here, and
    // the null camera pointers are set before they are assigned above.
    box = &boxObject.AddComponent<MeshRenderer>(mesh);
  }

  MeshPtr mesh = TwoPartBox();
  Camera* front = nullptr;
  Camera* back = nullptr;
  MeshRenderer* box = nullptr;
};

TEST_F(VisibilityTest, SeenOnlyWhileARunningCameraHasItInView) {
  EXPECT_TRUE(box->IsVisible());
  EXPECT_TRUE(box->IsVisibleTo(*front));
  EXPECT_FALSE(box->IsVisibleTo(*back));

  front->SetEnabled(false);
  EXPECT_FALSE(box->IsVisible());
  // Only `back` still runs, so the box becomes visible again through it alone.
  box->Object().SetLocalPosition({0, 0, -10});  // now behind, where the other camera looks
  EXPECT_TRUE(box->IsVisible());
  back->Object().SetActive(false);
  EXPECT_FALSE(box->IsVisible());
  // The front camera is running again, but the box is still at z = -10 behind it, so a running
  // camera alone is not enough.
  front->SetEnabled(true);
  EXPECT_FALSE(box->IsVisible());
  box->Object().SetLocalPosition({0, 0, 10});
  EXPECT_TRUE(box->IsVisible());
}

TEST_F(VisibilityTest, ACameraUnderAnInactiveParentOrDestroyedSeesNothing) {
  // With the back camera off, the front one alone decides the results below.
  back->Object().SetActive(false);
  SceneObject& rig = rt.CreateObject("Rig");
  // The rig stands at the origin unturned, so the camera keeps its view and only the parent's
  // active state matters.
  front->Object().SetParent(&rig);
  rig.SetActive(false);
  EXPECT_FALSE(box->IsVisible());
  rig.SetActive(true);
  EXPECT_TRUE(box->IsVisible());
  rt.Destroy(*front);  // skipped at once, freed at the end of the frame
  EXPECT_FALSE(box->IsVisible());
  Step();
  EXPECT_FALSE(box->IsVisible());
  // The back camera is inactive and the front one is freed, so neither is listed.
  EXPECT_EQ(GraphicsRegistry::Of(rt).Cameras().Size(), 0u);
}

TEST_F(VisibilityTest, AnInactiveDisabledOrEmptyRendererIsNeverVisible) {
  box->SetEnabled(false);
  EXPECT_FALSE(box->IsVisible());
  // Each cause is undone before the next is tried, so a result is due to one cause only.
  box->SetEnabled(true);
  box->Object().SetActive(false);
  EXPECT_FALSE(box->IsVisible());
  EXPECT_FALSE(box->IsVisibleTo(*front));
  box->Object().SetActive(true);
  box->SetMesh(MeshPtr{});
  EXPECT_FALSE(box->IsVisible());
  // A mesh that exists but holds nothing counts the same as having no mesh.
  box->SetMesh(std::make_shared<Mesh>());
  EXPECT_FALSE(box->IsVisible());
}

TEST_F(VisibilityTest, WorldBoundsFollowTheObjectsPlacementThroughItsParents) {
  SceneObject& parent = rt.CreateObject("Parent");
  box->Object().SetParent(&parent);
  box->Object().SetLocalPosition({20, 0, 0});
  parent.SetLocalPosition({0, 0, 10});
  EXPECT_FALSE(box->IsVisible());  // its centre, 20 m to the side, is out of view
  // Stretched along its own z and turned a quarter, it reaches back into view along x.
  box->Object().SetLocalScale({1, 1, 30});
  // The quarter turn about y lays the box's 30 m length along world x, leaving its 1 m width along
  // z.
  box->Object().SetLocalRotation(Quat::AngleAxis(90, {0, 1, 0}));
  const auto bounds = box->WorldBounds();
  // Half of 30 m on either side of x = 20 gives 5 to 35, and half a metre around z = 10 gives 9.5
  // as the near side.
  EXPECT_NEAR(bounds.min.x, 5, 1e-3f);
  EXPECT_NEAR(bounds.max.x, 35, 1e-3f);
  EXPECT_NEAR(bounds.min.z, 9.5f, 1e-3f);
  // The centre is still out of view at x = 20, so visibility must come from the bounds reaching
  // into view.
  EXPECT_TRUE(box->IsVisible());
  parent.SetLocalRotation(Quat::AngleAxis(180, {0, 1, 0}));  // turning the parent swings it to the other side
  // Half a turn of the parent takes the local offset of 20 to -20, so the box spans x from -35 to
  // -5.
  EXPECT_NEAR(box->WorldBounds().max.x, -5, 1e-3f);
  parent.SetLocalPosition({0, 0, -10});  // and moving the parent takes it behind the front camera
  EXPECT_FALSE(box->IsVisibleTo(*front));
  EXPECT_TRUE(box->IsVisibleTo(*back));
}

TEST_F(VisibilityTest, ACameraSkipsLayersOutsideItsMask) {
  box->Object().SetLayer(5);
  // Every bit but bit 5 is set, so only the box's own layer is left out; the next mask is the
  // exact opposite.
  front->SetCullingMask(~(1u << 5));
  EXPECT_FALSE(box->IsVisible());
  front->SetCullingMask(1u << 5);
  EXPECT_TRUE(box->IsVisible());
  // Even with all 32 bits set, 0 to 31, there is no bit for layer 40.
  front->SetCullingMask(0xFFFFFFFFu);
  box->Object().SetLayer(40);  // no camera draws a layer past 31
  EXPECT_FALSE(box->IsVisible());
}

TEST_F(VisibilityTest, RenderersAreListedWhileRunning) {
  // The reference is taken once and must show later changes, so the same list is read after each
  // switch.
  const auto& renderers = GraphicsRegistry::Of(rt).Renderers();
  EXPECT_EQ(renderers.Size(), 1u);
  box->Object().SetActive(false);
  EXPECT_EQ(renderers.Size(), 0u);
  box->Object().SetActive(true);
  SceneObject& copy = rt.Copy(box->Object());
  // The order is that of activation: the box came back before the copy was made.
  EXPECT_EQ(renderers.Items(), (std::vector<MeshRenderer*>{box, copy.GetComponent<MeshRenderer>()}));
}

class MaterialTest : public enginetest::EngineTest {
 protected:
  MeshRenderer& MakeRenderer(const std::string& name) { return rt.CreateObject(name).AddComponent<MeshRenderer>(mesh); }
  MeshPtr mesh = TwoPartBox();
};

TEST_F(MaterialTest, RenderersShareTheirMeshsMaterialsSoOneKeywordLightsThemAll) {
  MeshRenderer& a = MakeRenderer("A");
  MeshRenderer& b = MakeRenderer("B");
  ASSERT_EQ(a.Materials().size(), 2u);
  EXPECT_EQ(a.MaterialAt(1), b.MaterialAt(1));
  // The box has two submeshes, so slot 2 is past the end and reads as null.
  EXPECT_EQ(a.MaterialAt(2), nullptr);

  MaterialPtr glass = a.MaterialAt(1);
  glass->SetEmissionColor({1, 0.8f, 0.3f, 1});
  // The colour is stored, but it shows as black until the emission keyword is enabled.
  EXPECT_EQ(b.MaterialAt(1)->ShownEmission(), engine::Color::Black());
  glass->EnableKeyword(Material::kEmissionKeyword);
  // Enabling twice is not counted: the single disable below turns the keyword off.
  glass->EnableKeyword(Material::kEmissionKeyword);
  EXPECT_EQ(b.MaterialAt(1)->ShownEmission(), (engine::Color{1, 0.8f, 0.3f, 1}));
  glass->DisableKeyword(Material::kEmissionKeyword);
  EXPECT_FALSE(b.MaterialAt(1)->IsKeywordEnabled("_EMISSION"));
  EXPECT_FALSE(glass->IsKeywordEnabled("_emission"));  // names are case-sensitive
}

TEST_F(MaterialTest, AnOwnMaterialChangesOneRendererAndCopiesGetTheirOwn) {
  MeshRenderer& a = MakeRenderer("A");
  MeshRenderer& b = MakeRenderer("B");
  // The first call gives slot 0 a material of this renderer's own, with the shared one's name;
  // later calls return that same one.
  MaterialPtr mine = a.OwnMaterial(0);
  EXPECT_EQ(a.OwnMaterial(0), mine);  // made once
  EXPECT_NE(mine, b.MaterialAt(0));
  EXPECT_EQ(mine->Name(), "Body");
  mine->SetBaseColor({0, 1, 0, 1});
  EXPECT_EQ(b.MaterialAt(0)->BaseColor(), engine::Color::White());

  MeshRenderer* copy = rt.Copy(a.Object()).GetComponent<MeshRenderer>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMesh(), mesh);
  EXPECT_EQ(copy->MaterialAt(1), a.MaterialAt(1));  // still shared
  // The copy must not share the own material, or recolouring one renderer would recolour the
  // other; it starts with the same colour and then changes alone.
  ASSERT_NE(copy->MaterialAt(0), mine);
  EXPECT_EQ(copy->MaterialAt(0)->BaseColor(), (engine::Color{0, 1, 0, 1}));
  copy->MaterialAt(0)->SetBaseColor({0, 0, 1, 1});
  EXPECT_EQ(mine->BaseColor(), (engine::Color{0, 1, 0, 1}));
}

TEST_F(MaterialTest, SettingAMaterialOutsideTheSubmeshesOrToNoneIsRefused) {
  MeshRenderer& a = MakeRenderer("A");
  auto red = std::make_shared<Material>("Red");
  a.SetMaterial(1, red);
  EXPECT_EQ(a.MaterialAt(1), red);
  // Slot 2 does not exist and a null material is not accepted, so both calls leave the slots as
  // they were and log one line each.
  a.SetMaterial(2, red);
  a.SetMaterial(0, nullptr);
  EXPECT_EQ(a.Materials().size(), 2u);
  EXPECT_EQ(a.MaterialAt(0), mesh->materials[0]);
  EXPECT_EQ(trace.LogLines().size(), 2u);
  // Setting a mesh drops the renderer's replaced materials, even when it is the mesh already in
  // use.
  a.SetMesh(mesh);  // back to the mesh's own
  EXPECT_EQ(a.MaterialAt(1), mesh->materials[1]);
}

}  // namespace
