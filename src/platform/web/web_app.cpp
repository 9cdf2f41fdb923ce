#include "platform/render/gl_api.h"  // before any other GL header

#include "platform/web/web_app.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/ad_overlay_drawer.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/desktop/sound_settings.h"
#include "platform/driving/chase_camera.h"
#include "platform/driving/on_screen_controls.h"
#include "platform/driving/player_vehicle_controller.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/launch/game_actions.h"
#include "platform/launch/run.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/services/service_hub.h"
#include "platform/services/sim_parties.h"
#include "platform/stored_settings.h"
#include "platform/touch/screen_input.h"
#include "platform/ui/button.h"
#include "platform/ui/hit_test.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/ui_walk.h"
#include "platform/video/full_screen_video.h"
#include "platform/web/web_video_presenter.h"

// The page's side of the frame loop, the storage and the statistics the page shows and its test reads.

// JavaScript, which the C++ formatter would take apart.
// clang-format off

// Waits for the browser's next animation frame; its time stamp in milliseconds.
EM_ASYNC_JS(double, TaxiNextAnimationFrame, (), {
  return await new Promise((resolve) => requestAnimationFrame(resolve));
});

// Copies the data folder to the browser's lasting storage (IndexedDB), one copy at a time: a save during a copy
// starts another once it is done, so the last save always lands.
EM_JS(void, TaxiPersist, (), {
  const state = Module.taxiPersist || (Module.taxiPersist = {running: false, again: false, done: 0});
  if (state.running) {
    state.again = true;
    return;
  }
  const run = () => {
    state.running = true;
    state.again = false;
    FS.syncfs(false, (error) => {
      state.running = false;
      if (error) console.error('taxi-web: the progress could not be stored in the browser: ' + error);
      else state.done++;
      if (state.again) run();
    });
  };
  run();
});

// The frame's length in milliseconds, for the page's own frame rate (Module.taxiStats).
EM_JS(void, TaxiFrameDrawn, (double ms), {
  const s = Module.taxiStats || (Module.taxiStats = {frames: 0, fps: 0, recent: []});
  s.frames++;
  if (s.frames === 1) {
    s.firstFrameMs = performance.now();
    console.log('taxi-web: first frame drawn ' + Math.round(s.firstFrameMs) + ' ms after navigation');
  }
  s.recent.push(ms);
  if (s.recent.length > 120) s.recent.shift();
  const sum = s.recent.reduce((a, b) => a + b, 0);
  s.fps = sum > 0 ? 1000 * s.recent.length / sum : 0;
});

// What the page's frames are spent on, in milliseconds, each a mean over the last 120 frames: the drawing's calls
// (Module.taxiStats.drawMs) and all the game's work between two animation frames (busyMs). A frame longer than
// the two waits for the browser's compositor and GPU.
EM_JS(void, TaxiFrameCost, (int drawing, double ms), {
  const s = Module.taxiStats || (Module.taxiStats = {frames: 0, fps: 0, recent: []});
  const name = drawing ? 'draw' : 'busy';
  const list = s[name + 'List'] || (s[name + 'List'] = []);
  list.push(ms);
  if (list.length > 120) list.shift();
  s[name + 'Ms'] = list.reduce((a, b) => a + b, 0) / list.length;
});

// clang-format on

namespace engine::web {
namespace {

constexpr const char* kProgram = "taxi-web";
constexpr const char* kCanvas = "#game";
// The mouse is one more finger.
constexpr int kMouseId = -1;
// Mouse events this soon after a touch are the browser's stand-ins for it.
constexpr double kTouchMouseMs = 800;
// A frame after a stall (the tab in the background) counts as this much, as on the desktop.
constexpr double kMaxFrameSeconds = 0.1;
constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};

// The page's shape decides portrait or landscape (a desktop window can be either); the device's own orientation,
// where the browser gives it, which way round.
services::Orientation PageOrientation(int width, int height) {
  EmscriptenOrientationChangeEvent status;
  const bool known = emscripten_get_orientation_status(&status) == EMSCRIPTEN_RESULT_SUCCESS;
  if (height > width) {
    return known && status.orientationIndex == EMSCRIPTEN_ORIENTATION_PORTRAIT_SECONDARY
               ? services::Orientation::PortraitUpsideDown
               : services::Orientation::Portrait;
  }
  return known && status.orientationIndex == EMSCRIPTEN_ORIENTATION_LANDSCAPE_SECONDARY
             ? services::Orientation::LandscapeRight
             : services::Orientation::LandscapeLeft;
}

std::optional<OnScreenDrivingControls::Control> HeldControlForKey(std::string_view code) {
  using Control = OnScreenDrivingControls::Control;
  if (code == "KeyW" || code == "ArrowUp") return Control::Throttle;
  if (code == "KeyS" || code == "ArrowDown" || code == "Space") return Control::Brake;
  if (code == "KeyA" || code == "ArrowLeft") return Control::Left;
  if (code == "KeyD" || code == "ArrowRight") return Control::Right;
  return std::nullopt;
}

class WebSession;
WebSession* current = nullptr;  // the page's one session, for the browser's callbacks and the test's questions

class WebSession {
 public:
  WebSession(desktop::FrameDrawer& drawer, std::ostream& err) : drawer_(drawer), err_(err) { current = this; }
  ~WebSession() { current = nullptr; }

