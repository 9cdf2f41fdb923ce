/*
 * Runs the game in a desktop window: reads the command line, opens the window and the sound, and
 * gives launch::Run a set of hooks that bring SDL events in and send frames and sound out.
 * RunDesktop owns the SDL objects and a DesktopSession, whose input hook turns events into driving
 * state, button presses and ad actions, and whose present hook draws the game, then the ads, and
 * swaps. A press on a button or an ad is remembered when it goes down and becomes a click only at
 * its release. Order of destruction matters: GL objects and controllers must go before the window
 * and SDL.
 */
#include "platform/desktop/desktop_app.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/ui/hit_test.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <ostream>
#include <sstream>
#include <string_view>
#include <utility>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "platform/desktop/ad_overlay.h"
#include "platform/desktop/ad_overlay_drawer.h"
#include "platform/desktop/audio_mixer.h"
#include "platform/desktop/desktop_input.h"
#include "platform/desktop/game_window.h"
#include "platform/desktop/key_map.h"
#include "platform/desktop/pointer_hit_test.h"
#include "platform/desktop/sound_settings.h"
#include "platform/desktop/video_presenter.h"
#include "platform/graphics/graphics_registry.h"
#include "platform/launch/run.h"
#include "platform/launch/script.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_walk.h"
#include "platform/video/full_screen_video.h"

namespace engine::desktop {
namespace {

constexpr const char* kProgram = "taxi";
// Without vsync (or where the display ignores it, as a virtual one does) frames would spin the CPU.
constexpr double kMinFrameSeconds = 1.0 / 250;
// Frame times kept for the diagnostics.
constexpr std::size_t kFrameHistory = 120;
// Shown while a video plays before its first frame has been decoded.
constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};

// Splits at the first x and wants a whole number from 64 to 16384 on both sides, so "1280x720"
// passes and "1280x720x2" fails on its second half. Width may already be overwritten when height
// fails, so a caller must not go on with the values after false.
bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  auto parse = [](const char* begin, const char* end, int& out) {
    auto [ptr, ec] = std::from_chars(begin, end, out);
    // `ptr == end` refuses trailing characters as in "720p", and `ec` catches a number too large
    // for an int.
    return begin != end && ec == std::errc() && ptr == end && out >= 64 && out <= 16384;
  };
  return parse(text.data(), text.data() + x, width) && parse(text.data() + x + 1, text.data() + text.size(), height);
}

// Everything the window adds to a run: events in, frames and sound out.
class DesktopSession {
 public:
  // Keeps references to all five arguments, so they must outlive the session; RunDesktop declares
  // them outside the session's scope.
  DesktopSession(const DesktopOptions& options, GameWindow& window, AudioOutput& audio, FrameDrawer& drawer,
                 std::ostream& err)
      : options_(options), window_(window), audio_(audio), drawer_(drawer), err_(err) {}

  static std::string SaveNotice(const StoredSettings::SaveOutcome& failure) {
    return failure.diskFull ? std::string("Progress could not be saved: the disk is full")
                            : "Progress could not be saved: " + failure.reason;
  }

  // The hooks capture `this`, so the session has to stay in place until launch::Run has returned.
  launch::RunHooks Hooks() {
    launch::RunHooks hooks;
    hooks.program = kProgram;
    hooks.frameSeconds = [this] { return NextFrameSeconds(); };
    hooks.input = [this](Runtime& rt) { Input(rt); };
    hooks.present = [this](Runtime& rt) { Present(rt); };
    hooks.ended = [this](Runtime& rt) { Ended(rt); };
    hooks.started = [this](Runtime& rt) {
      video::FullScreenVideo::Of(rt).SetPresenter(video_);
      // A desktop opens addresses, tells the time and sees the network as the system does (unless the
      // configuration keeps a simulation).
      services::ServiceHub::Of(rt).UseSystemParties();
    };
    hooks.window = [this](Runtime& rt, const launch::ScriptCommand& cmd) { return WindowCommand(rt, cmd); };
    hooks.untilQuit = true;
    hooks.discardTrace = true;
    // The inspector is fed from the trace as records are made. A record that comes while no
    // runtime is current is stamped 0.
    hooks.traced = [this](std::string_view kind, const nlohmann::ordered_json& fields) {
      const Runtime* rt = Runtime::CurrentOrNull();
      ads_.Inspector().See(rt ? rt->Time().realTime : 0, kind, fields);
    };
    return hooks;
  }

  // Asked after the run, when RunDesktop turns a failed picture into the exit code.
  bool ScreenshotFailed() const { return screenshotFailed_; }

