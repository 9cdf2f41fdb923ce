#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/lifecycle_probe.h"
#include "platform/services/service_hub.h"
#include "platform/services_http/http_analytics.h"
#include "platform/services_http/http_client.h"
#include "platform/services_http/local_endpoint.h"

namespace httptest {
namespace {

using namespace engine::services;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A loopback port that refuses connections (bound, never listening) until Free hands it to an endpoint.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~RefusingPort() { Free(); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Free() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A self-signed certificate for 127.0.0.1, its own authority, made for one test.
struct TestCertificate {
  TestCertificate() {
    key = EVP_EC_gen("P-256");
    cert = X509_new();
    if (!key || !cert) return;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
      X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
      if (extension) X509_add_ext(cert, extension, -1);
      X509_EXTENSION_free(extension);
    }
    signed_ = X509_sign(cert, key, EVP_sha256()) > 0;
  }
  ~TestCertificate() {
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;
  bool Usable() const { return signed_; }
  bool WritePem(const fs::path& file) const {
    FILE* out = std::fopen(file.c_str(), "w");
    if (!out) return false;
    const bool written = PEM_write_X509(out, cert) == 1;
    return std::fclose(out) == 0 && written;
  }

  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;

 private:
  bool signed_ = false;
};

class HttpAnalyticsTest : public enginetest::EngineTest {
 protected:
  HttpAnalyticsTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    folder = fs::temp_directory_path() / ("taxi-http-analytics-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
  }
  ~HttpAnalyticsTest() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // Prompt settings for a test: no gathering, a 5 ms back-off that records how many failures it saw, the test's
  // clock.
  HttpAnalyticsSettings Settings(const std::string& endpoint) {
    HttpAnalyticsSettings s;
    s.endpoint = endpoint;
    s.dataFolder = folder;
    s.gatherDelay = 0ms;
    s.retryDelay = [this](int n) {
      int seen = failuresSeen.load();
      while (n > seen && !failuresSeen.compare_exchange_weak(seen, n)) {
      }
      return 5ms;
    };
    s.clock = [this] { return now.load(); };
    return s;
  }
  std::unique_ptr<HttpAnalytics> Make(const std::string& endpoint) {
    auto service = MakeHttpAnalytics(rt, Settings(endpoint));
    EXPECT_NE(service, nullptr);
    return service;
  }

  // Runs frames until `done` holds, within a generous bound.
  bool Until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      rt.Frame(0.01);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Fetches, then activates whatever the fetch left, as the package does; the fetch's answer.
  std::optional<FetchStatus> FetchAndActivate(AnalyticsService& analytics, double lifetime) {
    std::optional<FetchStatus> status;
    bool activated = false;
    analytics.Fetch(lifetime, [&](FetchStatus s) {
      EXPECT_EQ(std::this_thread::get_id(), mainThread) << "callbacks come on the main thread";
      status = s;
      analytics.Activate([&](bool ok) { activated = ok; });
    });
    EXPECT_FALSE(status) << "never inside the call";
    EXPECT_TRUE(Until([&] { return activated; }));
    return status;
  }
  int LogLinesContaining(const std::string& text) const {
    int n = 0;
    for (const auto& line : trace.LogLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  std::vector<std::string> StoredNames(const LocalEndpoint& endpoint) const {
    std::vector<std::string> names;
    for (const auto& e : endpoint.Stored()) names.push_back(e["name"]);
    return names;
  }

  fs::path folder;
  std::atomic<double> now{1'750'000'000.0};
  std::atomic<int> failuresSeen{0};
  std::thread::id mainThread = std::this_thread::get_id();
};

struct AddressCase {
  const char* address;
  bool accepted;
};

TEST(HttpAnalyticsEndpoint, OnlyHttpsOrLoopbackHttpWithoutCredentialsIsAnEndpoint) {
  const AddressCase cases[] = {
      {"https://analytics.example.com", true},
      {"https://analytics.example.com/game/v1/", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.45.6.7/api", true},
      {"http://localhost:9000", true},
      {"http://[::1]:9000", true},
      {"HTTP://LOCALHOST", true},
      {"http://analytics.example.com", false},
      {"http://10.0.0.1", false},
      {"http://128.0.0.1", false},
      {"http://localhost.example.com", false},
      {"http://[::2]", false},
      {"ftp://127.0.0.1", false},
      {"file:///tmp/x", false},
      {"https://user:secret@analytics.example.com", false},
      {"https://analytics.example.com/?key=secret", false},
      {"https://analytics.example.com/#part", false},
      {"", false},
      {"not an address", false},
  };
  for (const auto& c : cases) {
    const std::string problem = EndpointProblem(c.address);
    EXPECT_EQ(problem.empty(), c.accepted) << c.address << ": " << problem;
    EXPECT_EQ(problem.find("example"), std::string::npos) << "the reason never repeats the address";
    EXPECT_EQ(problem.find("secret"), std::string::npos);
  }
}

TEST_F(HttpAnalyticsTest, PlainHttpToAnotherHostIsRefusedWithoutARequest) {
  EXPECT_EQ(MakeHttpAnalytics(rt, Settings("http://analytics.example.com")), nullptr);
  rt.Frame(0.01);
  EXPECT_EQ(LogLinesContaining("analytics: the endpoint service is not used: plain http is refused"), 1);
  EXPECT_EQ(LogLinesContaining("example.com"), 0) << "endpoints stay out of the log";
  EXPECT_FALSE(fs::exists(folder)) << "nothing was set up";

  // The client refuses it too, whoever asks.
  HttpClient client;
  HttpRequest request;
  request.url = "http://analytics.example.com/config";
  const HttpResponse response = client.Send(request);
  EXPECT_FALSE(response.answered);
  EXPECT_EQ(response.error, "plain http is refused for a host that is not loopback");
}

TEST(HttpAnalyticsRetry, TheWaitDoublesFromOneSecondUpToFiveMinutes) {
  const std::pair<int, std::int64_t> cases[] = {{0, 0},      {1, 1000},    {2, 2000},    {3, 4000},        {7, 64000},
                                                {9, 256000}, {10, 300000}, {40, 300000}, {1 << 30, 300000}};
  for (const auto& [failures, ms] : cases) EXPECT_EQ(RetryDelay(failures).count(), ms) << failures;
}

TEST_F(HttpAnalyticsTest, EventsCarryTheirIdNameTimeAndOrderedTypedParameters) {
  LocalEndpoint endpoint;
  endpoint.Start();
  HttpAnalyticsSettings settings = Settings(endpoint.Url());
  settings.apiKey = "deployment-token-123";
  auto service = MakeHttpAnalytics(rt, settings);
  ASSERT_NE(service, nullptr);
  now = 1'700'000'000.25;
  service->LogEvent("level_start", {{"LevelNo", std::int64_t{7}},
                                    {"LevelType", std::string("Parking")},
                                    {"Revenue", 0.125},
                                    {"Broken", std::string("a\xff"
                                                           "b")}});
  service->LogEvent("plain");
  service->LogEvent("one_text", "where", std::string("garage"));
  service->LogEvent("one_number", "coins", std::int64_t{-3});
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == 4 && service->QueuedEvents() == 0; }));

  const auto stored = endpoint.Stored();
  EXPECT_EQ(StoredNames(endpoint), (std::vector<std::string>{"level_start", "plain", "one_text", "one_number"}));
  EXPECT_EQ(stored[0]["time"], 1'700'000'000'250);
  EXPECT_EQ(stored[0]["params"], json::parse(R"([{"name": "LevelNo", "type": "int", "value": 7},
                            {"name": "LevelType", "type": "string", "value": "Parking"},
                            {"name": "Revenue", "type": "double", "value": 0.125},
                            {"name": "Broken", "type": "string", "value": "a\ufffdb"}])"));
  EXPECT_EQ(stored[1]["params"], json::array());
  EXPECT_EQ(stored[2]["params"], json::parse(R"([{"name": "where", "type": "string", "value": "garage"}])"));
  EXPECT_EQ(stored[3]["params"], json::parse(R"([{"name": "coins", "type": "int", "value": -3}])"));
  // Time-ordered UUIDs: the event's millisecond in the first 48 bits, increasing in the order the events were logged.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> ids;
  std::string previous;
  for (const auto& e : stored) {
    const std::string id = e["id"].get<std::string>();
    EXPECT_TRUE(std::regex_match(id, uuid)) << id;
    EXPECT_EQ(std::stoll(id.substr(0, 8) + id.substr(9, 4), nullptr, 16), e["time"].get<std::int64_t>()) << id;
    EXPECT_GT(id, previous);
    previous = id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(endpoint.LastAuthorization(), "Bearer deployment-token-123");
}

// The queue's index stays in logging order when the clock steps back: the id keeps the latest time it gave, and
// only the event's own "time" field follows the clock.
TEST_F(HttpAnalyticsTest, IdsStayInLoggingOrderWhenTheClockStepsBack) {
  LocalEndpoint endpoint;
  endpoint.Start();
  auto service = MakeHttpAnalytics(rt, Settings(endpoint.Url()));
  ASSERT_NE(service, nullptr);
  const double clocks[] = {1'700'000'001.5, 1'700'000'000.0, 1'700'000'002.0};
  for (double t : clocks) {
    now = t;
    service->LogEvent("step");
  }
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == 3 && service->QueuedEvents() == 0; }));
  const auto stored = endpoint.Stored();
  auto idTime = [](const std::string& id) { return std::stoll(id.substr(0, 8) + id.substr(9, 4), nullptr, 16); };
  const std::string a = stored[0]["id"], b = stored[1]["id"], c = stored[2]["id"];
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(idTime(a), 1'700'000'001'500);
  EXPECT_EQ(idTime(b), 1'700'000'001'500) << "the id does not go back with the clock";
  EXPECT_EQ(idTime(c), 1'700'000'002'000);
  EXPECT_EQ(stored[1]["time"], 1'700'000'000'000) << "the event's time is the clock's";
}

TEST_F(HttpAnalyticsTest, EventsOfAnOfflineSpellAllArriveOnceTheEndpointAnswers) {
  RefusingPort offline;
  ASSERT_GT(offline.Port(), 0);
  auto service = Make(offline.Url());
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    names.push_back("offline_" + std::to_string(i));
    service->LogEvent(names.back(), "index", std::int64_t{i});
    if (i == 10) {
      ASSERT_TRUE(Until([&] { return failuresSeen >= 3; })) << "the sender keeps retrying";
    }
  }
  ASSERT_TRUE(Until([&] { return failuresSeen >= 5; }));
  EXPECT_EQ(service->QueuedEvents(), 30u) << "nothing leaves the queue unconfirmed";
  EXPECT_TRUE(Until([&] { return LogLinesContaining("analytics: sending events failed") > 0; }));
  EXPECT_EQ(LogLinesContaining("analytics: sending events failed"), 1) << "one line per spell, not per attempt";

  offline.Free();
  LocalEndpoint endpoint(offline.Port());
  ASSERT_TRUE(endpoint.Bound());
  endpoint.FailNextBatches({503, 500});  // up, but not well yet
  endpoint.Start();
  service->SendNow();
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == 30 && service->QueuedEvents() == 0; }));
  EXPECT_EQ(StoredNames(endpoint), names) << "each once, oldest first";
  EXPECT_TRUE(endpoint.Repeats().empty());
  ASSERT_GE(endpoint.Batches().size(), 3u);
  EXPECT_EQ(endpoint.Batches()[0], endpoint.Batches()[1]) << "an unconfirmed batch is sent again as it was";
  EXPECT_TRUE(Until([&] { return LogLinesContaining("analytics: the endpoint answers again") == 1; }));
}

