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

// Opens addresses with the desktop's opener (xdg-open), the address passed as its one argument: no shell ever sees
// it. Does not wait for the opener; finished openers are reaped at the next call and on destruction.
class SystemUrlOpener : public UrlOpener {
 public:
  // Starts a program with `argv` (argv[0] is looked up on PATH) and returns its process id, or -1.
  using Spawner = std::function<int(const std::vector<std::string>& argv)>;
  explicit SystemUrlOpener(Spawner spawn = Spawn);
  ~SystemUrlOpener() override;
  bool Open(const std::string& url) override;

  static int Spawn(const std::vector<std::string>& argv);

 private:
  void Reap();

  Spawner spawn_;
  std::vector<int> children_;
};

}  // namespace engine::services
