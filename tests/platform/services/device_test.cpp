/*
 * Checks the services that stand for the device: wall clock, reachability, toasts, static calls,
 * screen and address opener. The fixture's tests build simulated parties from a JSON configuration
 * and move time with Frames. The plain tests call the system versions directly, feeding them
 * made-up interfaces, route tables or a spawn function, so their results do not hang on the
 * machine. UseSystemParties swaps the real parties in, except where the "desktop" section of the
 * configuration keeps the simulated one.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/services/device_services.h"
#include "platform/services/sim_parties.h"
#include "platform/services/system_parties.h"
#include "services_fixture.h"

namespace servicestest {
namespace {

using namespace engine::services;
using nlohmann::json;

TEST_F(ServicesTest, TheWallClockStartsAtTheConfiguredInstantAndAdvancesWithRealFrameTime) {
  WallClock& clock = Services({{"clock", {{"start", "2025-03-01T23:59:59.5Z"}}}}).UtcClock();
  const UtcTime start = clock.UtcNow();
  EXPECT_EQ(FormatUtc(start), "2025-03-01T23:59:59.500Z");
  rt.SetTimeScale(0.5);  // the wall clock is real time, not game time
  Frames(4);
  // Four frames of 0.125 s make 0.5 s. A clock that followed the time scale of 0.5 would have
  // moved only 0.25 s and stopped short of midnight, so the day would not have changed.
  EXPECT_DOUBLE_EQ(SecondsBetween(start, clock.UtcNow()), 0.5);
  EXPECT_EQ(FormatUtc(clock.UtcNow()), "2025-03-02T00:00:00.000Z");
}

TEST_F(ServicesTest, WithoutAConfiguredStartTheClockStartsAtAFixedInstant) {
  WallClock& clock = Services().UtcClock();
  EXPECT_EQ(FormatUtc(clock.UtcNow()), "2024-01-01T00:00:00.000Z");
}

TEST(UtcTextTest, ParsesOnlyWellFormedUtcInstants) {
  struct Case {
    const char* text;
    const char* formatted;  // nullptr: refused
  };
  // The refused texts each break one rule: 29 February outside a leap year, hour 24, no Z, an
  // offset in place of Z, a point without digits, a one-digit month, and no text at all.
  const Case cases[] = {
      {"2024-02-29T12:30:05Z", "2024-02-29T12:30:05.000Z"},
      {"1999-12-31T23:59:59.123456Z", "1999-12-31T23:59:59.123Z"},
      {"2023-02-29T00:00:00Z", nullptr},
      {"2024-01-01T24:00:00Z", nullptr},
      {"2024-01-01T00:00:00", nullptr},
      {"2024-01-01T00:00:00+01:00", nullptr},
      {"2024-01-01T00:00:00.Z", nullptr},
      {"2024-1-01T00:00:00Z", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseUtc(c.text);
    if (!c.formatted) {
      EXPECT_FALSE(parsed) << c.text;
      continue;
    }
    // ASSERT leaves the test here, since the next line dereferences the result and an empty one
    // must not be read.
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(FormatUtc(*parsed), c.formatted);
  }
}

TEST_F(ServicesTest, ReachabilityFollowsTheDeviceStateWithTheConfiguredKindOfNetwork) {
  Reachability& reach = Services({{"device", {{"network", "carrier"}}}}).NetworkReach();
  EXPECT_EQ(reach.Current(), NetworkReachability::ViaCarrier);
  // The change shows in the object fetched earlier, with no frame in between, so the device state
  // is consulted when asked and not copied at the start.
  rt.Device().networkReachable = false;
  EXPECT_FALSE(reach.Reachable());
}

TEST_F(ServicesTest, AConfiguredOfflineDeviceStartsUnreachable) {
  Reachability& reach = Services({{"device", {{"network", "none"}}}}).NetworkReach();
  EXPECT_FALSE(reach.Reachable());
  // The configured "none" is written into the runtime's own device state. That is why setting the
  // flag back to true is enough to bring the device online.
  EXPECT_FALSE(rt.Device().networkReachable);
  rt.Device().networkReachable = true;
  EXPECT_TRUE(reach.Reachable());
}

TEST(SystemReachabilityTest, OnlyAnInterfaceOtherThanTheLoopbackThatIsUpWithAnAddressCounts) {
  struct Case {
    const char* name;
    std::vector<NetworkInterface> interfaces;
    bool reachable;
  };
  // The fields after the name are up, loopback and has an address, in that order. "down" and "no
  // address" each turn off just one of them on an otherwise usable eth0.
  const Case cases[] = {
      {"none", {}, false},
      {"loopback only", {{"lo", true, true, true}}, false},
      {"down", {{"lo", true, true, true}, {"eth0", false, false, true}}, false},
      {"no address", {{"eth0", true, false, false}}, false},
      {"up", {{"lo", true, true, true}, {"wlan0", true, false, true}}, true},
  };
  for (const Case& c : cases) {
    // Both sources are passed in: the interface list and whether a default route exists. The
    // second object differs only in the route, which shows that a usable interface alone is not
    // enough.
    SystemReachability reach([&] { return c.interfaces; }, [] { return true; });
    EXPECT_EQ(reach.Reachable(), c.reachable) << c.name;
    SystemReachability noRoute([&] { return c.interfaces; }, [] { return false; });
    EXPECT_FALSE(noRoute.Reachable()) << c.name << ", without a default route";
  }
  // The system's own list holds at least the loopback on any machine that runs these tests.
  const auto system = SystemReachability::SystemInterfaces();
  EXPECT_TRUE(std::any_of(system.begin(), system.end(), [](const NetworkInterface& i) { return i.loopback; }));
}

TEST_F(ServicesTest, TheDesktopsRealPartiesReplaceTheSimulatedClockAndReachability) {
  ServiceHub& hub = Services({{"clock", {{"start", "2001-01-01T00:00:00Z"}}}});
  hub.UseSystemParties();
  const double sinceSimulatedStart = SecondsBetween(*ParseUtc("2001-01-01T00:00:00Z"), hub.UtcClock().UtcNow());
  // The simulated clock would still stand at its start, as no frame has run. More than a year of
  // difference can therefore only come from the real clock.
  EXPECT_GT(sinceSimulatedStart, 365.0 * 24 * 3600);
  // The expected value is worked out from the same machine at the same moment, so the test holds
  // with or without a network connection.
  EXPECT_EQ(hub.NetworkReach().Reachable(), SystemReachability::AnyUsable(SystemReachability::SystemInterfaces()) &&
                                                SystemReachability::SystemHasDefaultRoute());
}

TEST_F(ServicesTest, TheConfigurationKeepsTheSimulationsOnTheDesktopPartyByParty) {
  ServiceHub& hub =
      Services({{"clock", {{"start", "2001-01-01T00:00:00Z"}}},
                {"device", {{"network", "none"}}},
                {"desktop", {{"reachability", "simulated"}, {"clock", "simulated"}, {"urls", "simulated"}}}});
  hub.UseSystemParties();
  // The real clock would be decades away from 2001; under a minute means the simulated one is
  // still in use.
  EXPECT_LT(SecondsBetween(*ParseUtc("2001-01-01T00:00:00Z"), hub.UtcClock().UtcNow()), 60);
  EXPECT_FALSE(hub.NetworkReach().Reachable()) << "the simulated device is offline";
  // With urls kept simulated, the address is only noted and no browser starts.
  EXPECT_TRUE(hub.Urls().Open("https://example.test/store"));
  EXPECT_EQ(hub.SimulatedUrls().Opened(), (std::vector<std::string>{"https://example.test/store"}));
}

TEST(SystemReachabilityTest, ADefaultRouteIsReadFromTheKernelsTables) {
  // The tables have the layout of Linux's /proc/net/route and /proc/net/ipv6_route. Only the IPv4
  // one has a header line, which must not count as a route.
  const std::string v4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
  const std::string v6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fd000000000000000000000000000001 "
      "00000400 00000003 00000000 00000003     eth0\n";
  struct Case {
    const char* name;
    std::string v4, v6;
    bool route;
  };
  // A default route has an all-zero destination, and the lowest bit of its hexadecimal flags says
  // it is up: 0003 passes, 0002 does not. The loopback entry also has a zero destination and flags
  // ending in 1, so those two tests alone would let it through.
  const Case cases[] = {
      {"none", v4Header, "", false},
      {"ipv4 default", v4Header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\n", "", true},
      {"ipv4 default down", v4Header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\n", "", false},
      {"ipv4 subnet only", v4Header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n", "", false},
      {"ipv6 default", v4Header, v6Default, true},
      {"ipv6 default on the loopback", v4Header,
       "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
       "ffffffff 00000001 00000000 00200201       lo\n",
       false},
      {"garbage", "x", "y z", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemReachability::HasDefaultRoute(c.v4, c.v6), c.route) << c.name;
}

TEST(SystemReachabilityTest, AChangeOfTheSystemShowsWithinAProbeAndIsNeverWaitedFor) {
  // The flag is shared by value with the probe function, so it lives as long as any copy of that
  // function. Being atomic, it can be changed here while a probe reads it on another thread.
  auto up = std::make_shared<std::atomic<bool>>(true);
  SystemReachability reach(
      [] {
        return std::vector<NetworkInterface>{{"eth0", true, false, true}};
      },
      [up] { return up->load(); });
  // The first answer must already be right; a service that began as unreachable until its first
  // probe came back would fail here.
  EXPECT_TRUE(reach.Reachable());
  up->store(false);
  // Bounded: the answer changes within a few probes.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Reachable may still give the earlier answer for a while, so a true right after the change is
  // no failure. The loop ends at the first false or after ten seconds.
  while (reach.Reachable() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(reach.Reachable());
}

TEST_F(ServicesTest, ToastsAreTracedAndStayOnScreenForTheirLength) {
  ServiceHub& hub = Services();
  AndroidBridge& android = hub.Android();
  // Without an activity ShowToast does nothing, so the rest of the test would have no toast to
  // look at.
  ASSERT_TRUE(android.HasCurrentActivity());
  android.ShowToast("Rewarded Videos are Not Available.", ToastLength::Short);
  const auto toasts = Records("toast");
  ASSERT_EQ(toasts.size(), 1u);
  // The whole record is compared, so it holds the text and nothing else; the length is not traced.
  EXPECT_EQ(toasts[0].dump(), R"({"text":"Rewarded Videos are Not Available."})");
  Frames(15);  // 1.875 s
  EXPECT_EQ(hub.Sim().ToastOnScreen(), "Rewarded Videos are Not Available.");
  Frames(1);
  // The sixteenth frame brings the total to 2 s. The two checks thus pin the end of a short toast
  // between 1.875 s and 2 s.
  EXPECT_FALSE(hub.Sim().ToastOnScreen());
}

TEST_F(ServicesTest, WithoutAnActivityNoToastIsShown) {
  ServiceHub& hub = Services({{"device", {{"activity", false}}}});
  hub.Android().ShowToast("hello", ToastLength::Long);
  EXPECT_TRUE(Records("toast").empty());
  EXPECT_FALSE(hub.Sim().ToastOnScreen());
}

TEST_F(ServicesTest, StaticCallsReachOnlyTheAppsOwnClassesThatExist) {
  AndroidBridge& standard = Services().Android();
  EXPECT_TRUE(standard.CallStatic("QualityControl", "create"));
  EXPECT_TRUE(standard.CallStatic("QualityControl", "start"));
  // A missing method and a missing class are both answered with false and no exception; the log
  // line names the class and method.
  EXPECT_FALSE(standard.CallStatic("QualityControl", "stop"));
  EXPECT_FALSE(standard.CallStatic("Other", "create"));
  EXPECT_EQ(LogLinesContaining("android: QualityControl.stop() does not exist"), 1);
}

TEST_F(ServicesTest, TheScreenTurnsItsSizeWithTheOrientation) {
  ServiceHub& hub =
      Services({{"device", {{"orientation", "landscapeRight"}, {"screen", {{"width", 360}, {"height", 780}}}}}});
  EXPECT_EQ(hub.Screen().Current(), Orientation::LandscapeRight);
  EXPECT_EQ(hub.Screen().Size().width, 780);
  hub.SimulatedScreen().SetOrientation(Orientation::Portrait);
  EXPECT_EQ(hub.Screen().Size().width, 360);
  EXPECT_EQ(hub.Screen().Size().height, 780);
}

}  // namespace
}  // namespace servicestest

namespace servicestest {
namespace {

using namespace engine::services;

TEST(UrlOpenerTest, TheOpenerGetsTheAddressAsItsOneArgumentAndBadAddressesAreRefused) {
  std::vector<std::vector<std::string>> spawned;
  // Stands in for starting a process: it keeps the argument list and returns 0 for success, so the
  // test launches nothing.
  SystemUrlOpener opener([&](const std::vector<std::string>& argv) {
    spawned.push_back(argv);
    return 0;
  });
  const std::string tricky = "https://example.test/app?id=1;rm -rf ~&x=$(id)";
  EXPECT_FALSE(opener.Open(tricky)) << "a space is not part of an address";
  // The same kind of characters without the space is accepted. The address travels as one element
  // of the argument list and not as part of a command line, so the semicolon, $( ) and backquotes
  // must arrive unchanged.
  const std::string quoted = "https://example.test/app?id=1;x=$(id)&y=`id`";
  EXPECT_TRUE(opener.Open(quoted));
  EXPECT_TRUE(opener.Open("market://details?id=com.example"));
  // Refused in turn for the scheme, the scheme again, a line break, being empty, and having
  // nothing after the scheme.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a\nb", "", "https://"})
    EXPECT_FALSE(opener.Open(bad)) << bad;
  // The address is 2056 characters long with its scheme and is refused for its length.
  EXPECT_FALSE(opener.Open("https://" + std::string(2048, 'a')));
  // Two starts for the two accepted addresses: a refused one never reaches the spawn function.
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", quoted}));
}

TEST_F(ServicesTest, TheSimulatedOpenerKeepsAndLogsWhatItWasAskedToOpen) {
  ServiceHub& hub = Services();
  EXPECT_TRUE(hub.Urls().Open("https://example.test/store"));
  EXPECT_FALSE(hub.Urls().Open("ftp://example.test"));
  // The refused address leaves a log line but no entry here, so Opened lists accepted addresses
  // only.
  EXPECT_EQ(hub.SimulatedUrls().Opened(), (std::vector<std::string>{"https://example.test/store"}));
  EXPECT_EQ(LogLinesContaining("url: open https://example.test/store"), 1);
  EXPECT_EQ(LogLinesContaining("url: refused"), 1);
}

}  // namespace
}  // namespace servicestest