TEST_F(HttpAnalyticsTest, OnlyConfirmedEventsLeaveTheQueueAndRejectedOnesAreDropped) {
  LocalEndpoint endpoint;
  endpoint.ConfirmOnlyFirst(2);
  endpoint.RejectNamed("poison");
  endpoint.Start();
  HttpAnalyticsSettings settings = Settings(endpoint.Url());
  settings.batchSize = 4;
  auto service = MakeHttpAnalytics(rt, settings);
  ASSERT_NE(service, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 9; ++i) {
    names.push_back(i == 4 ? "poison" : "event_" + std::to_string(i));
    service->LogEvent(names.back());
  }
  names.erase(names.begin() + 4);
  ASSERT_TRUE(Until([&] { return service->QueuedEvents() == 0; }));
  EXPECT_EQ(StoredNames(endpoint), names);
  EXPECT_TRUE(endpoint.Repeats().empty()) << "a confirmed event is never sent again";
  for (const auto& batch : endpoint.Batches()) EXPECT_LE(batch.size(), 4u);
  EXPECT_TRUE(Until([&] { return LogLinesContaining("analytics: the endpoint rejected 1 events for good") == 1; }));
}

TEST_F(HttpAnalyticsTest, AFullQueueDropsItsOldestAndA413HalvesTheBatch) {
  RefusingPort offline;
  ASSERT_GT(offline.Port(), 0);
  HttpAnalyticsSettings settings = Settings(offline.Url());
  settings.maxQueuedEvents = 8;
  settings.batchSize = 8;
  auto service = MakeHttpAnalytics(rt, settings);
  ASSERT_NE(service, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 11; ++i) {
    names.push_back("event_" + std::to_string(i));
    service->LogEvent(names.back());
  }
  ASSERT_TRUE(Until([&] { return service->QueuedEvents() == 8; }));
  names.erase(names.begin(), names.begin() + 3);

  offline.Free();
  LocalEndpoint endpoint(offline.Port());
  ASSERT_TRUE(endpoint.Bound());
  endpoint.FailNextBatches({413});
  endpoint.Start();
  service->SendNow();
  ASSERT_TRUE(Until([&] { return service->QueuedEvents() == 0; }));
  EXPECT_EQ(StoredNames(endpoint), names) << "the newest 8, in order";
  std::vector<std::size_t> sizes;
  for (const auto& batch : endpoint.Batches()) sizes.push_back(batch.size());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{8, 4, 4}));
  // How many lines it takes depends on when the sender looked; the newest 8 arrive either way.
  EXPECT_TRUE(Until([&] { return LogLinesContaining("analytics: the event queue is full; its ") > 0; }));
}

