// Drawing the built city at 1280x720: the renderer's frame (culling, the sun's shadow pass, the lit pass, the blit)
// from a camera over a street, with the traffic moving between frames. Reports the mean and the 99th-percentile frame
// time. Needs a display and a GL 3.3 core driver; run it under a virtual one with llvmpipe held to two threads:
//   LP_NUM_THREADS=2 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" build/dev/bench/render_bench
// With RENDER_BENCH_PNG=FILE it also writes a frame of the same view there, to see what was measured.
// BM_DrawHudUi times the UI drawing of the HUD alone.
#include <epoxy/gl.h>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "platform/graphics/camera.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/render/renderer.h"
#include "platform/render/ui_renderer.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/ui/theme.h"
#include "presentation/gpui_controller.h"
#include "presentation/hud_builder.h"
#include "scenes/world_builder.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A hidden 1280x720 window with a 3.3 core context, current while it lives.
class BenchWindow {
 public:
  BenchWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("SDL video cannot start: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window = SDL_CreateWindow("render bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      error = std::string("no window: ") + SDL_GetError();
      return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) error = std::string("no GL context: ") + SDL_GetError();
  }
  ~BenchWindow() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
  }
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::string error;
};

void BM_DrawCityFrame(benchmark::State& state) {
  BenchWindow window;
  if (!window.error.empty()) {
    state.SkipWithError(window.error.c_str());
    return;
  }
  engine::Runtime rt;
  engine::graphics::GraphicsRegistry::Of(rt).SetScreenSize(kWidth, kHeight);
  const taxi::WorldBuild world = taxi::BuildWorld(rt, "city");
  if (!world.Ok() || !world.roads || world.roads->Roads().empty()) {
    state.SkipWithError(world.Ok() ? "the city has no roads" : world.error.c_str());
    return;
  }
  // Six metres above the middle of the first street, looking along it and a little down, as the chase view does.
  const auto& road = world.roads->Roads().front();
  const engine::Vec3 from = world.roads->Nodes()[road.from], to = world.roads->Nodes()[road.to];
  const engine::Vec3 along = to - from;
  const float yaw = std::atan2(along.x, along.z) * 180.0f / std::numbers::pi_v<float>;
  engine::SceneObject& eye = rt.CreateObject("Street Camera");
  eye.SetLocalPosition(from + along * 0.5f + engine::Vec3{0, 6, 0});
  eye.SetLocalRotation(engine::Quat::FromEuler({12, yaw, 0}));
  eye.AddComponent<engine::graphics::Camera>();

  engine::render::Renderer renderer;
  std::string error;
  if (!renderer.Init(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The first frames upload every mesh and texture; the figures are of the steady frame.
  for (int i = 0; i < 5; ++i) {
    rt.Frame(1.0 / 60);
    renderer.Draw(rt, kWidth, kHeight, {});
  }
  glFinish();

  std::vector<double> frameMs;
  engine::render::FrameStats stats;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    stats = renderer.Draw(rt, kWidth, kHeight, {});
    // The software driver finishes the frame's work only here; without it the time would be of queuing alone.
    glFinish();
    frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    state.PauseTiming();
    SDL_GL_SwapWindow(window.window);
    rt.Frame(1.0 / 60);
    state.ResumeTiming();
  }
  if (const char* shot = std::getenv("RENDER_BENCH_PNG"); shot && *shot) {
    renderer.Draw(rt, kWidth, kHeight, {});
    if (!renderer.WritePng(shot, kWidth, kHeight, &error)) state.SkipWithError(error.c_str());
  }
  if (frameMs.empty()) return;
  double sum = 0;
  for (double ms : frameMs) sum += ms;
  std::vector<double> sorted = frameMs;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t p99 = std::min(sorted.size() - 1, static_cast<std::size_t>(std::ceil(0.99 * sorted.size())) - 1);
  state.counters["mean_ms"] = sum / static_cast<double>(frameMs.size());
  state.counters["p99_ms"] = sorted[p99];
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["triangles"] = stats.triangles;
}
BENCHMARK(BM_DrawCityFrame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The UI drawing of a level's HUD at 1280x720 in the theme: the driving keys, the readouts, the balance and the
// minimap frame, with the pause dialog over them when the argument is 1. The UI's own cost, over a cleared frame.
void BM_DrawHudUi(benchmark::State& state) {
  BenchWindow window;
  if (!window.error.empty()) {
    state.SkipWithError(window.error.c_str());
    return;
  }
  engine::Runtime rt;
  const taxi::HudParts hud = taxi::BuildHud(rt, nullptr, {});
  hud.driveCanvas->SetActive(true);
  if (hud.hud && hud.hud->coinBar) hud.hud->coinBar->SetActive(true);
  if (state.range(0) == 1) hud.pauseDialog->SetActive(true);
  engine::render::UiRenderer ui;
  const engine::ui::Theme& theme = engine::ui::ThemeOf(rt);
  ui.SetTheme(theme);
  std::string error = "no UI font";
  bool ready = false;
  for (const std::string& font : theme.fonts) ready = ready || ui.Init(font, &error);
  if (!ready) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (int i = 0; i < 3; ++i) {
    rt.Frame(1.0 / 60);
    ui.Draw(rt, kWidth, kHeight, nullptr);
  }
  glFinish();
  int calls = 0;
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT);
    calls = ui.Draw(rt, kWidth, kHeight, nullptr);
    glFinish();
    state.PauseTiming();
    SDL_GL_SwapWindow(window.window);
    rt.Frame(1.0 / 60);
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = calls;
  state.counters["triangles"] = ui.LastTriangles();
}
BENCHMARK(BM_DrawHudUi)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
