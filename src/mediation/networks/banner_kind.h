#pragma once

#include <string>

#include "mediation/ads_config.h"
#include "mediation/networks/format_support.h"

namespace quantora {

class Quantora;

// What a banner kind (the banner, the medium rectangle) does the same on either network: the controller's flags
// the app-open logic reads, the log lines and the format it is reported as. The networks differ only in their calls.
struct BannerKind {
  ReportFormat format;
  const char* loadedLine;   // logged when a view of this kind has loaded
  const char* failedLine;   // the start of the line logged when it failed to load
  const char* clickedLine;  // logged when it was clicked
  const char* hidingLine;   // logged when a live view is destroyed by a hide
  bool Quantora::*hideCallSent;
  bool Quantora::*beingShown;
  Placeholders Quantora::*placement;
};

extern const BannerKind kSimpleBannerKind;
extern const BannerKind kBigBannerKind;

// A show of this kind was asked for: a hide asked for earlier no longer holds.
void BannerShowAsked(Quantora& q, const BannerKind& kind);
// A hide of this kind was asked for: nothing of it is shown, and a view still loading is hidden when it arrives.
void BannerHideAsked(Quantora& q, const BannerKind& kind);
// A view has loaded: it is shown, or, when a hide was asked for meanwhile, `hide` (the network's own) runs once.
template <class Hide>
void BannerLoaded(Quantora& q, const BannerKind& kind, Hide&& hide);
void BannerFailedToLoad(const BannerKind& kind, const std::string& message);
// A view was clicked: the user leaves for its content, so coming back must not bring an app-open ad at once.
void BannerClicked(Quantora& q, const BannerKind& kind);

void LogBannerLoaded(const BannerKind& kind);
template <class Hide>
void BannerLoaded(Quantora& q, const BannerKind& kind, Hide&& hide) {
  LogBannerLoaded(kind);
  if (q.*kind.hideCallSent) {
    hide();
    q.*kind.hideCallSent = false;
  } else {
    q.*kind.beingShown = true;
  }
}

}  // namespace quantora