// The child queues events and is killed while the endpoint holds its first batch; it never hears that the batch
// arrived. A new service on its data folder then delivers everything, and the endpoint drops the repeats by id.
TEST_F(HttpAnalyticsTest, EventsSurviveAKillInTheMiddleOfASend) {
  constexpr int kEvents = 25;
  LocalEndpoint endpoint;  // bound: the child's requests wait in the listen queue until Start
  ASSERT_TRUE(endpoint.Bound());
  endpoint.HoldNextBatch();
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(ready[0]);
    HttpAnalyticsSettings settings = Settings(endpoint.Url());
    settings.retryDelay = [](int) { return 5ms; };
    HttpAnalyticsHost host{[](std::function<void()>) { return true; }, [](const std::string&) {}, {}};
    auto service = MakeHttpAnalytics(std::move(host), settings);
    for (int i = 0; i < kEvents; ++i) {
      if (service) service->LogEvent("child_event", "index", std::int64_t{i});
    }
    const char done = service ? 'y' : 'n';
    if (::write(ready[1], &done, 1) != 1) ::_exit(2);
    while (true) ::pause();
  }
  ::close(ready[1]);
  // Ends the child on every way out of the test; 0 once it has been reaped (never kill(-1) or kill(0)).
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid <= 0) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  } reaper{child};

  pollfd wait{ready[0], POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 20000), 1);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y');
  endpoint.Start();
  ASSERT_TRUE(endpoint.WaitForHeldBatch());
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  reaper.pid = 0;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  endpoint.Release();
  const std::vector<std::string> held = endpoint.HeldIds();
  ASSERT_FALSE(held.empty());

  auto service = Make(endpoint.Url());
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == kEvents && service->QueuedEvents() == 0; }));
  std::set<std::int64_t> indices;
  for (const auto& e : endpoint.Stored()) indices.insert(e["params"][0]["value"].get<std::int64_t>());
  EXPECT_EQ(indices.size(), static_cast<std::size_t>(kEvents)) << "every event, each kept once";
  EXPECT_EQ(*indices.rbegin(), kEvents - 1);
  const std::vector<std::string> repeats = endpoint.Repeats();
  EXPECT_EQ(std::set<std::string>(repeats.begin(), repeats.end()), std::set<std::string>(held.begin(), held.end()))
      << "only the batch whose answer was lost came again, with the same ids";
}

