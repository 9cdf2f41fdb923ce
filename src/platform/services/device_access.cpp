/*
 * Fetches the address opener and screen from the runtime's hub, keeping its header out of callers.
 */
#include "platform/services/device_access.h"

#include "platform/services/service_hub.h"

namespace engine::services {

UrlOpener& UrlsOf(Runtime& rt) { return ServiceHub::Of(rt).Urls(); }

ScreenOrientation& ScreenOf(Runtime& rt) { return ServiceHub::Of(rt).Screen(); }

}  // namespace engine::services