 private:
  // Measures the time since the previous call, waits when the frame came too soon, and returns the
  // length the game should advance by.
  double NextFrameSeconds() {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    // Zero marks the first call, which has no earlier frame to measure from and reports a nominal
    // sixtieth of a second.
    if (last_ == 0) {
      last_ = now;
      return 1.0 / 60;
    }
    double seconds = static_cast<double>(now - last_) / frequency;
    // The shortest frame is 4 ms. With 1.5 ms gone, 2.5 remain and the cast asks for 2. A sleep is
    // inexact, so the time is read again afterwards instead of being assumed.
    if (seconds < kMinFrameSeconds) {
      SDL_Delay(static_cast<Uint32>((kMinFrameSeconds - seconds) * 1000));
      now = SDL_GetPerformanceCounter();
      seconds = static_cast<double>(now - last_) / frequency;
    }
    last_ = now;
    // The history and the drawer get the real length; only the returned value is clamped. A long
    // stall therefore shows in the diagnostics while the game advances by kMaxFrameSeconds at
    // most.
    frameMs_.push_back(static_cast<float>(seconds * 1000));
    drawer_.FrameTook(static_cast<float>(seconds * 1000));
    if (frameMs_.size() > kFrameHistory) frameMs_.pop_front();
    return ClampFrameSeconds(seconds);
  }

  // Runs once, from the first input step. The stored volumes are loaded before the panel is built,
  // because the panel is given the current ones to start from.
  void Start(Runtime& rt) {
    started_ = true;
    audio_.SetVolumes(LoadVolumes(rt.Settings()));
    // A change is heard at once and stored in the settings. The callback holds `rt` by reference,
    // so it must not be called after the runtime is gone.
    panel_.Build(rt, audio_.GetVolumes(), [this, &rt](const Volumes& v) {
      audio_.SetVolumes(v);
      StoreVolumes(rt.Settings(), v);
    });
  }

  void Input(Runtime& rt) {
    if (!started_) Start(rt);
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(rt, e);
    // Applied once after the queue is empty, so several key events within a frame reach the game
    // as their final state.
    driving_.Apply(rt);
    // What the game asks of its screen (a camera's aspect, what a camera sees) follows the window.
    int w = 0, h = 0;
    window_.DrawableSize(&w, &h);
    graphics::GraphicsRegistry::Of(rt).SetScreenSize(w, h);
  }