TEST_F(HttpAnalyticsTest, AFetchInsideTheCacheLifetimeMakesNoRequestThisLaunchOrTheNext) {
  LocalEndpoint endpoint;
  endpoint.AnswerConfig(200, R"({"values": {"AdsConfig": {"Configs": [1, 2]}, "Timer": 45, "On": true}})", "\"v1\"");
  endpoint.Start();
  engine::services::ServiceHub& hub = ServiceHub::Of(rt);
  {
    auto made = Make(endpoint.Url());
    ASSERT_NE(made, nullptr);
    hub.Replace(std::move(made));
  }
  AnalyticsService& analytics = hub.Analytics();
  bool defaultsSet = false;
  analytics.SetDefaults({{"AdsConfig", std::string("built-in")}, {"Timer", std::int64_t{30}}, {"Rate", 0.5}},
                        [&] { defaultsSet = true; });
  ASSERT_TRUE(Until([&] { return defaultsSet; }));
  EXPECT_EQ(analytics.GetValue("AdsConfig").AsString(), "built-in");
  EXPECT_EQ(analytics.GetValue("AdsConfig").From(), RemoteValue::Source::Default);

  const double lifetime = 12 * 3600;
  EXPECT_EQ(FetchAndActivate(analytics, lifetime), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 1);
  EXPECT_EQ(analytics.GetValue("AdsConfig").AsString(), R"({"Configs":[1,2]})");
  EXPECT_EQ(analytics.GetValue("AdsConfig").From(), RemoteValue::Source::Remote);
  EXPECT_EQ(analytics.GetValue("Timer").AsLong(), 45);
  EXPECT_TRUE(analytics.GetValue("On").AsBool());
  EXPECT_EQ(analytics.GetValue("Rate").AsDouble(), 0.5);

  now = now + lifetime - 1;
  EXPECT_EQ(FetchAndActivate(analytics, lifetime), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 1) << "answered from the cache";

  // The next launch: the last fetched values are current from the start, and still fresh.
  hub.Replace(Make(endpoint.Url()));
  EXPECT_EQ(hub.Analytics().GetValue("Timer").AsLong(), 45);
  EXPECT_EQ(FetchAndActivate(hub.Analytics(), lifetime), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 1);

  // Past the lifetime: one request. An unchanged document (304) keeps the values and starts a new lifetime.
  now = now + 2;
  EXPECT_EQ(FetchAndActivate(hub.Analytics(), lifetime), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 2);
  EXPECT_EQ(hub.Analytics().GetValue("Timer").AsLong(), 45);
  EXPECT_EQ(FetchAndActivate(hub.Analytics(), lifetime), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 2);

  endpoint.AnswerConfig(200, R"({"values": {"Timer": 60}})", "\"v2\"");
  now = now + lifetime;
  EXPECT_EQ(FetchAndActivate(hub.Analytics(), lifetime), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 3);
  EXPECT_EQ(hub.Analytics().GetValue("Timer").AsLong(), 60);
  EXPECT_EQ(hub.Analytics().GetValue("AdsConfig").AsString(), "") << "the fetched set replaces the last one whole";
  EXPECT_EQ(FetchAndActivate(hub.Analytics(), 0), FetchStatus::Success);
  EXPECT_EQ(endpoint.ConfigRequests(), 4) << "a lifetime of 0 always asks";
}

