#pragma once

namespace engine {
class Runtime;
}

namespace engine::services {

class ScreenOrientation;
class UrlOpener;

// The device parties that screens use, without the rest of the outside parties (the ad networks, analytics and
// consent stay behind the service hub). Each builds the runtime's hub on first use, as ServiceHub::Of does.
UrlOpener& UrlsOf(Runtime& rt);
ScreenOrientation& ScreenOf(Runtime& rt);

}  // namespace engine::services