  // Routes one event. Actions that are held go to driving_ on both press and release, other
  // actions run once on the press, and pointer events go on to the ads, sliders and buttons.
  void Handle(Runtime& rt, const SDL_Event& e) {
    // A click, a key or a gamepad button cancels a full-screen video that may be cancelled; the game does not see it.
    const bool press = (e.type == SDL_KEYDOWN && !e.key.repeat) || e.type == SDL_MOUSEBUTTONDOWN ||
                       e.type == SDL_FINGERDOWN || e.type == SDL_CONTROLLERBUTTONDOWN;
    // Only the press is swallowed. Its release still reaches the switch, where PointerUp and
    // FingerUp both cope with a release that has no recorded press.
    if (press && video_->Playing()) {
      video::FullScreenVideo& player = video::FullScreenVideo::Of(rt);
      rt.Dispatch(&player, "video input", [&] { player.UserInput(); });
      return;
    }
    switch (e.type) {
      case SDL_QUIT:
        rt.RequestQuit();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) Focus(rt, false);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) Focus(rt, true);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (auto action = ActionForKey(e.key.keysym.sym)) {
          // Held actions need the release as well. The others ignore key repeats, so keeping C
          // down changes the camera view once.
          if (IsHeld(*action))
            driving_.SetKey(*action, e.type == SDL_KEYDOWN);
          else if (e.type == SDL_KEYDOWN && !e.key.repeat)
            Act(rt, *action, false);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT) break;
        if (e.button.which != SDL_TOUCH_MOUSEID) ++rt.Input().touchesBegan;  // a finger counted itself
        // A finger holds pedals by its own events (several at once); its copy as a mouse only clicks.
        PointerDown(rt, e.button.x, e.button.y, e.button.which != SDL_TOUCH_MOUSEID);
        break;
      case SDL_MOUSEMOTION:
        // Motion matters only while a slider is being dragged; hovering is read from the mouse
        // state in Present.
        if (dragging_) DragTo(rt, e.motion.x);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) PointerUp(rt, e.button.x, e.button.y);
        break;
      case SDL_FINGERDOWN:
        ++rt.Input().touchesBegan;
        FingerDown(rt, e.tfinger.fingerId, e.tfinger.x, e.tfinger.y);
        break;
      case SDL_FINGERUP:
        FingerUp(rt, e.tfinger.fingerId);
        break;
      case SDL_CONTROLLERDEVICEADDED:
        // The session owns the pads it opens: ClosePad closes one that is unplugged, the
        // destructor those that remain. One that cannot be opened is ignored.
        if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        ClosePad(e.cdevice.which);
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (auto action = ActionForControllerButton(static_cast<SDL_GameControllerButton>(e.cbutton.button))) {
          if (IsHeld(*action))
            driving_.SetButton(*action, e.type == SDL_CONTROLLERBUTTONDOWN);
          else if (e.type == SDL_CONTROLLERBUTTONDOWN)
            Act(rt, *action, true);
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        // Any axis event makes ReadPad read all three axes again. The lookup gives null for a pad
        // that is not open, which ReadPad accepts.
        ReadPad(SDL_GameControllerFromInstanceID(e.caxis.which));
        break;
      default:
        break;
    }
  }

  // Runs the actions that happen once per press. Both callers send held actions to driving_ before
  // this, so the default case has nothing to do.
  void Act(Runtime& rt, Action action, bool fromGamepad) {
    switch (action) {
      case Action::Reset:
        driving_.PressReset(fromGamepad);
        break;
      case Action::CameraView:
        NextCameraView(rt);
        break;
      case Action::Pause:
        PressPauseOrResume(rt);
        break;
      case Action::Diagnostics:
        diagnostics_ = !diagnostics_;
        drawer_.SetDiagnostics(diagnostics_);
        // Present stops rewriting the title once diagnostics are off, so the last figures would
        // stay in it without this.
        if (!diagnostics_) window_.SetTitle("Taxi");
        break;
      case Action::Settings:
        panel_.SetVisible(rt, !panel_.Visible());
        break;
      case Action::Fullscreen:
        window_.ToggleFullscreen();
        break;
      case Action::AdInspector:
        ads_.Inspector().visible = !ads_.Inspector().visible;
        break;
      default:
        break;
    }
  }

  // Focus lost while a level is played pauses it (its pause button is up) and mutes the sound either way.
  void Focus(Runtime& rt, bool focused) {
    // A window manager repeats focus it already gave; the game hears changes only.
    if (rt.Device().focused == focused) return;
    rt.SetFocus(focused);
    audio_.SetMuted(!focused);
    if (!focused) {
      // Keys let go while another window has the focus send no event here, so throttle or steering
      // would stay on after the switch.
      driving_.ReleaseAll();
      // Get may give null for a finger's button, and then there is nothing to release. The map is
      // emptied after the loop, so the later lift of these fingers is ignored by FingerUp.
      for (auto& [finger, held] : fingers_)
        if (ui::Button* button = held.Get()) rt.Dispatch(button, "focus release", [&] { button->Release(); });
      fingers_.clear();
      if (ui::Button* button = pressed_.Get(); button && button->Held())
        rt.Dispatch(button, "focus release", [&] { button->Release(); });
      // The pause key's PressPauseOrResume would not do here, since losing the focus must not
      // resume a game that is already paused.
      PressPause(rt);
    }
  }

  // Pointer coordinates in drawable pixels (they differ from window points on high-density screens).
  void ToPixels(int x, int y, float& px, float& py, int& width, int& height) const {
    // A 1280 point wide window with 2560 drawable pixels turns x 100 into 200. The sizes are held
    // at 1 or more below so that the division cannot be by zero.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_.Handle(), &ww, &wh);
    window_.DrawableSize(&width, &height);
    px = static_cast<float>(x) * static_cast<float>(width) / static_cast<float>(std::max(ww, 1));
    py = static_cast<float>(y) * static_cast<float>(height) / static_cast<float>(std::max(wh, 1));
  }

  // The button under the mouse while no button is held and the window has the mouse (none under an ad).
  ui::Button* HoveredButton(Runtime& rt) const {
    if (pressed_.Get() || SDL_GetMouseFocus() != window_.Handle()) return nullptr;
    int x = 0, y = 0;
    // The mouse state comes in window points like the events, so it needs the same scaling before
    // the ads and the hit test can use it.
    SDL_GetMouseState(&x, &y);
    float px, py;
    int w, h;
    ToPixels(x, y, px, py, w, h);
    if (ads_.Takes(px, py)) return nullptr;
    return ui::HitTest(rt, px, py, w, h);
  }

  // A held control under a finger (window-relative 0..1 coordinates) is held until that finger lifts.
  void FingerDown(Runtime& rt, SDL_FingerID finger, float fx, float fy) {
    // Finger positions are fractions of the window, so they scale straight to drawable pixels
    // without ToPixels: 0.5 across a 2560 pixel drawable is 1280.
    int w = 0, h = 0;
    window_.DrawableSize(&w, &h);
    const float px = fx * static_cast<float>(w), py = fy * static_cast<float>(h);
    if (ads_.Takes(px, py)) return;
    ui::Button* button = ui::HitTest(rt, px, py, w, h);
    // Other buttons are left to the mouse copy of the touch, which makes the click; pressing them
    // here too would act twice.
    if (!button || !button->Holdable()) return;
    rt.Dispatch(button, "finger hold", [&] { button->Press(); });
    fingers_[finger] = button;
  }

  // Lets go wherever the finger lifts, even off the button. A finger with no entry, because it
  // landed on an ad or on nothing that can be held, is ignored.
  void FingerUp(Runtime& rt, SDL_FingerID finger) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) return;
    if (ui::Button* button = it->second.Get()) rt.Dispatch(button, "finger release", [&] { button->Release(); });
    fingers_.erase(it);
  }

  // Offers the press to the ads, then to sliders, then to buttons, and records which one took it
  // for PointerUp to finish. `mayHold` is false for the mouse copy of a finger, whose own event
  // already holds the pedal.
  void PointerDown(Runtime& rt, int x, int y, bool mayHold) {
    float px, py;
    int w, h;
    ToPixels(x, y, px, py, w, h);
    // Ads lie over the game's UI: a press on one is the ad's alone.
    press_ = ads_.PressAt(px, py);
    if (press_.onOverlay) return;
    ui::Rect rect;
    if (ui::Slider* slider = SliderHitTest(rt, px, py, w, h, &rect)) {
      // The rectangle is kept from the press, so the drag goes on when the pointer leaves the
      // slider. Moving to x at once lets a plain click on the track set the value.
      slider_ = slider;
      sliderRect_ = rect;
      dragging_ = true;
      DragTo(rt, x);
      return;
    }
    ui::Button* button = ui::HitTest(rt, px, py, w, h);
    // Stored even when null, so that a press on empty screen replaces whatever was remembered
    // before.
    pressed_ = button;
    if (button && mayHold && button->Holdable()) rt.Dispatch(button, "pointer hold", [&] { button->Press(); });
  }

  // Only x counts. With the slider at 400 and 200 pixels wide, a pointer at 450 sets 0.25, and
  // positions beyond either end are clamped to 0 or 1.
  void DragTo(Runtime& rt, int x) {
    ui::Slider* slider = slider_.Get();
    // The slider may be gone since the press, and a rectangle without width would divide by zero.
    if (!slider || sliderRect_.width <= 0) return;
    float px, py;
    int w, h;
    ToPixels(x, 0, px, py, w, h);
    const float t = std::clamp((px - sliderRect_.x) / sliderRect_.width, 0.0f, 1.0f);
    rt.Dispatch(slider, "slider drag", [&] { slider->SetNormalizedValue(t); });
  }

  // A click is a press and a release on the same button, as on any desktop.
  void PointerUp(Runtime& rt, int x, int y) {
    // A drag ends with the release wherever it lands; its value was already set by the moves.
    dragging_ = false;
    slider_ = nullptr;
    // Taking the press and leaving an empty one behind makes sure that a second release cannot act
    // on it again.
    const AdOverlay::Press press = std::exchange(press_, AdOverlay::Press{});
    // The overlay alone finishes a press it took, even when the pointer has since moved off the
    // ad; AdOverlay::Release decides whether that still counts.
    if (press.onOverlay) {
      float px, py;
      int w, h;
      ToPixels(x, y, px, py, w, h);
      ads_.Release(services::ServiceHub::Of(rt).Sim(), press, px, py);
      return;
    }
    // Forgotten before any callback runs, so what the button does cannot find a stale press here.
    ui::Button* pressed = pressed_.Get();
    pressed_ = nullptr;
    if (!pressed) return;
    // A held pedal is let go whatever the release lands on; a click needs the game to take the release.
    if (pressed->Held()) rt.Dispatch(pressed, "pointer release", [&] { pressed->Release(); });
    if (!ads_.GameTakesRelease(press)) return;
    float px, py;
    int w, h;
    ToPixels(x, y, px, py, w, h);
    // A press that is dragged off its button and let go elsewhere makes no click. The test runs
    // after the hold's release, so it sees the UI as that release left it.
    if (ui::HitTest(rt, px, py, w, h) != pressed) return;
    rt.Dispatch(pressed, "click", [&] { pressed->Click(); });
  }

  // Present and Screenshot both draw the ads through here, so a picture shows them too. A drawing
  // failure reaches the log once, because TakeNote empties the note.
  void DrawAds(Runtime& rt, int w, int h) {
    adDrawer_.Draw(ads_, w, h);
    if (std::string note = adDrawer_.TakeNote(); !note.empty()) rt.Log(note);
  }

  void ReadPad(SDL_GameController* pad) {
    if (!pad) return;
    // SDL reports -32768 to 32767, so full left divides to slightly less than -1; the clamps below
    // bring it back into range.
    auto axis = [&](SDL_GameControllerAxis a) {
      return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f;
    };
    // A resting stick is never quite centred.
    float steering = axis(SDL_CONTROLLER_AXIS_LEFTX);
    // Below the threshold steering is 0, above it the value passes unscaled: 0.1 gives 0 and 0.2
    // stays 0.2.
    if (std::fabs(steering) < 0.15f) steering = 0;
    driving_.SetAnalog(std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f, 1.0f),
                       std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f, 1.0f),
                       std::clamp(steering, -1.0f, 1.0f));
  }

  // The removal event carries the joystick's instance id, unlike the added event, whose number is
  // a device index for opening it. The pads are therefore compared by instance id.
  void ClosePad(SDL_JoystickID id) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
      SDL_GameControllerClose(*it);
      pads_.erase(it);
      // An unplugged pad sends no more axis events, so a trigger held at that moment would
      // otherwise keep the throttle on.
      driving_.SetAnalog(0, 0, 0);
      return;
    }
  }

  // Builds the frame back to front: the game with any video picture, the ads, then the save
  // notice. Sound, title and the swap follow.
  void Present(Runtime& rt) {
    int w = 0, h = 0;
    window_.DrawableSize(&w, &h);
    // There are three cases: a decoded frame is shown as it is, a playing video without one yet
    // gets a single black pixel, and with no video the picture is null.
    if (const video::VideoFrame* frame = video_->Picture())
      drawer_.SetFullScreenPicture(frame->rgba.data(), frame->width, frame->height, video_->Revision());
    else
      drawer_.SetFullScreenPicture(video_->Playing() ? kBlack : nullptr, 1, 1, 0);
    // Comes before HoveredButton and DrawAds, which both read this view. The next input step tests
    // its presses against it as well, so a click is judged by the ads that were on screen.
    ads_.Update(services::ServiceHub::Of(rt).Sim(), w, h);
    drawer_.SetPointer(pressed_.Get(), HoveredButton(rt));
    drawer_.Draw(rt, w, h);
    DrawAds(rt, w, h);
    // Until a later save succeeds, the player is told that progress is not reaching the disk.
    if (rt.SavesFailing()) adDrawer_.DrawNotice(SaveNotice(rt.LastSaveFailure()), w, h);
    // The game's sound pauses under a full-screen ad, as on a phone, and comes back with it gone.
    audio_.SetMuted(!rt.Device().focused || ads_.FullScreenShowing());
    // Submit passes the muted flag along with the frame's voices, so it has to follow SetMuted for
    // the change to count in this frame.
    audio_.Submit(rt);
    // The title changes at most twice a second and shows the mean of the kept frames: 16.7 ms
    // reads as 60 fps.
    if (diagnostics_ && rt.Time().realTime - titleAt_ >= 0.5 && !frameMs_.empty()) {
      titleAt_ = rt.Time().realTime;
      float sum = 0;
      for (float ms : frameMs_) sum += ms;
      const float mean = sum / static_cast<float>(frameMs_.size());
      char title[96];
      std::snprintf(title, sizeof title, "Taxi - %.0f fps, %.1f ms, %dx%d", mean > 0 ? 1000 / mean : 0.0f, mean, w, h);
      window_.SetTitle(title);
    }
    window_.Swap();
    // Taken after the swap, so the time since launch includes putting the first frame on screen.
    if (!firstFrameLogged_) {
      firstFrameLogged_ = true;
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - options_.launched);
      const std::string line = "taxi: first frame drawn " + std::to_string(ms.count()) + " ms after launch";
      rt.Log(line);
      if (options_.verbose) err_ << line << "\n";
    }
  }

  // A picture that fails here only sets a flag, since the run is already over; RunDesktop reads it
  // for the exit code.
  void Ended(Runtime& rt) {
    if (!options_.screenshot) return;
    std::string error;
    if (!Screenshot(rt, options_.screenshot->string(), &error)) {
      err_ << kProgram << ": --screenshot " << options_.screenshot->string() << ": " << error << "\n";
      screenshotFailed_ = true;
    }
  }

  // What the last frame showed, drawn again (the back buffer after a swap holds nothing defined) and written as PNG.
  bool Screenshot(Runtime& rt, const std::string& path, std::string* error) {
    int w = 0, h = 0;
    window_.DrawableSize(&w, &h);
    // Uses the ads as the last Update left them, so the picture matches the last frame presented.
    drawer_.Draw(rt, w, h);
    DrawAds(rt, w, h);
    // Until a later save succeeds, the player is told that progress is not reaching the disk.
    if (rt.SavesFailing()) adDrawer_.DrawNotice(SaveNotice(rt.LastSaveFailure()), w, h);
    // The pixels are read before any swap, while the back buffer still holds this drawing.
    return WritePng(path, w, h, drawer_.ReadPixels(w, h), error);
  }

  // The script's window commands: keys and clicks go into SDL's own event queue, so the next frame's input step
  // takes them the way it takes a person's.
  std::string WindowCommand(Runtime& rt, const launch::ScriptCommand& cmd) {
    using Kind = launch::ScriptCommand::Kind;
    // An empty string tells the caller that the command worked; other text is the reason it
    // failed.
    if (cmd.kind == Kind::Screenshot) {
      std::string error;
      if (!Screenshot(rt, cmd.path, &error)) return "screenshot " + cmd.path + ": " + error;
      rt.Trace("screenshot", {{"file", cmd.path}});
      return {};
    }
    if (cmd.kind == Kind::Key) {
      const SDL_Keycode key = SDL_GetKeyFromName(cmd.key.c_str());
      // SDL knows keys by its own names, such as "Escape" or "F4"; a name it does not know ends
      // the command with an error.
      if (key == SDLK_UNKNOWN) return "no key is named \"" + cmd.key + "\"";
      SDL_Event e{};
      e.type = cmd.on ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = SDL_GetWindowID(window_.Handle());
      e.key.state = cmd.on ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      if (SDL_PushEvent(&e) < 0) return std::string("the key could not be queued: ") + SDL_GetError();
      rt.Trace("key", {{"name", cmd.key}, {"down", cmd.on}});
      return {};
    }
    // What is left is a click, either at a given point or at the centre of the named button. Both
    // are in window coordinates, as real mouse events are.
    float x = 0, y = 0;
    if (cmd.point) {
      x = static_cast<float>((*cmd.point)[0]);
      y = static_cast<float>((*cmd.point)[1]);
    } else if (!ButtonCentre(rt, cmd, x, y)) {
      return "no active, interactable button on screen bound to " + cmd.target +
             (cmd.argument ? " with argument \"" + *cmd.argument + "\"" : std::string());
    }
    // Press and release are queued together, so one input step takes both and the click is
    // complete within that frame.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(window_.Handle());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = static_cast<Sint32>(std::lround(x));
      e.button.y = static_cast<Sint32>(std::lround(y));
      if (SDL_PushEvent(&e) < 0) return std::string("the click could not be queued: ") + SDL_GetError();
    }
    rt.Trace("click", {{"x", std::lround(x)}, {"y", std::lround(y)}});
    return {};
  }

  // The visible centre of the button a `click Type.Method` names, in window coordinates from the top left.
  bool ButtonCentre(Runtime& rt, const launch::ScriptCommand& cmd, float& x, float& y) {
    ui::Button* button = ui::FindPressable(rt, cmd.target, cmd.argument);
    if (!button) return false;
    int w = 0, h = 0, ww = 1, wh = 1;
    window_.DrawableSize(&w, &h);
    SDL_GetWindowSize(window_.Handle(), &ww, &wh);
    bool found = false;
    // Each layer is walked in drawable pixels until the button's node turns up.
    for (const ui::ScreenLayer* layer : ui::LayersBackToFront(rt)) {
      ui::WalkLayer(*layer, ui::Vec2{static_cast<float>(w), static_cast<float>(h)}, [&](const ui::UiNode& node) {
        // The walk has no early end, so `found` makes the remaining nodes pass without effect.
        if (found || node.object != &button->Object()) return;
        // Uses only the part left after clipping, so a button half scrolled out of its list is
        // clicked where it shows. A fully clipped one does not count as found.
        const ui::Rect r = ui::Intersect(node.rect, node.clip);
        if (r.width <= 0 || r.height <= 0) return;
        found = true;
        // The UI has y up and the window y down: in 720 pixels a button at y 100, 40 high, has its
        // centre at 720 - 120 = 600. The next two lines undo the scaling of ToPixels, so twice as
        // many pixels as points make that 300.
        const float px = r.x + r.width / 2, py = static_cast<float>(h) - (r.y + r.height / 2);
        x = px * static_cast<float>(ww) / static_cast<float>(std::max(w, 1));
        y = py * static_cast<float>(wh) / static_cast<float>(std::max(h, 1));
      });
      if (found) break;
    }
    return found;
  }

 public:
  // Controllers still plugged in are closed here, which must happen before RunDesktop shuts the
  // controller subsystem down.
  ~DesktopSession() {
    for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  }

 private:
  const DesktopOptions& options_;
  GameWindow& window_;
  AudioOutput& audio_;
  FrameDrawer& drawer_;
  std::ostream& err_;
  DrivingInput driving_;
  SoundSettingsPanel panel_;
  std::vector<SDL_GameController*> pads_;
  // The button the pointer went down on, kept until the release to tell a click from a press that
  // moved away.
  Ref<ui::Button> pressed_;
  // Which button each finger holds, so that several pedals can be down at once and each is let go
  // by its own finger.
  std::map<SDL_FingerID, Ref<ui::Button>> fingers_;
  AdOverlay ads_;
  // Owns GL objects, so the session must be destroyed while the window's context is still there.
  AdOverlayDrawer adDrawer_;
  AdOverlay::Press press_;  // the pointer's last press, as the ads saw it
  Ref<ui::Slider> slider_;
  // In drawable pixels, as found at the press.
  ui::Rect sliderRect_;
  bool dragging_ = false;
  bool started_ = false;
  bool diagnostics_ = false;
  bool screenshotFailed_ = false;
  bool firstFrameLogged_ = false;
  std::shared_ptr<DesktopVideoPresenter> video_ = std::make_shared<DesktopVideoPresenter>();
  // Performance counter reading at the previous frame; 0 until the first.
  Uint64 last_ = 0;
  double titleAt_ = 0;
  std::deque<float> frameMs_;
};

