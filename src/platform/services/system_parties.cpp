/*
 * Asks the operating system whether there is a network, and has it open addresses. Reachability is
 * probed once during construction and then repeatedly on a separate thread; the result sits in an
 * atomic, so readers take no lock, and the mutex and condition variable only serve to cut the
 * pause short on destruction. The address opener starts a child process without waiting for it and
 * keeps its id until a later call or the destructor collects it.
 */
#include "platform/services/system_parties.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace engine::services {

SystemReachability::SystemReachability(InterfaceSource source, RouteSource routes)
    : source_(std::move(source)), routes_(std::move(routes)) {
  // The first answer is there at once: both are local reads of the kernel's tables.
  reachable_.store(Probe());
  // Started after the first probe, so the two sources are not called from two threads at once.
  thread_ = std::thread([this] { ProbeLoop(); });
}

SystemReachability::~SystemReachability() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

NetworkReachability SystemReachability::Current() const {
  return reachable_.load() ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
}

bool SystemReachability::Probe() const {
  // The two empty functions differ: no interface source means not reachable, while no route source
  // means the route check is skipped.
  if (!AnyUsable(source_ ? source_() : std::vector<NetworkInterface>{})) return false;
  return !routes_ || routes_();
}

void SystemReachability::ProbeLoop() {
  std::unique_lock lock(mutex_);
  // wait_for returns false when the pause has run out, which leads to a probe, and true when
  // stopping. The probe runs off the lock, so the destructor can set stopping_ meanwhile; the next
  // wait checks it before sleeping.
  while (!wake_.wait_for(lock, std::chrono::duration<double>(kProbeSeconds), [this] { return stopping_; })) {
    lock.unlock();
    reachable_.store(Probe());
    lock.lock();
  }
}

bool SystemReachability::HasDefaultRoute(const std::string& ipv4Table, const std::string& ipv6Table) {
  // /proc/net/route: a header, then "Iface Destination Gateway Flags ..." with hexadecimal fields.
  std::istringstream v4(ipv4Table);
  std::string line;
  std::getline(v4, line);
  while (std::getline(v4, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    if (destination == "00000000" && (f & 0x1) && iface != "lo") return true;  // RTF_UP
  }
  // /proc/net/ipv6_route: "destination prefix-length source source-length next-hop metric refs use flags iface".
  std::istringstream v6(ipv6Table);
  while (std::getline(v6, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >> flags >>
          iface))
      continue;
    const unsigned long f = std::strtoul(flags.c_str(), nullptr, 16);
    // Destination zero with prefix 00 is ::/0. This table has no header, so its first line is
    // parsed too.
    if (destination == std::string(32, '0') && prefix == "00" && (f & 0x1) && iface != "lo") return true;
  }
  return false;
}

bool SystemReachability::SystemHasDefaultRoute() {
  auto read = [](const char* path) {
    std::ifstream in(path);
    std::ostringstream text;
    // A file that cannot be opened leaves the text empty, which counts as no default route for
    // that address family.
    text << in.rdbuf();
    return text.str();
  };
  return HasDefaultRoute(read("/proc/net/route"), read("/proc/net/ipv6_route"));
}

bool SystemReachability::AnyUsable(const std::vector<NetworkInterface>& interfaces) {
  for (const NetworkInterface& i : interfaces)
    if (i.up && !i.loopback && i.hasAddress) return true;
  return false;
}

std::vector<NetworkInterface> SystemReachability::SystemInterfaces() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return {};
  // getifaddrs gives one entry per address; an interface is usable when any of its entries holds an address.
  std::map<std::string, NetworkInterface> byName;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    NetworkInterface& i = byName[a->ifa_name];
    i.name = a->ifa_name;
    // Flags are merged with "or" across entries: an interface listed once without an IP address
    // and once with an IPv4 address ends up as one usable interface. The address pointer may be
    // null, hence the test below.
    i.up = i.up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
    i.loopback = i.loopback || (a->ifa_flags & IFF_LOOPBACK);
    if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)) i.hasAddress = true;
  }
  freeifaddrs(list);
  std::vector<NetworkInterface> out;
  for (auto& [name, i] : byName) out.push_back(std::move(i));
  return out;
}

SystemUrlOpener::SystemUrlOpener(Spawner spawn) : spawn_(std::move(spawn)) {}

SystemUrlOpener::~SystemUrlOpener() { Reap(); }

bool SystemUrlOpener::Open(const std::string& url) {
  Reap();
  if (!IsOpenableUrl(url)) return false;
  const int pid = spawn_({"xdg-open", url});
  if (pid < 0) return false;
  // Only positive ids are kept. A spawner may return 0 for success with nothing to reap, and
  // waitpid would read 0 as any child in the process group.
  if (pid > 0) children_.push_back(pid);
  return true;
}

void SystemUrlOpener::Reap() {
  // WNOHANG gives 0 while the child still runs, so it stays listed. Its id (finished) or -1 (not
  // waitable) drops it.
  std::erase_if(children_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

int SystemUrlOpener::Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawnp needs a null-terminated array. The pointers borrow from argv, which outlives the
  // call.
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace engine::services