TEST_F(HttpAnalyticsTest, HttpsWorksOnlyWithACertificateTheServiceTrusts) {
  TestCertificate certificate;
  ASSERT_TRUE(certificate.Usable());
  fs::create_directories(folder);
  const fs::path authority = folder / "test-authority.pem";
  ASSERT_TRUE(certificate.WritePem(authority));
  LocalEndpoint endpoint(0, certificate.cert, certificate.key);
  ASSERT_TRUE(endpoint.Bound());
  endpoint.AnswerConfig(200, R"({"values": {"Timer": 45}})");
  endpoint.Start();
  {
    // The system's authorities do not know this certificate: nothing is exchanged, and nothing is lost.
    auto untrusting = Make(endpoint.Url());
    untrusting->LogEvent("over_tls");
    EXPECT_EQ(FetchAndActivate(*untrusting, 0), FetchStatus::Failure);
    EXPECT_TRUE(Until([&] { return failuresSeen >= 1; }));
    EXPECT_EQ(endpoint.ConfigRequests(), 0);
    EXPECT_EQ(endpoint.StoredCount(), 0u);
    EXPECT_EQ(untrusting->QueuedEvents(), 1u);
  }
  EXPECT_TRUE(Until([&] { return LogLinesContaining("analytics: fetching the remote values failed (") == 1; }));

  HttpAnalyticsSettings settings = Settings(endpoint.Url());
  settings.caFile = authority;
  auto trusting = MakeHttpAnalytics(rt, settings);
  ASSERT_NE(trusting, nullptr);
  EXPECT_EQ(FetchAndActivate(*trusting, 0), FetchStatus::Success);
  EXPECT_EQ(trusting->GetValue("Timer").AsLong(), 45);
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == 1 && trusting->QueuedEvents() == 0; }));
  EXPECT_EQ(StoredNames(endpoint), std::vector<std::string>{"over_tls"});
}