  launch::RunHooks Hooks() {
    launch::RunHooks hooks;
    hooks.program = kProgram;
    hooks.frameSeconds = [this] { return NextFrameSeconds(); };
    hooks.started = [this](Runtime& rt) { Start(rt); };
    hooks.input = [this](Runtime& rt) { Input(rt); };
    hooks.present = [this](Runtime& rt) { Present(rt); };
    hooks.untilQuit = true;
    hooks.discardTrace = true;
    hooks.traced = [this](std::string_view kind, const nlohmann::ordered_json& fields) {
      const Runtime* rt = Runtime::CurrentOrNull();
      ads_.Inspector().See(rt ? rt->Time().realTime : 0, kind, fields);
      // The game's log lines go to the browser's console, where a developer looks.
      if (kind == "log") {
        auto text = fields.find("text");
        if (text != fields.end() && text->is_string()) std::printf("%s\n", text->get_ref<const std::string&>().c_str());
      }
    };
    return hooks;
  }

  void Listen() {
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, &WebSession::OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, &WebSession::OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, &WebSession::OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, &WebSession::OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, &WebSession::OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebSession::OnMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebSession::OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebSession::OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebSession::OnKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, &WebSession::OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebSession::OnFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, &WebSession::OnFocus);
  }

  // The visible centre of a UI object in CSS pixels from the canvas' top left, where a finger would touch it.
  bool VisibleCentre(const SceneObject* object, double& x, double& y) {
    if (!rt_ || !object) return false;
    bool found = false;
    for (const ui::ScreenLayer* layer : ui::LayersBackToFront(*rt_)) {
      ui::WalkLayer(*layer, ui::Vec2{static_cast<float>(width_), static_cast<float>(height_)},
                    [&](const ui::UiNode& node) {
                      if (found || node.object != object) return;
                      const ui::Rect r = ui::Intersect(node.rect, node.clip);
                      if (r.width <= 0 || r.height <= 0) return;
                      found = true;
                      x = (r.x + r.width / 2) / ratio_;
                      y = (static_cast<float>(height_) - (r.y + r.height / 2)) / ratio_;
                    });
      if (found) break;
    }
    return found;
  }

  // Whether a finger at that point (CSS pixels) would press `button`: nothing lies in front of it there.
  bool Frontmost(const ui::Button& button, double x, double y) const {
    return rt_ && ui::HitTest(*rt_, static_cast<float>(x * ratio_), static_cast<float>(y * ratio_), width_, height_) ==
                      &button;
  }

  // The centre of the full-screen ad's close button in CSS pixels, when one is on screen.
  bool AdCloseCentre(double& x, double& y) const {
    if (!ads_.FullScreenShowing()) return false;
    const desktop::AdRect r = desktop::CloseButtonRect(width_, height_);
    x = (r.x + r.width / 2) / ratio_;
    y = (r.y + r.height / 2) / ratio_;
    return true;
  }

  Runtime* World() const { return rt_; }

 private:
  struct Size {
    int width = 0, height = 0;
  };

  void Start(Runtime& rt) {
    rt_ = &rt;
    // Every save of progress reaches the browser's lasting storage; the analytics queue beside it rides along.
    rt.SetSaveListener([](const StoredSettings::SaveOutcome& outcome) {
      if (outcome.ok) TaxiPersist();
    });
    video::FullScreenVideo::Of(rt).SetPresenter(video_);
    std::string error;
    if (audio_.Open(&error))
      audio_.SetVolumes(desktop::LoadVolumes(rt.Settings()));
    else
      err_ << kProgram << ": no sound: " << error << "\n";
    Resize();
  }

