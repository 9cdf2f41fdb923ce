#include "frontend/splash/loading_screen.h"

#include <cmath>

#include "platform/tweens.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_layer.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_rect.h"
#include "state/quantora_calls.h"

namespace taxi {
namespace {

namespace calls = quantora_calls;
using quantora::Placeholders;

// Above every menu layer and the gameplay HUD's own loading cover.
constexpr int kLoadingOverlayLayer = 100;
// The medium rectangle stays about one second after the bar has filled.
constexpr double kHideBigBannerSeconds = 4;

struct LoadingScreenStatics {
  engine::Ref<Loading_Screen> instance;
};

}  // namespace

std::string LoadingPercentText(float value) {
  // Computed in float as the label's number is; lround rounds halves away from zero.
  const float percent = value * 100.0f;
  if (!std::isfinite(percent)) return "0 %";
  return std::to_string(std::lround(percent)) + " %";
}

Loading_Screen* Loading_Screen::Instance() {
  engine::Runtime* rt = engine::Runtime::CurrentOrNull();
  if (!rt) return nullptr;
  auto& statics = rt->Statics<LoadingScreenStatics>();
  if (Loading_Screen* shared = statics.instance.Get(); shared && !shared->IsDestroyed()) return shared;
  Loading_Screen* found = rt->FindFirstActive<Loading_Screen>();
  statics.instance = found;
  return found;
}

void Loading_Screen::OnCreated() {
  auto& statics = RT().Statics<LoadingScreenStatics>();
  if (Loading_Screen* shared = statics.instance.Get(); shared && shared != this && !shared->IsDestroyed()) return;
  statics.instance = this;
  // Only a root can outlive its scene; the overlay's builder makes one.
  if (Object().Parent()) {
    RT().Log("Loading_Screen: its object is not a root and cannot persist across scene loads");
    return;
  }
  RT().MarkPersistent(Object());
}

void Loading_Screen::StartLoading(const std::string& InterPlaceHolder) { Begin(InterPlaceHolder, false); }

void Loading_Screen::StartLoading2(const std::string& InterPlaceHolder) { Begin(InterPlaceHolder, true); }

void Loading_Screen::Begin(const std::string& InterPlaceHolder, bool secondStep) {
  if (LaodingFiller) LaodingFiller->SetValue(0);
  // The gate asks only while ads are on and the controller is there; bottom-left for both networks.
  calls::showBigBanner(Placeholders::Menu);
  StartRoutine(secondStep ? ShowInterWithDelay2() : ShowInterWithDelay());
  if (LoadingPanel) LoadingPanel->SetActive(true);
  m_InterPlaceHolder = InterPlaceHolder;
  StartRoutine(WaitToHideBigBanner());
}

engine::Routine Loading_Screen::ShowInterWithDelay() { return InterAfterFill(Placeholders::Selection1); }

engine::Routine Loading_Screen::ShowInterWithDelay2() { return InterAfterFill(Placeholders::Menu); }

engine::Routine Loading_Screen::InterAfterFill(Placeholders placement) {
  FillBar();
  co_await engine::WaitSeconds{AdLoadTime};
  // No completion callback: the overlay does not wait for the ad.
  calls::ShowInterestitial(placement);
}

void Loading_Screen::FillBar() {
  const engine::Ref<Loading_Screen> self(this);
  auto get = [self]() -> float {
    Loading_Screen* s = self.Get();
    return s && s->LaodingFiller ? s->LaodingFiller->Value() : 0.0f;
  };
  auto set = [self](float value) {
    Loading_Screen* s = self.Get();
    if (s && s->LaodingFiller) s->LaodingFiller->SetValue(value);
  };
  RT().TweenSystem()
      .Value(get, set, 1.0f, LoadingDuration)
      .SetIndependent()
      .SetTarget(*this)
      .OnUpdate([self] {
        Loading_Screen* s = self.Get();
        if (s && s->ProgressText && s->LaodingFiller)
          s->ProgressText->SetText(LoadingPercentText(s->LaodingFiller->Value()));
      })
      .OnComplete([self] {
        Loading_Screen* s = self.Get();
        if (s && s->LoadingPanel) s->LoadingPanel->SetActive(false);
      });
}

engine::Routine Loading_Screen::WaitToHideBigBanner() {
  co_await engine::WaitSeconds{kHideBigBannerSeconds};
  // Through the gate: nothing is asked with ads off or without the controller.
  calls::hideBigBanner();
}

void Loading_Screen::VisitRefs(engine::RefVisitor& v) {
  v.Visit(LoadingPanel);
  v.Visit(LaodingFiller);
  v.Visit(ProgressText);
}

Loading_Screen& BuildLoadingOverlay(engine::Runtime& rt) {
  // The overlay of an earlier scene persists; a reloaded menu scene reuses it rather than stacking another.
  if (Loading_Screen* shared = rt.Statics<LoadingScreenStatics>().instance.Get(); shared && !shared->IsDestroyed())
    return *shared;
  using engine::ui::Vec2;
  engine::SceneObject& root = rt.CreateObject("LoadingScreen");
  root.AddComponent<engine::ui::ScreenLayer>(kLoadingOverlayLayer);

  engine::SceneObject& panel = rt.CreateObject("LoadingPanel", &root, false);
  // The panel covers the whole window, ad bands too; the bar and its text sit above the band that the medium
  // rectangle shown with the overlay takes at the bottom, and below the banner's at the top.
  panel.AddComponent<engine::ui::UiRect>(Vec2{0, 0}, Vec2{1, 1}, Vec2{0.5f, 0.5f}, Vec2{}, Vec2{})
      .SetOutsideSafeArea(true);
  panel.AddComponent<engine::ui::Image>("", engine::Color{0.02f, 0.02f, 0.05f, 0.92f});

  engine::SceneObject& bar = rt.CreateObject("LoadingBar", &panel);
  bar.AddComponent<engine::ui::UiRect>(Vec2{0.5f, 0.82f}, Vec2{0.5f, 0.82f}, Vec2{0.5f, 0.5f}, Vec2{}, Vec2{900, 36});
  // The slider draws its own track and the fill up to its value in the theme's bar colours.
  auto& slider = bar.AddComponent<engine::ui::Slider>(0.0f, 1.0f, 0.0f);
  slider.SetInteractable(false);

  engine::SceneObject& text = rt.CreateObject("ProgressText", &panel);
  text.AddComponent<engine::ui::UiRect>(Vec2{0.5f, 0.745f}, Vec2{0.5f, 0.745f}, Vec2{0.5f, 0.5f}, Vec2{},
                                        Vec2{400, 60});
  auto& label = text.AddComponent<engine::ui::Label>(LoadingPercentText(0), 44);
  label.SetColor(engine::Color::White());

  auto& screen = root.AddComponent<Loading_Screen>();
  screen.LoadingPanel = &panel;
  screen.LaodingFiller = &slider;
  screen.ProgressText = &label;
  // Shared at once, so that Instance() finds it even while the scene that builds it is still being made (its
  // creation call, which keeps it through scene loads, waits for the build's end).
  rt.Statics<LoadingScreenStatics>().instance = &screen;
  return screen;
}

}  // namespace taxi