TEST_F(HttpAnalyticsTest, FetchedValuesWaitForActivation) {
  LocalEndpoint endpoint;
  endpoint.AnswerConfig(200, R"({"values": {"Timer": 45}})");
  endpoint.Start();
  auto service = Make(endpoint.Url());
  std::optional<FetchStatus> status;
  service->Fetch(3600, [&](FetchStatus s) { status = s; });
  ASSERT_TRUE(Until([&] { return status.has_value(); }));
  EXPECT_EQ(service->GetValue("Timer").AsString(), "");
  bool activated = false;
  service->Activate([&](bool ok) { activated = ok; });
  ASSERT_TRUE(Until([&] { return activated; }));
  EXPECT_EQ(service->GetValue("Timer").AsLong(), 45);
}

struct BadAnswerCase {
  const char* name;
  int status;
  std::string body;
  std::string logged;
};

class BadConfigAnswerTest : public HttpAnalyticsTest, public ::testing::WithParamInterface<BadAnswerCase> {};

TEST_P(BadConfigAnswerTest, KeepsTheLastGoodValues) {
  const BadAnswerCase& c = GetParam();
  LocalEndpoint endpoint;
  endpoint.AnswerConfig(200, R"({"values": {"AdsConfig": "good", "Timer": 45}})");
  endpoint.Start();
  HttpAnalyticsSettings settings = Settings(endpoint.Url());
  settings.maxConfigBytes = 4096;
  auto service = MakeHttpAnalytics(rt, settings);
  ASSERT_NE(service, nullptr);
  ASSERT_EQ(FetchAndActivate(*service, 0), FetchStatus::Success);
  const std::string saved = ReadFile(folder / "analytics_remote.json");

  if (c.status == 0) {
    // A short timeout only from here (a new launch on the same folder), so that it cannot cut the good fetch short
    // on a loaded machine.
    service.reset();
    settings.requestTimeoutSeconds = 0.5;
    service = MakeHttpAnalytics(rt, settings);
    ASSERT_NE(service, nullptr);
    endpoint.StallConfig();
  } else {
    endpoint.AnswerConfig(c.status, c.body);
  }
  EXPECT_EQ(FetchAndActivate(*service, 0), FetchStatus::Failure);
  EXPECT_EQ(service->GetValue("AdsConfig").AsString(), "good");
  EXPECT_EQ(service->GetValue("Timer").AsLong(), 45);
  EXPECT_TRUE(Until([&] { return LogLinesContaining(c.logged) == 1; })) << c.logged;
  EXPECT_EQ(ReadFile(folder / "analytics_remote.json"), saved) << "the kept values are untouched";
  endpoint.Release();

  // The next launch starts from the good values too.
  service = Make(endpoint.Url());
  EXPECT_EQ(service->GetValue("AdsConfig").AsString(), "good");
}