  double NextFrameSeconds() {
    if (last_ >= 0) TaxiFrameCost(0, emscripten_get_now() - frameStartMs_);
    const double now = TaxiNextAnimationFrame();
    frameStartMs_ = emscripten_get_now();
    if (last_ < 0) {
      last_ = now;
      return 1.0 / 60;
    }
    const double ms = now - last_;
    last_ = now;
    drawer_.FrameTook(static_cast<float>(ms));
    TaxiFrameDrawn(ms);
    return std::clamp(ms / 1000, 0.0, kMaxFrameSeconds);
  }

  // The canvas' backing store follows its CSS size times the device pixel ratio: sharp on a phone's dense screen,
  // and a turned phone gets the other layout.
  void Resize() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    ratio_ = static_cast<float>(std::max(emscripten_get_device_pixel_ratio(), 0.5));
    const int w = std::max(1, static_cast<int>(std::lround(cssWidth * ratio_)));
    const int h = std::max(1, static_cast<int>(std::lround(cssHeight * ratio_)));
    if (w == width_ && h == height_) return;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size(kCanvas, w, h);
  }

  void Input(Runtime& rt) {
    Resize();
    graphics::GraphicsRegistry::Of(rt).SetScreenSize(width_, height_);
    // What the game asks of the device's orientation (the rate dialog's two layouts) follows the page.
    services::ServiceHub::Of(rt).SimulatedScreen().SetOrientation(PageOrientation(width_, height_));
    if (focusChanged_) {
      focusChanged_ = false;
      Focus(rt, focused_);
    }
    for (const Action& a : actions_) Act(rt, a);
    actions_.clear();
    if (cancelVideo_) {
      cancelVideo_ = false;
      if (video_->Playing()) {
        video::FullScreenVideo& player = video::FullScreenVideo::Of(rt);
        rt.Dispatch(&player, "video input", [&] { player.UserInput(); });
      }
    }
    screen_.Apply(rt, width_, height_);
  }

  enum class Action { Pause, CameraView };

  void Act(Runtime& rt, Action action) {
    if (action == Action::Pause) {
      if (!launch::ResumeGame(rt)) launch::PauseGame(rt);
      return;
    }
    if (ChaseCamera* camera = rt.FindFirstActive<ChaseCamera>())
      rt.Dispatch(camera, "next view", [&] { camera->NextView(); });
  }

  // The page hidden or left pauses a level being played and mutes the sound, as focus loss does on the desktop.
  void Focus(Runtime& rt, bool focused) {
    if (rt.Device().focused == focused) return;
    rt.SetFocus(focused);
    audio_.SetMuted(!focused);
    if (focused) return;
    screen_.ReleaseAll();
    launch::PauseGame(rt);
    // A phone's browser may end a hidden page without another word: what is stored goes to lasting storage now.
    rt.Settings().Save();
    TaxiPersist();
  }

  void Present(Runtime& rt) {
    if (const WebVideoPresenter::Frame* frame = video_->Picture())
      drawer_.SetFullScreenPicture(frame->rgba.data(), frame->width, frame->height, video_->Revision());
    else
      drawer_.SetFullScreenPicture(video_->Playing() ? kBlack : nullptr, 1, 1, 0);
    ads_.Update(services::ServiceHub::Of(rt).Sim(), width_, height_);
    const double drawStart = emscripten_get_now();
    drawer_.Draw(rt, width_, height_);
    adDrawer_.Draw(ads_, width_, height_);
    TaxiFrameCost(1, emscripten_get_now() - drawStart);
    if (std::string note = adDrawer_.TakeNote(); !note.empty()) rt.Log(note);
    // The game's sound pauses under a full-screen ad and while the page is hidden, as on a phone.
    audio_.SetMuted(!rt.Device().focused || ads_.FullScreenShowing());
    audio_.Submit(rt);
  }

  // A press that only starts the video's cancel, or one the ads take, goes no further.
  bool TakenBeforeTheGame(float x, float y, bool down, bool up) {
    if (down && video_->Playing()) {
      cancelVideo_ = true;
      return true;
    }
    if (down) {
      // Which full-screen ad was up when the press began, so that an ad appearing meanwhile takes no click from it.
      const desktop::AdOverlay::Press press = ads_.PressAt(x, y);
      if (press.onOverlay) {
        adPress_ = press;
        return true;
      }
    }
    if (up && adPress_ && rt_) {
      ads_.Release(services::ServiceHub::Of(*rt_).Sim(), *adPress_, x, y);
      adPress_.reset();
      return true;
    }
    return false;
  }

  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* self = static_cast<WebSession*>(user);
    self->lastTouchMs_ = emscripten_get_now();
    using Phase = touch::ScreenInput::Phase;
    const Phase phase = type == EMSCRIPTEN_EVENT_TOUCHSTART  ? Phase::Down
                        : type == EMSCRIPTEN_EVENT_TOUCHMOVE ? Phase::Move
                        : type == EMSCRIPTEN_EVENT_TOUCHEND  ? Phase::Up
                                                             : Phase::Cancel;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const float x = static_cast<float>(t.targetX) * self->ratio_;
      const float y = static_cast<float>(t.targetY) * self->ratio_;
      if (self->TakenBeforeTheGame(x, y, phase == Phase::Down, phase == Phase::Up)) continue;
      self->screen_.Pointer(static_cast<int>(t.identifier), phase, x, y);
    }
    return EM_TRUE;  // no emulated mouse events, no scrolling or zooming
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* self = static_cast<WebSession*>(user);
    if (e->button != 0) return EM_FALSE;
    // A browser may follow a tap with the mouse events it stands for: the tap was already taken as a touch.
    if (emscripten_get_now() - self->lastTouchMs_ < kTouchMouseMs) return EM_TRUE;
    using Phase = touch::ScreenInput::Phase;
    const Phase phase = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? Phase::Down
                        : type == EMSCRIPTEN_EVENT_MOUSEUP ? Phase::Up
                                                           : Phase::Move;
    // Moves and releases count only for a press that began on the canvas.
    if (phase != Phase::Down && !self->mouseDown_) return EM_FALSE;
    self->mouseDown_ = phase != Phase::Up;
    const float x = static_cast<float>(e->targetX) * self->ratio_;
    const float y = static_cast<float>(e->targetY) * self->ratio_;
    if (self->TakenBeforeTheGame(x, y, phase == Phase::Down, phase == Phase::Up)) return EM_TRUE;
    self->screen_.Pointer(kMouseId, phase, x, y);
    return EM_TRUE;
  }

  static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* self = static_cast<WebSession*>(user);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    const std::string_view code(e->code);
    if (down && !e->repeat && self->video_->Playing()) {
      self->cancelVideo_ = true;
      return EM_TRUE;
    }
    if (auto control = HeldControlForKey(code)) {
      self->screen_.Key(*control, down);
      return EM_TRUE;  // the arrows and space do not scroll the page
    }
    if (!down || e->repeat) return EM_FALSE;
    if (code == "Escape") {
      self->actions_.push_back(Action::Pause);
      return EM_TRUE;
    }
    if (code == "KeyC") {
      self->actions_.push_back(Action::CameraView);
      return EM_TRUE;
    }
    if (code == "F4") {
      self->ads_.Inspector().visible = !self->ads_.Inspector().visible;
      return EM_TRUE;
    }
    if (code == "F3") {
      self->diagnostics_ = !self->diagnostics_;
      self->drawer_.SetDiagnostics(self->diagnostics_);
      return EM_TRUE;
    }
    return EM_FALSE;
  }

  static EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto* self = static_cast<WebSession*>(user);
    self->SetFocused(!e->hidden);
    return EM_FALSE;
  }

  static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent*, void* user) {
    static_cast<WebSession*>(user)->SetFocused(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
  }

  // Applied at the next frame's input step; while the page is hidden no frame comes, so a hidden page also stores
  // its progress at once.
  void SetFocused(bool focused) {
    focused_ = focused;
    focusChanged_ = true;
    if (!focused && rt_) {
      rt_->Settings().Save();
      TaxiPersist();
    }
  }

  desktop::FrameDrawer& drawer_;
  std::ostream& err_;
  Runtime* rt_ = nullptr;
  touch::ScreenInput screen_;
  desktop::AdOverlay ads_;
  desktop::AdOverlayDrawer adDrawer_{kPackedFont};
  desktop::AudioOutput audio_;
  std::shared_ptr<WebVideoPresenter> video_ = std::make_shared<WebVideoPresenter>();
  std::optional<desktop::AdOverlay::Press> adPress_;
  std::vector<Action> actions_;
  int width_ = 0, height_ = 0;
  float ratio_ = 1;
  double last_ = -1;
  double lastTouchMs_ = -1e9;
  double frameStartMs_ = 0;
  bool mouseDown_ = false;
  bool focused_ = true;
  bool focusChanged_ = false;
  bool cancelVideo_ = false;
  bool diagnostics_ = false;
};

}  // namespace

