/*
 * Answers reachability and opens addresses by asking the operating system. A reachability question
 * lists the interfaces afresh through the injected source and looks for a usable one. Opening an
 * address starts a child process and keeps its pid; each later call first collects the children
 * that have ended, because nothing else here waits for them.
 */
#include "platform/services/system_parties.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>

extern char** environ;

namespace engine::services {

SystemReachability::SystemReachability(InterfaceSource source) : source_(std::move(source)) {}

NetworkReachability SystemReachability::Current() const {
  return AnyUsable(source_()) ? NetworkReachability::ViaLocalArea : NetworkReachability::NotReachable;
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
    // The same interface comes up once per address, so the flags are merged with OR. Up without
    // running, such as a port with no cable, does not count.
    i.up = i.up || ((a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING));
    i.loopback = i.loopback || (a->ifa_flags & IFF_LOOPBACK);
    // The address is null for an interface that has none, and link-layer entries have another
    // family; neither makes the interface usable.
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
  // A spawner may return 0 for "started, nothing to wait for". It must not be stored: waitpid(0)
  // would collect children that belong to others in the process group.
  if (pid > 0) children_.push_back(pid);
  return true;
}

void SystemUrlOpener::Reap() {
  // WNOHANG gives 0 while the child runs, which keeps its pid. The pid (ended) or -1 (no such
  // child) drops it.
  std::erase_if(children_, [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

int SystemUrlOpener::Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // Reports failure by its return value, and the pid counts only when that is 0. The argument
  // pointers borrow from `argv`.
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

}  // namespace engine::services