const BadAnswerCase kBadAnswers[] = {
    {"NotJson", 200, "<html>busy</html>", "analytics: the remote values were refused (not JSON)"},
    {"Truncated", 200, R"({"values": {"AdsConfig": "x")", "(not JSON)"},
    {"AnArray", 200, "[1, 2]", "(not an object with an object \"values\")"},
    {"ValuesNotAnObject", 200, R"({"values": "AdsConfig"})", "(not an object with an object \"values\")"},
    {"NoValues", 200, R"({"AdsConfig": "bad"})", "(not an object with an object \"values\")"},
    {"ANullValue", 200, R"({"values": {"AdsConfig": null}})", "(the value of a key is null)"},
    {"NestedTooDeep", 200, R"({"values": {"AdsConfig": )" + std::string(100, '[') + std::string(100, ']') + "}}",
     "(nested deeper than 64 levels)"},
    {"Huge", 200, R"({"values": {"AdsConfig": ")" + std::string(5000, 'x') + "\"}}",
     "analytics: fetching the remote values failed (the answer is larger than 4096 bytes)"},
    {"ServerError", 500, R"({"values": {"AdsConfig": "bad"}})",
     "analytics: fetching the remote values failed (HTTP 500)"},
    {"NotModifiedWithoutAnEtag", 304, "", "analytics: fetching the remote values failed (HTTP 304)"},
    {"Silent", 0, "", "analytics: fetching the remote values failed (Timeout was reached)"},
};
INSTANTIATE_TEST_SUITE_P(ConfigAnswers, BadConfigAnswerTest, ::testing::ValuesIn(kBadAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpAnalyticsTest, WithNothingFetchedAFailedFetchLeavesTheDefaults) {
  LocalEndpoint endpoint;
  endpoint.AnswerConfig(503, "");
  endpoint.Start();
  auto service = Make(endpoint.Url());
  bool set = false;
  service->SetDefaults({{"AdsConfig", std::string("built-in")}}, [&] { set = true; });
  ASSERT_TRUE(Until([&] { return set; }));
  EXPECT_EQ(FetchAndActivate(*service, 3600), FetchStatus::Failure);
  EXPECT_EQ(service->GetValue("AdsConfig").AsString(), "built-in");
  EXPECT_EQ(service->GetValue("AdsConfig").From(), RemoteValue::Source::Default);
}

TEST_F(HttpAnalyticsTest, DamagedFilesInTheDataFolderAreSetAsideAndTheServiceGoesOn) {
  fs::create_directories(folder);
  { std::ofstream(folder / "analytics_events.db") << "this is not a database, but someone's notes"; }
  { std::ofstream(folder / "analytics_remote.json") << R"({"values": {"Timer": )"; }
  LocalEndpoint endpoint;
  endpoint.Start();
  auto service = Make(endpoint.Url());
  bool set = false;
  service->SetDefaults({{"Timer", std::int64_t{30}}}, [&] { set = true; });
  ASSERT_TRUE(Until([&] { return set; }));
  EXPECT_EQ(service->GetValue("Timer").AsLong(), 30) << "the built-in value";
  service->LogEvent("after_damage");
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == 1 && service->QueuedEvents() == 0; }));

  EXPECT_EQ(ReadFile(folder / "analytics_events.db.corrupt-1"), "this is not a database, but someone's notes");
  EXPECT_EQ(ReadFile(folder / "analytics_remote.json.corrupt"), R"({"values": {"Timer": )");
  EXPECT_EQ(LogLinesContaining("analytics: the event queue \"analytics_events.db\" is damaged"), 1);
  EXPECT_EQ(LogLinesContaining("analytics: the saved remote values \"analytics_remote.json\" is not a saved set"), 1);
}

TEST_F(HttpAnalyticsTest, AnotherProgramsDatabaseInThePlaceOfTheQueueIsSetAsideUntouched) {
  fs::create_directories(folder);
  const fs::path file = folder / "analytics_events.db";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE events (what TEXT); INSERT INTO events VALUES ('keep me')", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string before = ReadFile(file);

  LocalEndpoint endpoint;
  endpoint.Start();
  auto service = Make(endpoint.Url());
  service->LogEvent("ours");
  ASSERT_TRUE(Until([&] { return endpoint.StoredCount() == 1 && service->QueuedEvents() == 0; }));
  EXPECT_EQ(ReadFile(folder / "analytics_events.db.corrupt-1"), before);
  EXPECT_EQ(LogLinesContaining("\"analytics_events.db\" is not an analytics event queue of this game; it was moved "
                               "to \"analytics_events.db.corrupt-1\""),
            1);
}

TEST_F(HttpAnalyticsTest, SecretsAndTheEndpointStayOutOfTheLog) {
  RefusingPort offline;
  ASSERT_GT(offline.Port(), 0);
  const std::string port = std::to_string(offline.Port());
  HttpAnalyticsSettings settings = Settings(offline.Url());
  settings.apiKey = "deployment-token-123";
  auto service = MakeHttpAnalytics(rt, settings);
  ASSERT_NE(service, nullptr);
  service->LogEvent("nowhere");
  std::optional<FetchStatus> status;
  service->Fetch(0, [&](FetchStatus s) { status = s; });
  ASSERT_TRUE(Until([&] { return status && LogLinesContaining("analytics: sending events failed") == 1; }));
  EXPECT_EQ(status, FetchStatus::Failure);
  EXPECT_EQ(LogLinesContaining("fetching the remote values failed (Couldn't connect to server)"), 1);
  EXPECT_EQ(LogLinesContaining("deployment-token"), 0);
  EXPECT_EQ(LogLinesContaining(port), 0);
  EXPECT_EQ(LogLinesContaining("127.0.0.1"), 0);
}

}  // namespace
}  // namespace httptest
