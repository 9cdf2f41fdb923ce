#include "mediation/networks/format_support.h"

#include "mediation/quantora.h"

namespace quantora {

engine::services::ServiceHub& Services() { return engine::services::ServiceHub::Of(engine::Runtime::Current()); }

engine::services::UtcTime UtcNow() { return Services().UtcClock().UtcNow(); }

double SecondsSince(engine::services::UtcTime from) { return engine::services::SecondsBetween(from, UtcNow()); }

void PackageLog(const std::string& message) {
  if (Quantora* q = Quantora::Instance()) q->log(message);
}

bool SplashSceneActive() {
  Quantora* q = Quantora::Instance();
  return q && q->RT().Scenes().ActiveSceneName() == q->SplashSceneName;
}

}  // namespace quantora
