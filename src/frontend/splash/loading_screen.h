#pragma once

#include <string>

#include "platform/component.h"
#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/runtime.h"
#include "state/quantora_calls.h"

namespace engine::ui {
class Slider;
class Label;
}  // namespace engine::ui

namespace taxi {

// The percentage label's text for a bar value: value x 100 rounded half away from zero, then " %" (0.57 -> "57 %").
std::string LoadingPercentText(float value);

// The loading overlay every menu step shows: a three-second bar, a medium rectangle under it, then an
// interstitial. One shared instance lives for the whole run once created; its object persists across scene loads.
class Loading_Screen : public engine::ComponentOf<Loading_Screen> {
 public:
  static constexpr const char* kTypeName = "Loading_Screen";

  float LoadingDuration = 3;  // seconds of real time for the bar's fill
  float AdLoadTime = 3;       // seconds of game time from the start to the interstitial request
  engine::ObjectRef LoadingPanel;
  engine::Ref<engine::ui::Slider> LaodingFiller;
  engine::Ref<engine::ui::Label> ProgressText;
  bool AdShowed = false;
  std::string m_InterPlaceHolder;

  // The shared instance; when none is recorded, the first Loading_Screen of the loaded scenes (nullptr if none).
  static Loading_Screen* Instance();

  // The mode selection's loading step: interstitial placement `Selection1` at the end.
  void StartLoading(const std::string& InterPlaceHolder);
  // The main menu's play button: interstitial placement `Menu` at the end.
  void StartLoading2(const std::string& InterPlaceHolder);

  void VisitRefs(engine::RefVisitor& v) override;

 protected:
  void OnCreated() override;

 private:
  void Begin(const std::string& InterPlaceHolder, bool secondStep);
  // Fills the bar over LoadingDuration of real time, then asks for the interstitial after AdLoadTime of game time.
  engine::Routine ShowInterWithDelay();
  engine::Routine ShowInterWithDelay2();
  engine::Routine InterAfterFill(quantora::Placeholders placement);
  // Hides the medium rectangle 4 s of game time after the start.
  engine::Routine WaitToHideBigBanner();
  void FillBar();
};

// Builds the overlay's object (panel, bar, label on a screen layer above the menus) in the current scene and returns
// its component; the object persists across scene loads.
Loading_Screen& BuildLoadingOverlay(engine::Runtime& rt);

}  // namespace taxi
