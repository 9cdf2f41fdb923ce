/*
 * Keeps in one place what a banner and a medium rectangle do to the controller, whichever network
 * serves them. Each kind is a constant set of log texts and pointers to Quantora members, so
 * `q.*kind.hideCallSent` reaches bannerHideCallSent for one kind and bigBannerHideCallSent for the
 * other. A hide sets that flag and a show clears it, and BannerLoaded reads it when a view arrives
 * to choose between showing and hiding.
 */
#include "mediation/networks/banner_kind.h"

#include "mediation/quantora.h"

namespace quantora {

const BannerKind kSimpleBannerKind{ReportFormat::Banner,
                                   "BannerHandleAdLoaded event received",
                                   "BannerHandleFailedToReceiveAd event received with message: ",
                                   "BannerAd Clicked",
                                   "Hiding BannerAds",
                                   &Quantora::bannerHideCallSent,
                                   &Quantora::bannerBeingShown,
                                   &Quantora::Placeholder_Banner};

const BannerKind kBigBannerKind{ReportFormat::MedRect,
                                "BigBannerHandleAdLoaded event received",
                                "BigBannerHandleFailedToReceiveAd event received with message: ",
                                "BigBannerAd Clicked",
                                "Hiding BigBannerAds",
                                &Quantora::bigBannerHideCallSent,
                                &Quantora::BigbannerBeingShown,
                                &Quantora::Placeholder_BigBanner};

// beingShown is left alone: BannerLoaded sets it once a view has arrived, so asking for a banner
// does not yet count as showing one.
void BannerShowAsked(Quantora& q, const BannerKind& kind) { q.*kind.hideCallSent = false; }

void BannerHideAsked(Quantora& q, const BannerKind& kind) {
  q.*kind.hideCallSent = true;
  q.*kind.beingShown = false;
}

void LogBannerLoaded(const BannerKind& kind) { FormatLog(kind.loadedLine); }

void BannerFailedToLoad(const BannerKind& kind, const std::string& message) { FormatLog(kind.failedLine + message); }

void BannerClicked(Quantora& q, const BannerKind& kind) {
  q.log(kind.clickedLine);
  q.pauseOpenAdsTemporarily();
  q.enableOpenAdsWhichWereTemporarilyPaused();
  q.isBannerClicked = true;
}

}  // namespace quantora
