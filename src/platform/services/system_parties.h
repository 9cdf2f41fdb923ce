#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
// up and running with an address and the kernel holds a default route. The system is asked on a thread of its
// own, once at construction and then every kProbeSeconds, so that Current (any thread) never waits: a cable pulled
// shows within that time.
class SystemReachability : public Reachability {
 public:
  using InterfaceSource = std::function<std::vector<NetworkInterface>()>;
  using RouteSource = std::function<bool()>;
  static constexpr double kProbeSeconds = 1.0;

  // `source` lists the interfaces, by default the system's (getifaddrs); `routes` says whether a default route
  // exists, by default the kernel's (/proc/net/route, /proc/net/ipv6_route). Both run on the probing thread.
  explicit SystemReachability(InterfaceSource source = SystemInterfaces, RouteSource routes = SystemHasDefaultRoute);
  ~SystemReachability() override;
  SystemReachability(const SystemReachability&) = delete;
  SystemReachability& operator=(const SystemReachability&) = delete;
  NetworkReachability Current() const override;

  static std::vector<NetworkInterface> SystemInterfaces();
  static bool AnyUsable(const std::vector<NetworkInterface>& interfaces);
  // A default route (IPv4 0.0.0.0/0 up, or IPv6 ::/0 not on the loopback) in the kernel's tables.
  static bool SystemHasDefaultRoute();
  // The same, from the texts of /proc/net/route and /proc/net/ipv6_route.
  static bool HasDefaultRoute(const std::string& ipv4Table, const std::string& ipv6Table);

 private:
  bool Probe() const;
  void ProbeLoop();

  InterfaceSource source_;
  RouteSource routes_;
  std::atomic<bool> reachable_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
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
