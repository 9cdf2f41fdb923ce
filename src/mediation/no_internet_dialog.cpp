/*
 * Builds and runs the dialog shown while there is no network. The builder makes one layer holding
 * a landscape and a portrait layout, and activation shows the one that fits the screen. The
 * buttons reach the component through its operation names: retry asks the controller to take the
 * dialog down once the network is reachable and otherwise leaves it up, while quite logs an event
 * and asks the runtime to quit.
 */
#include "mediation/no_internet_dialog.h"

#include "mediation/dialog_pieces.h"
#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/scene_object.h"
#include "platform/services/service_hub.h"
#include "platform/ui/ui_build.h"

namespace quantora {
namespace {

// Only LandscapeLeft selects the landscape layout; any other orientation value gets the portrait
// one.
bool LandscapeLeft(engine::Runtime& rt) {
  return engine::services::ServiceHub::Of(rt).Screen().Current() == engine::services::Orientation::LandscapeLeft;
}

}  // namespace

// BuildLayout hands these same strings to its buttons, so a name changed here must change there
// too.
void NoInternetDialog::DescribeOperations(engine::Operations<NoInternetDialog>& ops) {
  ops.Add("quite", &NoInternetDialog::quite).Add("retry", &NoInternetDialog::retry);
}

// The layout is picked once per activation, so turning the device while the dialog is up does not
// switch it. Both layouts are set each time, which also brings back one that retry had hidden.
void NoInternetDialog::OnActivated() {
  const bool landscapeLeft = LandscapeLeft(RT());
  if (landscape) landscape->SetActive(landscapeLeft);
  if (portrait) portrait->SetActive(!landscapeLeft);
}

// The scale is reset only while it still equals the blocked value: a scale of 0 set in the
// meantime, for instance, stays 0.
void NoInternetDialog::OnDeactivated() {
  // However the dialog goes, the game it slowed runs again.
  if (RT().Time().timeScale == kBlockedTimeScale) RT().SetTimeScale(1);
}

void NoInternetDialog::quite() {
  if (Quantora* q = Quantora::Instance()) q->logEvent("AppQuitNoInternet");
  RT().RequestQuit();
}

void NoInternetDialog::retry() {
  Quantora* q = Quantora::Instance();
  if (engine::services::ServiceHub::Of(RT()).NetworkReach().Reachable()) {
    engine::ObjectRef layout = LandscapeLeft(RT()) ? landscape : portrait;
    if (layout) layout->SetActive(false);
    if (q) q->disableNoInternetDialog();
    return;
  }
  if (!q) return;
  q->logEvent("RetryInternetCheck");
  q->log("There is No Network Connection.");
  q->_ShowAndroidToastMessage("Please Check Your Internet Connection Before Retrying.");
}

namespace {

// One layout: the message above the two buttons, in a panel of `size`.
void BuildLayout(engine::Runtime& rt, engine::SceneObject& layout, NoInternetDialog& dialog, engine::ui::Vec2 size,
                 bool stacked) {
  engine::SceneObject& panel = AddDialogPanel(rt, layout, "Panel", {0.5f, 0.5f}, size);
  AddDialogText(rt, panel, "Title", "No Internet Connection", {0.5f, stacked ? 0.85f : 0.8f}, {size.x - 80, 90}, 56);
  AddDialogText(rt, panel, "Message", "Please check your internet connection and try again.",
                {0.5f, stacked ? 0.65f : 0.56f}, {size.x - 80, 80}, 36);
  // Stacked buttons in the 760 by 900 panel are 600 wide, and their anchors lie 0.22 * 900 = 198
  // apart, which leaves 88 between buttons 110 high. Side by side in the 1100 wide panel, the
  // anchors are 440 apart and the 340 wide buttons leave 100.
  const engine::ui::Vec2 button{stacked ? size.x - 160 : 340, 110};
  AddDialogButton(rt, panel, "RetryButton", "Retry", {stacked ? 0.5f : 0.3f, stacked ? 0.38f : 0.22f}, button, dialog,
                  "retry");
  AddDialogButton(rt, panel, "QuitButton", "Quit", {stacked ? 0.5f : 0.7f, stacked ? 0.16f : 0.22f}, button, dialog,
                  "quite");
}

}  // namespace

NoInternetDialog& BuildNoInternetDialog(engine::Runtime& rt, engine::SceneObject& dialog) {
  MakeDialogLayer(rt, dialog, kPackageDialogLayer);
  // The component comes before the layouts because their buttons need it as their target. Its two
  // references are filled last, and OnActivated skips a layout that is not set.
  auto& component = dialog.AddComponent<NoInternetDialog>();
  engine::SceneObject& landscape = engine::ui::AddFill(rt, dialog, "landscape", false);
  engine::SceneObject& portrait = engine::ui::AddFill(rt, dialog, "portrait", false);
  BuildLayout(rt, landscape, component, {1100, 560}, false);
  BuildLayout(rt, portrait, component, {760, 900}, true);
  component.landscape = &landscape;
  component.portrait = &portrait;
  return component;
}

}  // namespace quantora
