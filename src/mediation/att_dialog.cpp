/*
 * Each dialog picks its layout object once, on its first frame, from the current screen
 * orientation. Later rotations do not run this choice again. The tracking dialog also registers
 * two handlers by name, which pass the button press and the platform's answer on to the controller
 * and do nothing when there is no controller.
 */
#include "mediation/att_dialog.h"

#include "mediation/quantora.h"
#include "platform/runtime.h"
#include "platform/services/service_hub.h"

namespace quantora {
namespace {

engine::services::Orientation Current(engine::Runtime& rt) {
  return engine::services::ServiceHub::Of(rt).Screen().Current();
}

}  // namespace

void ATTDialog::DescribeOperations(engine::Operations<ATTDialog>& ops) {
  ops.Add("OKClicked", &ATTDialog::OKClicked)
      .Add("AuthorizationTrackingReceived", &ATTDialog::AuthorizationTrackingReceived);
}

void ATTDialog::OnFirstFrame() {
  // Anything but Portrait counts as landscape here, so with both objects set exactly one ends up
  // active.
  const bool isPortrait = Current(RT()) == engine::services::Orientation::Portrait;
  if (portrait) portrait->SetActive(isPortrait);
  if (landscape) landscape->SetActive(!isPortrait);
}

void ATTDialog::OKClicked() {
  if (Quantora* q = Quantora::Instance()) q->log("Showing ATT Dialog.");
}

void ATTDialog::AuthorizationTrackingReceived(int status) {
  if (Quantora* q = Quantora::Instance()) q->ATTStatusRecieved(status);
}

void CustomATT::OnFirstFrame() {
  const bool landscapeLeft = Current(RT()) == engine::services::Orientation::LandscapeLeft;
  if (landscape) landscape->SetActive(landscapeLeft);
  if (portait) portait->SetActive(!landscapeLeft);
}

}  // namespace quantora