// SDL's own state, ended after every window, device and controller is gone.
struct SdlLibrary {
  // Tells SDL that the program has a main of its own, so that initialising does not expect SDL's
  // replacement.
  SdlLibrary() { SDL_SetMainReady(); }
  ~SdlLibrary() { SDL_Quit(); }
};

}  // namespace

// The negated test sends NaN to 0 along with zero and negative times. Longer frames are cut to
// kMaxFrameSeconds, so the game does not leap ahead after a stall.
double ClampFrameSeconds(double seconds) {
  if (!(seconds > 0)) return 0;
  return std::min(seconds, kMaxFrameSeconds);
}

// XDG_DATA_HOME counts only when it is set, not empty and absolute: "/srv/data" gives
// "/srv/data/taxi", while "data" is passed over in favour of HOME. With neither usable the result
// is empty, and the caller must ask for --data.
std::optional<std::filesystem::path> DefaultDataDir(const std::function<const char*(const char*)>& env) {
  const char* xdg = env("XDG_DATA_HOME");
  if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "taxi";
  const char* home = env("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "taxi";
  return std::nullopt;
}

// Plain text that nothing checks against the code, so a change to an option, a key or an exit code
// has to be repeated here.
std::string DesktopUsage() {
  return "usage: taxi [--scene NAME] [--data DIR] [--config FILE] [--pref KEY=VALUE]... [--seed N]\n"
         "            [--script FILE] [--trace FILE] [--screenshot FILE] [--max-seconds S]\n"
         "            [--size WIDTHxHEIGHT] [--fullscreen] [--no-vsync] [--verbose] [--audio-out FILE.wav]\n"
         "  --scene NAME        start in this scene instead of the splash\n"
         "  --data DIR          data folder (default $XDG_DATA_HOME/taxi, else ~/.local/share/taxi)\n"
         "  --config FILE       simulated services' configuration (JSON)\n"
         "  --pref KEY=VALUE    store a setting before the first frame (a point makes it a float)\n"
         "  --seed N            random seed (default 1)\n"
         "  --script FILE       play a runner script in real time, then quit\n"
         "  --trace FILE        write the trace (JSON Lines) there; without it no trace is kept\n"
         "  --screenshot FILE   write the window as PNG when the run ends\n"
         "  --max-seconds S     end the run after S seconds of real time\n"
         "  --size WxH          window size in pixels (default 1280x720)\n"
         "  --fullscreen        start fullscreen (F11 toggles)\n"
         "  --no-vsync          do not wait for the display's refresh\n"
         "  --verbose           also print the first frame's time to standard error\n"
         "  --audio-out FILE    also write what the mixer plays into FILE (WAV, stereo, 48 kHz)\n"
         "Keys: W/Up throttle, S/Down brake then reverse, Space brake, A/Left and D/Right steer, H horn, R reset,\n"
         "C camera view, Escape pause or resume, F2 sound settings, F3 diagnostics, F4 ad inspector, F11\n"
         "fullscreen. Gamepad: right trigger throttle, left trigger brake then reverse, left stick steer, left\n"
         "shoulder horn, A camera view, Y reset, Start pause, Back diagnostics.\n"
         "Ads: click a full-screen ad's X to close it (no reward), its body to click it; once its countdown has\n"
         "ended a click collects the reward. Click a banner to click it.\n"
         "Exit codes: 0 ok, 1 a script check failed, 2 bad input, 3 internal error, 4 no display, 5 no OpenGL 3.3,\n"
         "6 progress could not be saved.\n";
}

// Takes out the options that only the window has and passes the rest, in their order, to the
// parser shared with the headless runner. Afterwards either `help` or `error` is set, or the
// options are ready to run.
DesktopCommandLine ParseDesktopCommandLine(const std::vector<std::string>& args,
                                           const std::function<const char*(const char*)>& env) {
  DesktopCommandLine cl;
  DesktopOptions& o = cl.options;
  std::vector<std::string> shared;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help ends the parsing at once, so mistakes later in the line are not reported; those before
    // it already were.
    if (arg == "--help" || arg == "-h") {
      cl.help = true;
      return cl;
    }
    if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--verbose") {
      o.verbose = true;
    } else if (arg == "--no-vsync") {
      o.vsync = false;
    } else if (arg == "--fps") {
      // Refused here by name, so that the person learns why it does not apply and the shared
      // parser never gets to see it.
      cl.error = "--fps is taxi-sim's: the window's frames take real time";
      return cl;
    } else if (arg == "--screenshot" || arg == "--size") {
      // The next argument is taken as the value whatever it looks like: "--size --verbose" fails
      // as a bad size and does not turn on verbose.
      if (i + 1 >= args.size()) {
        cl.error = arg + " needs a value";
        return cl;
      }
      const std::string& value = args[++i];
      if (arg == "--screenshot") {
        o.screenshot = value;
      } else if (!ParseSize(value, o.width, o.height)) {
        cl.error = "--size expects WIDTHxHEIGHT, each 64 to 16384, got \"" + value + "\"";
        return cl;
      }
    } else {
      // Options not known here are left for the shared parser to accept or refuse.
      shared.push_back(arg);
    }
  }
  launch::CommandLine parsed = launch::ParseCommandLine(shared);
  if (parsed.help) {
    cl.help = true;
    return cl;
  }
  if (!parsed.error.empty()) {
    cl.error = parsed.error;
    return cl;
  }
  o.run = std::move(parsed.options);
  // The environment is consulted only when no --data was given, so a run that names its folder
  // works without HOME.
  if (!o.run.dataDir) {
    o.run.dataDir = DefaultDataDir(env);
    if (!o.run.dataDir) cl.error = "no data folder: neither XDG_DATA_HOME nor HOME is set; name one with --data";
  }
  return cl;
}

