// What the desktop asks of the scene every frame, at city scale: which renderers some camera sees.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/graphics/graphics.h"
#include "platform/runtime.h"

namespace {

using engine::graphics::Camera;
using engine::graphics::Mesh;
using engine::graphics::MeshRenderer;

// A unit box, enough for bounds; the renderer needs a non-empty mesh to be drawable.
std::shared_ptr<const Mesh> Box() {
  auto mesh = std::make_shared<Mesh>();
  mesh->positions = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
  mesh->normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
  mesh->uvs.resize(3);
  mesh->indices = {0, 1, 2};
  mesh->submeshes.push_back({});
  mesh->materials.push_back(std::make_shared<engine::graphics::Material>());
  mesh->bounds.Encapsulate({-0.5f, -0.5f, -0.5f});
  mesh->bounds.Encapsulate({0.5f, 0.5f, 0.5f});
  return mesh;
}

// 5,000 renderers on a 1 km grid of blocks, a chase camera and an orthographic minimap camera; one iteration asks
// every renderer whether it is visible, as a renderer deciding what to draw would.
void BM_VisibilityOfACity(benchmark::State& state) {
  engine::Runtime rt;
  const auto mesh = Box();
  for (int i = 0; i < 5000; ++i) {
    auto& o = rt.CreateObject("Building");
    o.SetLocalPosition({static_cast<float>(i % 70) * 14.0f - 490, 0, static_cast<float>(i / 70) * 14.0f - 490});
    o.SetLocalScale({8, 12, 8});
    o.AddComponent<MeshRenderer>(mesh);
  }
  auto& chase = rt.CreateObject("ChaseCamera");
  chase.SetLocalPosition({0, 4, -10});
  chase.AddComponent<Camera>().SetFarClipPlane(400);
  auto& map = rt.CreateObject("MapCamera");
  map.SetLocalPosition({0, 200, 0});
  map.SetLocalRotation(engine::Quat::FromEuler({90, 0, 0}));
  auto& mapCamera = map.AddComponent<Camera>();
  mapCamera.SetOrthographic(true);
  mapCamera.SetOrthographicSize(60);
  mapCamera.SetViewport({0.75f, 0.7f, 0.25f, 0.3f});
  rt.Frame(1.0 / 60);
  const auto& renderers = engine::graphics::GraphicsRegistry::Of(rt).Renderers();
  int seen = 0;
  for (auto _ : state) {
    seen = 0;
    renderers.ForEach([&](const MeshRenderer& r) { seen += r.IsVisible() ? 1 : 0; });
    benchmark::DoNotOptimize(seen);
  }
  state.counters["renderers"] = static_cast<double>(renderers.Size());
  state.counters["visible"] = seen;
}
BENCHMARK(BM_VisibilityOfACity)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
