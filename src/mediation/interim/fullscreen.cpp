// Interim: the full-screen ad operations of the controller until their managers are in the tree (CMake leaves this
// file out from then on). Every request is refused with a log line; a rewarded request reports its failure.
#include "mediation/quantora.h"

namespace quantora {
namespace {

void NotBuilt(Quantora& q, const char* operation) {
  q.log(std::string(operation) + " is not available in this build.");
}

}  // namespace

bool Quantora::ShowInterestitial(Placeholders, Callback) {
  NotBuilt(*this, "ShowInterestitial");
  return false;
}
bool Quantora::isInterestitialAvailable(Placeholders) { return false; }
bool Quantora::canShowInterBecauseOfTimeCheck() { return false; }
void Quantora::showRewardedVideoAds(Placeholders, Callback, Callback rewardedFailedCallback) {
  NotBuilt(*this, "showRewardedVideoAds");
  if (rewardedFailedCallback) rewardedFailedCallback();
}
bool Quantora::isRewardedVideoAvailable(Placeholders) { return false; }
void Quantora::showRVInter(Placeholders, Callback, Callback rewardedFailedCallback) {
  NotBuilt(*this, "showRVInter");
  if (rewardedFailedCallback) rewardedFailedCallback();
}
void Quantora::ShowRewardedInterStitialHandler(Callback, const std::string&, Callback NoThanksAd, bool) {
  NotBuilt(*this, "ShowRewardedInterStitialHandler");
  if (NoThanksAd) NoThanksAd();
}
void Quantora::enabelRVInterAds() { NotBuilt(*this, "enabelRVInterAds"); }
bool Quantora::isRewardedInterestitialAvailble() { return false; }

}  // namespace quantora