// Standard error goes nowhere while the libraries start, so that what they print on their own does not bury the
// game's one line about the same failure. Restored when it goes; only the main thread runs meanwhile.
class QuietLibraries {
 public:
  QuietLibraries() {
    // Text already buffered belongs to the real standard error and must leave before the
    // descriptor is redirected.
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only when the original could be saved and /dev/null opened; otherwise standard
    // error stays as it was. dup2 makes its own copy, so the opened descriptor can be closed
    // straight after.
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietLibraries() {
    if (saved_ < 0) return;
    // Flushed while still redirected, so that what the libraries left in the buffer is discarded
    // instead of appearing after the restore.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  // A copy would restore and close the same saved descriptor a second time.
  QuietLibraries(const QuietLibraries&) = delete;
  QuietLibraries& operator=(const QuietLibraries&) = delete;

 private:
  int saved_ = -1;
};

// Opens everything, plays the run and returns the process's exit code. The locals are declared in
// the order they depend on each other, so that they are destroyed in reverse: sound, then window,
// then SDL itself. A null `drawer` is replaced by one that only clears the screen.
int RunDesktop(const DesktopOptions& options, const launch::GameEntry& game, std::ostream& err,
               std::unique_ptr<FrameDrawer> drawer) {
  // Checked before a window opens, so a mistyped folder is reported at once and not after the
  // whole run. A file that turns out not to be writable is still reported by Ended.
  if (options.screenshot) {
    std::error_code ec;
    std::filesystem::path parent = options.screenshot->parent_path();
    // A bare name such as "shot.png" has no parent path and means the current folder.
    if (parent.empty()) parent = ".";
    if (std::filesystem::is_directory(*options.screenshot, ec) || !std::filesystem::is_directory(parent, ec)) {
      err << kProgram << ": --screenshot " << options.screenshot->string() << ": cannot be written\n";
      return launch::kExitBadInput;
    }
  }
  SdlLibrary sdl;
  GameWindow window;
  GameWindow::Options windowOptions;
  windowOptions.width = options.width;
  windowOptions.height = options.height;
  windowOptions.fullscreen = options.fullscreen;
  windowOptions.vsync = options.vsync;
  std::string error;
  GameWindow::Status opened;
  {
    // SDL's video backends print their own lines when they find no display; the game says it in one line below.
    QuietLibraries quiet;
    opened = window.Open(windowOptions, &error);
  }
  switch (opened) {
    case GameWindow::Status::NoDisplay:
      err << kProgram << ": no display to open a window on (" << error
          << "); run it in a desktop session, or play headless with taxi-sim\n";
      return kExitNoDisplay;
    case GameWindow::Status::NoGl:
      err << kProgram << ": OpenGL 3.3 core is not available (" << error << ")\n";
      return kExitNoGl;
    case GameWindow::Status::Ok:
      break;
  }
  // A machine without gamepad support still plays with the keyboard.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  AudioOutput audio;
  bool sound;
  {
    // The sound library prints a page of its own lines when there is no device: one line says it here.
    QuietLibraries quiet;
    // A failure here is not fatal: AudioOutput without a mixer ignores what is submitted, and the
    // run goes on without sound.
    sound = audio.Open(&error);
  }
  if (!sound) err << kProgram << ": no sound (" << error << "); the game plays silent\n";
  if (!drawer) drawer = std::make_unique<ClearColorDrawer>();
  int code;
  {
    // The inner scope ends the session before the drawer, the controller subsystem and the window,
    // while its pads and GL objects can still be released.
    DesktopSession session(options, window, audio, *drawer, err);
    code = launch::Run(options.run, game, err, session.Hooks());
    // A failed picture changes only a successful result; a code that already names another problem
    // is kept.
    if (session.ScreenshotFailed() && code == launch::kExitOk) code = launch::kExitFailed;
  }
  drawer.reset();  // its GL objects go while the context is still there
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  return code;
}

}  // namespace engine::desktop
