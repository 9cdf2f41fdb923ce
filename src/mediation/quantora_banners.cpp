/*
 * Decides whether a standard or a medium-rectangle banner may go up and passes the request to the
 * network named in its configuration record. Both show functions run a chain of gates and stop at
 * the first that fails, leaving a log line and a trace but no result for the caller. The requested
 * placement is stored on the controller along the way, before the record is read. Hiding skips the
 * gates and goes to both networks.
 */
#include <exception>
#include <string>

#include "mediation/fullscreen_support.h"
#include "mediation/networks/network_a_banners.h"
#include "mediation/networks/network_b_banners.h"
#include "mediation/placeholder_reader.h"
#include "mediation/quantora.h"

namespace quantora {

// The caller supplies position values for both networks because the choice between them is made
// only here, from the record. The size and the first position matter to network A alone,
// bannerPosition to network B alone.
void Quantora::ShowBanner(Placeholders BannerAdPlaceholderName, engine::services::AdSizeA NetworkAAdsize,
                          engine::services::AdPositionA NetworkAAdPosition,
                          engine::services::BannerPositionB bannerPosition) {
  try {
    if (!isInternetAvailable()) {
      log("No Internet to Show Banner Ads");
      TraceAdDecision("", "banner", "refused", "", "offline");
      return;
    }
    // Stored after the internet check, so an offline request leaves the earlier placement in
    // force, while a request refused further down has already replaced it.
    Placeholder_Banner = BannerAdPlaceholderName;
    PlaceholderReader& reader = PlaceholderReader::Instance();
    // Banners of every placement share one record; the placement only labels the events.
    const Placeholder* record = reader.getPlceHolderObj(reader.SimpleBannerPlaceHolder);
    // The record may be absent, or present without a SimpleBanner section. Both end here, so the
    // reference taken below has something to bind to.
    if (!record || !record->SimpleBanner) {
      log("Banners Json Object is Null. Check JSON");
      TraceAdDecision("", "banner", "refused", "", "no record");
      return;
    }
    const AdType& banner = *record->SimpleBanner;
    if (!banner.Enabled) {
      log("Banners are Disabled from Json");
      TraceAdDecision("", "banner", "refused", "", "disabled");
      return;
    }
    // The starting session itself is allowed: with StartFromSession at 3, sessions 1 and 2 are
    // refused and session 3 passes.
    if (SDKsessionNumber < banner.StartFromSession) {
      log("Banners Cannot be Shown Due to Session Number." + std::to_string(banner.StartFromSession) + "/" +
          std::to_string(SDKsessionNumber));
      TraceAdDecision("", "banner", "refused", "", "session");
      return;
    }
    // Any value other than kNetworkA selects network B. There is no fallback: if the chosen
    // network has no instance, the request ends with a log line.
    if (banner.Network == kNetworkA) {
      if (NetworkABanners* a = NetworkABanners::Instance())
        a->ShowBanner(NetworkAAdsize, NetworkAAdPosition, banner.Expandable, banner.Adaptive);
      else
        log("NetworkA Banners are missing.");
    } else if (NetworkBBanners* b = NetworkBBanners::Instance()) {
      b->ShowBanner(bannerPosition, banner.Adaptive);
    } else {
      log("NetworkB Banners are missing.");
    }
  } catch (const std::exception& e) {
    log(std::string("Exception While Showing Banner ") + e.what());
  }
}

void Quantora::showBigBanner(Placeholders BannerAdPlaceholderName, engine::services::AdPositionA NetworkAAdPosition,
                             engine::services::BannerPositionB bannerPosition) {
  try {
    if (!isInternetAvailable()) {
      log("No Internet to Show MRect Banner Ads");
      TraceAdDecision("", "mediumRectangle", "refused", "", "offline");
      return;
    }
    Placeholder_BigBanner = BannerAdPlaceholderName;
    // Tested after the placement is stored, so a call made too early still changes
    // Placeholder_BigBanner.
    if (!AdsSDKInitialized) {
      log("!!!!SDK is not Initialized. Make sure you have called init funtion.!!!");
      TraceAdDecision("", "mediumRectangle", "refused", "", "not initialised");
      return;
    }
    PlaceholderReader& reader = PlaceholderReader::Instance();
    const Placeholder* record = reader.getPlceHolderObj(reader.MrectPlaceHolder);
    if (!record || !record->MedRect) {
      log("MedRect Json Object is Null. Check JSON");
      TraceAdDecision("", "mediumRectangle", "refused", "", "no record");
      return;
    }
    const AdType& medRect = *record->MedRect;
    if (!medRect.Enabled) {
      log("MedRect are Disabled from Json");
      TraceAdDecision("", "mediumRectangle", "refused", "", "disabled");
      return;
    }
    // Same inclusive rule as for standard banners, but read from the medium rectangle's own
    // section.
    if (SDKsessionNumber < medRect.StartFromSession) {
      log("MedRect Cannot be Shown Due to Session Number.");
      TraceAdDecision("", "mediumRectangle", "refused", "", "session");
      return;
    }
    if (medRect.Network == kNetworkA) {
      if (NetworkABanners* a = NetworkABanners::Instance())
        a->showBigBanner(NetworkAAdPosition);
      else
        log("NetworkA Banners are missing.");
    } else if (NetworkBBanners* b = NetworkBBanners::Instance()) {
      b->showBigBanner(bannerPosition);
    } else {
      log("NetworkB Banners are missing.");
    }
  } catch (const std::exception& e) {
    log(std::string("Exception While Showing BigBanner ") + e.what());
  }
}

// Hiding is never filtered: a banner on either network goes, whatever the configuration says now.
void Quantora::hideBanner() {
  // Each instance is tested separately, so a missing network does not keep the other from hiding
  // its banner.
  if (NetworkABanners* a = NetworkABanners::Instance()) a->hideBanner();
  if (NetworkBBanners* b = NetworkBBanners::Instance()) b->hideBanner();
}

void Quantora::hideBigBanner() {
  if (NetworkABanners* a = NetworkABanners::Instance()) a->hideBigBanner();
  if (NetworkBBanners* b = NetworkBBanners::Instance()) b->hideBigBanner();
}

bool Quantora::canShowDoubleBanners() { return DoubleBannerAds; }

}  // namespace quantora