int RunWeb(const launch::RunOptions& options, const launch::GameEntry& game, std::ostream& err,
           std::unique_ptr<desktop::FrameDrawer> drawer) {
  EmscriptenWebGLContextAttributes attributes;
  emscripten_webgl_init_context_attributes(&attributes);
  attributes.majorVersion = 2;
  attributes.minorVersion = 0;
  attributes.alpha = EM_FALSE;
  attributes.depth = EM_TRUE;
  attributes.stencil = EM_TRUE;
  // The 3D world is drawn off screen and copied onto the canvas, which a multisampled canvas would refuse.
  attributes.antialias = EM_FALSE;
  attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
  const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
  if (context <= 0 || emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
    err << kProgram << ": this browser offers no WebGL 2 on the page's canvas\n";
    return kExitNoGl;
  }
  if (!drawer) drawer = std::make_unique<desktop::ClearColorDrawer>();
  int code;
  {
    WebSession session(*drawer, err);
    session.Listen();
    code = launch::Run(options, game, err, session.Hooks());
  }
  drawer.reset();
  emscripten_webgl_destroy_context(context);
  return code;
}

}  // namespace engine::web

// Questions the page's test asks between frames.
extern "C" {

// The visible centre of the button `target` ("Type.Method") would press, in CSS pixels from the canvas' top left;
// `argument` empty for any. 1 and the point in xy[0], xy[1] when there is one and a tap there would reach it (no
// overlay in front), else 0.
EMSCRIPTEN_KEEPALIVE int taxi_button_centre(const char* target, const char* argument, double* xy) {
  using namespace engine::web;
  engine::Runtime* rt = current ? current->World() : nullptr;
  if (!rt) return 0;
  std::optional<std::string> arg;
  if (argument && *argument) arg = argument;
  const engine::ui::Button* button = engine::ui::FindPressable(*rt, target, arg);
  return button && current->VisibleCentre(&button->Object(), xy[0], xy[1]) && current->Frontmost(*button, xy[0], xy[1])
             ? 1
             : 0;
}

// The visible centre of the UI object at `path` (names from a root), as taxi_button_centre gives it.
EMSCRIPTEN_KEEPALIVE int taxi_object_centre(const char* path, double* xy) {
  using namespace engine::web;
  engine::Runtime* rt = current ? current->World() : nullptr;
  const engine::SceneObject* object = rt ? rt->FindByPath(path) : nullptr;
  return object && object->ActiveInHierarchy() && current->VisibleCentre(object, xy[0], xy[1]) ? 1 : 0;
}

// The world position and heading (degrees about the vertical) of the car the on-screen driving controls drive, in
// xyzh; 1 when there is one, else 0.
EMSCRIPTEN_KEEPALIVE int taxi_driven_car(double* xyzh) {
  using namespace engine::web;
  engine::Runtime* rt = current ? current->World() : nullptr;
  engine::OnScreenDrivingControls* controls = rt ? rt->FindFirstActive<engine::OnScreenDrivingControls>() : nullptr;
  engine::PlayerVehicleController* driven = controls ? controls->Driven() : nullptr;
  if (!driven) return 0;
  const engine::Vec3 p = driven->Object().WorldPosition();
  xyzh[0] = p.x;
  xyzh[1] = p.y;
  xyzh[2] = p.z;
  xyzh[3] = driven->Object().WorldRotation().ToEuler().y;
  return 1;
}

// The centre of the full-screen ad's close button in xy (CSS pixels); 1 while such an ad is on screen, else 0.
EMSCRIPTEN_KEEPALIVE int taxi_full_screen_ad_close(double* xy) {
  using namespace engine::web;
  return current && current->AdCloseCentre(xy[0], xy[1]) ? 1 : 0;
}

// The orientation the game is told, as Orientation's index (0 portrait ... 3 landscape right); -1 before the game
// runs.
EMSCRIPTEN_KEEPALIVE int taxi_orientation() {
  using namespace engine::web;
  engine::Runtime* rt = current ? current->World() : nullptr;
  return rt ? static_cast<int>(engine::services::ServiceHub::Of(*rt).Screen().Current()) : -1;
}

// A stored integer setting, or `fallback` when there is none (the page's test checks that progress outlives a
// reload).
EMSCRIPTEN_KEEPALIVE int taxi_stored_int(const char* key, int fallback) {
  using namespace engine::web;
  engine::Runtime* rt = current ? current->World() : nullptr;
  return rt && rt->Settings().HasKey(key) ? rt->Settings().GetInt(key, fallback) : fallback;
}
}
