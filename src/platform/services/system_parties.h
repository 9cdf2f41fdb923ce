#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/services/device_services.h"

namespace engine::services {

// The desktop's own clock: the system's UTC.
class SystemWallClock : public WallClock {
 public:
  UtcTime UtcNow() const override { return std::chrono::system_clock::now(); }
};

// One network interface as the system reports it.
struct NetworkInterface {
  std::string name;
  bool up = false;  // administratively up and running
  bool loopback = false;
  bool hasAddress = false;  // holds an IPv4 or IPv6 address
};

// Reachability from the system: reachable (as a local-area network) when an interface other than the loopback is
// up and running with an address. Read at every call, so a cable pulled shows at the next ask.
class SystemReachability : public Reachability {
 public:
  using InterfaceSource = std::function<std::vector<NetworkInterface>()>;
  // `source` lists the interfaces; by default the system's (getifaddrs).
  explicit SystemReachability(InterfaceSource source = SystemInterfaces);
  NetworkReachability Current() const override;

  static std::vector<NetworkInterface> SystemInterfaces();
  static bool AnyUsable(const std::vector<NetworkInterface>& interfaces);

 private:
  InterfaceSource source_;
};

}  // namespace engine::services
