/*
 * Chooses the offline dialog's layout from the screen orientation and handles its two buttons.
 * Activation switches on one of the two layout objects and switches the other off. Retry either
 * hides a layout and has Quantora dismiss the dialog, when the network is reachable, or leaves the
 * dialog up, logs the attempt and shows a toast.
 */
#include "mediation/no_internet_dialog.h"

#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

// Every orientation other than this one selects the portrait layout.
bool LandscapeLeft(engine::Runtime& rt) {
  return engine::services::ServiceHub::Of(rt).Screen().Current() == engine::services::Orientation::LandscapeLeft;
}

}  // namespace

void NoInternetDialog::DescribeOperations(engine::Operations<NoInternetDialog>& ops) {
  ops.Add("quite", &NoInternetDialog::quite).Add("retry", &NoInternetDialog::retry);
}

void NoInternetDialog::OnActivated() {
  const bool landscapeLeft = LandscapeLeft(RT());
  if (landscape) landscape->SetActive(landscapeLeft);
  if (portrait) portrait->SetActive(!landscapeLeft);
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

}  // namespace quantora
