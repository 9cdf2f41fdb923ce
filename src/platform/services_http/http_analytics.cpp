#include "platform/services_http/http_analytics.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/runtime.h"
#include "platform/services_http/event_queue.h"
#include "platform/services_http/http_client.h"

namespace engine::services {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, std::string>;

constexpr const char* kQueueFile = "analytics_events.db";
constexpr const char* kRemoteFile = "analytics_remote.json";
// Deeper documents are refused before parsing: turning a value back into text recurses once per level.
constexpr int kMaxDepth = 64;

// The wall clock and not a steady one, because the time of a fetch is saved and compared again in
// later launches.
double SystemSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::string TextOf(const RemoteDefault& value) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    // The JSON writer gives the shortest text that reads back as the same number: 0.5 becomes
    // "0.5" and 1.0 becomes "1.0".
    std::string operator()(double d) const { return nlohmann::json(d).dump(); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
  };
  return std::visit(Visitor{}, value);
}

std::string Dump(const nlohmann::json& value) {
  // Bytes that are not valid UTF-8 become the replacement character; the default handler would
  // throw. An indent of -1 gives compact text.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The deepest nesting of arrays and objects in a JSON text, strings skipped; stops counting past `limit`.
int NestingDepth(const std::string& text, int limit) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets after it still count as text.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      // The result is then `limit` + 1, which is all that callers compare against.
      if (deepest > limit) return deepest;
    } else if (c == ']' || c == '}') {
      // A stray closer can take the depth below zero and hide later nesting, but the parser stops
      // at that same closer.
      --depth;
    }
  }
  return deepest;
}

// The answer to GET /config: {"values": {KEY: VALUE, ...}}; a text value is itself, a number or boolean its JSON
// text, an object or array its compact JSON text. Anything else is refused whole, with the reason.
std::optional<Values> ParseConfigAnswer(const std::string& body, std::string& problem) {
  if (NestingDepth(body, kMaxDepth) > kMaxDepth) {
    problem = "nested deeper than " + std::to_string(kMaxDepth) + " levels";
    return std::nullopt;
  }
  // The last argument turns exceptions off: bad text gives a discarded value instead.
  const nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
  if (root.is_discarded()) {
    problem = "not JSON";
    return std::nullopt;
  }
  // The order matters: reading a missing key of a constant JSON object is not allowed, so
  // `contains` comes before the lookup.
  if (!root.is_object() || !root.contains("values") || !root["values"].is_object()) {
    problem = "not an object with an object \"values\"";
    return std::nullopt;
  }
  Values values;
  for (const auto& [key, value] : root["values"].items()) {
    if (value.is_string()) {
      values[key] = value.get<std::string>();
    } else if (value.is_null()) {
      problem = "the value of a key is null";
      return std::nullopt;
    } else {
      // 1.5 becomes "1.5", true becomes "true" and [1, 2] becomes "[1,2]".
      values[key] = Dump(value);
    }
  }
  return values;
}

// The last fetched values, as kept in the data folder.
struct RemoteCache {
  bool present = false;
  double fetchedAt = 0;  // seconds since the epoch
  std::string etag;
  Values values;
};

// Nothing (and `problem` says why) when the file holds something else, or when it cannot be read (`unreadable`).
std::optional<RemoteCache> ReadCache(const fs::path& file, std::string& problem, bool& unreadable) {
  // Tells the caller which of two failures it has: an unreadable file is left in place, one with
  // the wrong content is moved aside.
  unreadable = false;
  std::error_code ec;
  // No file is the normal state before the first successful fetch, so it gives an empty cache with
  // `present` false and no problem.
  if (!fs::exists(file, ec)) return RemoteCache{};
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  // A directory can be opened as a stream on some systems, so it is tested by itself.
  if (!in || fs::is_directory(file, ec)) {
    problem = "cannot be read";
    unreadable = true;
    return std::nullopt;
  }
  const std::string body = text.str();
  // Starts out discarded, so text that is nested too deep is refused by the same test as text that
  // does not parse.
  nlohmann::json root(nlohmann::json::value_t::discarded);
  if (NestingDepth(body, kMaxDepth) <= kMaxDepth) root = nlohmann::json::parse(body, nullptr, false);
  // The time is required because freshness is worked out from it. The etag is optional: without
  // one, the next fetch is simply unconditional.
  if (root.is_discarded() || !root.is_object() || !root.contains("values") || !root["values"].is_object() ||
      !root.contains("fetchedAt") || !root["fetchedAt"].is_number()) {
    problem = "is not a saved set of remote values";
    return std::nullopt;
  }
  RemoteCache cache;
  cache.present = true;
  cache.fetchedAt = root["fetchedAt"].get<double>();
  if (root.contains("etag") && root["etag"].is_string()) cache.etag = root["etag"].get<std::string>();
  for (const auto& [key, value] : root["values"].items()) {
    // Values are saved as text whatever they were in the answer, so any other type means that this
    // is not a saved set.
    if (!value.is_string()) {
      problem = "is not a saved set of remote values";
      return std::nullopt;
    }
    cache.values[key] = value.get<std::string>();
  }
  return cache;
}

// Written beside the file and renamed over it, so that a crash leaves the old set or the new one, never half.
bool WriteCache(const fs::path& file, const RemoteCache& cache, std::string& problem) {
  nlohmann::json root = {{"fetchedAt", cache.fetchedAt}, {"etag", cache.etag}, {"values", cache.values}};
  const std::string text = Dump(root);
  const fs::path temp = fs::path(file.native() + ".new");
  // In the same folder, so the rename stays within one file system and replaces the old file in
  // one step. O_TRUNC clears what an interrupted save left behind.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A signal may interrupt the write before it takes anything, which is no failure. A write may
    // also take only a part: after 4096 of 10000 bytes, the next one starts at byte 4096.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      problem = std::strerror(errno);
      ::close(fd);
      ::unlink(temp.c_str());
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on disk before the rename; otherwise a power cut could leave the final name
  // on an empty file.
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::rename(temp.c_str(), file.c_str()) != 0) {
    problem = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  // Syncing the folder makes the rename itself last through a power cut. A failure here is
  // ignored, because the new file is already complete under its name.
  const int dir = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// The type goes beside the value because JSON has a single number type, and the ordered object
// keeps the fields as name, type, value.
nlohmann::ordered_json ParameterJson(const Parameter& p) {
  nlohmann::ordered_json out;
  out["name"] = p.name;
  if (const auto* s = std::get_if<std::string>(&p.value)) {
    out["type"] = "string";
    out["value"] = *s;
  } else if (const auto* i = std::get_if<std::int64_t>(&p.value)) {
    out["type"] = "int";
    out["value"] = *i;
  } else {
    out["type"] = "double";
    out["value"] = std::get<double>(p.value);  // NaN and infinities go as null
  }
  return out;
}

// The ids that a batch answer confirms, or nothing when the answer is not one.
std::optional<std::pair<std::set<std::string>, std::set<std::string>>> ParseBatchAnswer(const std::string& body) {
  if (NestingDepth(body, kMaxDepth) > kMaxDepth) return std::nullopt;
  const nlohmann::json root = nlohmann::json::parse(body, nullptr, false);
  if (root.is_discarded() || !root.is_object() || !root.contains("accepted") || !root["accepted"].is_array()) {
    return std::nullopt;
  }
  std::set<std::string> accepted, rejected;
  for (const auto& id : root["accepted"])
    if (id.is_string()) accepted.insert(id.get<std::string>());
  // "accepted" must be there for the text to count as an answer, while "rejected" may be left out.
  // In both lists, entries that are not text are passed over.
  if (root.contains("rejected") && root["rejected"].is_array()) {
    for (const auto& id : root["rejected"])
      if (id.is_string()) rejected.insert(id.get<std::string>());
  }
  return std::make_pair(std::move(accepted), std::move(rejected));
}

// An endpoint ending in "/v1//" becomes one ending in "/v1", so the paths added later follow
// exactly one slash.
std::string TrimmedEndpoint(std::string endpoint) {
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  return endpoint;
}

std::chrono::milliseconds RetryDelayOf(int failures) {
  constexpr std::int64_t kFirst = 1000;
  constexpr std::int64_t kMost = 300000;
  if (failures < 1) return std::chrono::milliseconds(0);
  const int doublings = std::min(failures - 1, 20);
  return std::chrono::milliseconds(std::min(kFirst << doublings, kMost));
}

// The oldest queued events and the request that sends them.
struct EventBatch {
  std::vector<EventQueue::Entry> entries;
  HttpRequest request;
};

}  // namespace

std::chrono::milliseconds RetryDelay(int failures) { return RetryDelayOf(failures); }

struct HttpAnalytics::Core {
  HttpAnalyticsHost host;
  HttpAnalyticsSettings settings;
  fs::path remoteFile;
  std::string configUrl, eventsUrl;
  std::vector<std::string> headers;
  // Has a lock of its own and may wait for the disk, so it is called without holding `mutex`.
  std::unique_ptr<EventQueue> queue;
  // One client for each thread, so a slow fetch does not hold up the sending of events.
  HttpClient requestClient, sendClient;

  // Main thread only.
  Values defaults, active;
  std::mt19937_64 ids;
  std::uint64_t lastIdMs = 0, idCounter = 0;  // the latest id's time field and its counter

  std::mutex mutex;  // guards what follows
  std::condition_variable requestWake, sendWake;
  bool stopping = false;
  bool newEvents = false;
  bool sendNow = false;
  bool awaitingEvents = false;  // the sender sleeps until an event comes: only then does an event wake it
  std::deque<std::function<void()>> jobs;
  RemoteCache cache;
  std::optional<Values> pending;  // fetched, not yet activated

  std::thread requestThread, sendThread;

#if defined(__EMSCRIPTEN__)
  // The page starts no threads: the main loop runs the same work a step at a time (Pump), one request of each kind
  // in flight at most.
  struct FetchInFlight {
    double lifetime = 0;
    std::function<void(FetchStatus)> onFetched;
    RemoteCache last;
    bool conditional = false;
    bool started = false;
  };
  std::deque<std::function<bool()>> steps;  // request jobs; each returns true once it is done
  std::optional<EventBatch> sending;
  std::chrono::steady_clock::time_point sendAfter{};
  bool sendIdle = true;  // the queue was empty at the last look: a new event starts a gathering
  int failures = 0;
  std::size_t batchLimit = 1;
  bool ticking = false;
  std::weak_ptr<Core> self;

  void Pump();
  void Tick();
  bool StepFetch(FetchInFlight& fetch);
  void StepSender();
#endif

  double Now() const { return settings.clock ? settings.clock() : SystemSeconds(); }
  void Log(const std::string& line) const {
    if (host.log) host.log(line);
  }
  // Runs `work` on the main thread, never inside the caller.
  void ToMain(std::function<void()> work) const {
    if (host.toMainThread) host.toMainThread(std::move(work));
  }
  void Enqueue(std::function<void()> job) {
#if defined(__EMSCRIPTEN__)
    steps.push_back([job = std::move(job)] {
      job();
      return true;
    });
    Tick();
#else
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    requestWake.notify_one();
#endif
  }
  std::string NewId();
  void RunRequests();
  void RunSender();
  void DoFetch(double lifetime, std::function<void(FetchStatus)> onFetched);
  // True when the endpoint confirmed at least one event of the batch; `why` says what went wrong otherwise.
  bool SendBatch(std::size_t& batchLimit, std::string& why);

  // The parts of a fetch and a send that do not wait, shared by the threads and the page's main loop.
  // The request for the remote values, or nothing when the last ones are fresh enough (answered at once).
  std::optional<HttpRequest> BeginFetch(double lifetime, const std::function<void(FetchStatus)>& onFetched,
                                        RemoteCache& last, bool& conditional);
  void EndFetch(const HttpResponse& response, const RemoteCache& last, bool conditional, double now,
                const std::function<void(FetchStatus)>& onFetched);
  std::optional<EventBatch> NextBatch(std::size_t batchLimit);
  bool EndBatch(const EventBatch& batch, const HttpResponse& response, std::size_t& batchLimit, std::string& why);
  void AnswerFetch(const std::function<void(FetchStatus)>& onFetched, FetchStatus status) const {
    ToMain([onFetched, status] {
      if (onFetched) onFetched(status);
    });
  }
};

std::string HttpAnalytics::Core::NewId() {
  // A time-ordered (version 7) UUID: unique across launches and installs without any coordination, and increasing
  // within a launch (a counter under the millisecond, the last time kept when the clock steps back), so that each
  // event lands at the end of the queue's id index rather than on a random page of it.
  const double nowMs = std::floor(Now() * 1000);
  std::uint64_t ms = nowMs > 0 ? static_cast<std::uint64_t>(nowMs) & 0xffffffffffffULL : 0;
  if (ms > lastIdMs) {
    lastIdMs = ms;
    idCounter = ids() & 0x7ff;  // a random start that leaves room to count
  } else if (++idCounter > 0xfff) {
    lastIdMs = (lastIdMs + 1) & 0xffffffffffffULL;
    idCounter = 0;
  }
  const std::uint64_t high = (lastIdMs << 16) | 0x7000ULL | idCounter;
  std::uint64_t low = ids();
  low = (low & ~(0xc000ULL << 48)) | (0x8000ULL << 48);
  char text[37];
  std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx", static_cast<unsigned long long>(high >> 32),
                static_cast<unsigned long long>((high >> 16) & 0xffff), static_cast<unsigned long long>(high & 0xffff),
                static_cast<unsigned long long>(low >> 48), static_cast<unsigned long long>(low & 0xffffffffffffULL));
  return text;
}

#if !defined(__EMSCRIPTEN__)
void HttpAnalytics::Core::RunRequests() {
  std::unique_lock lock(mutex);
  while (true) {
    requestWake.wait(lock, [&] { return stopping || !jobs.empty(); });
    if (stopping) return;
    std::function<void()> job = std::move(jobs.front());
    jobs.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}
#endif

std::optional<HttpRequest> HttpAnalytics::Core::BeginFetch(double lifetime,
                                                           const std::function<void(FetchStatus)>& onFetched,
                                                           RemoteCache& last, bool& conditional) {
  const double now = Now();
  {
    std::lock_guard lock(mutex);
    last = cache;
  }
  // A clock that went back past the last fetch does not keep it fresh.
  if (last.present && now >= last.fetchedAt && now - last.fetchedAt < lifetime) {
    {
      std::lock_guard lock(mutex);
      pending = last.values;
    }
    AnswerFetch(onFetched, FetchStatus::Success);
    return std::nullopt;
  }
  HttpRequest request;
  request.url = configUrl;
  request.headers = headers;
  conditional = last.present && !last.etag.empty();
  if (conditional) request.headers.push_back("If-None-Match: " + last.etag);
  request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
  request.timeoutSeconds = settings.requestTimeoutSeconds;
  request.caFile = settings.caFile.string();
  request.maxResponseBytes = settings.maxConfigBytes;
  return request;
}

void HttpAnalytics::Core::EndFetch(const HttpResponse& response, const RemoteCache& last, bool conditional, double now,
                                   const std::function<void(FetchStatus)>& onFetched) {
  RemoteCache fetched;
  if (!response.answered) {
    Log("analytics: fetching the remote values failed (" + response.error + "); the last values stay");
    AnswerFetch(onFetched, FetchStatus::Failure);
    return;
  }
  // "Not modified" means something only as the answer to a request that named what it has.
  if (response.status == 304 && conditional) {
    fetched = last;
  } else if (response.status != 200) {
    Log("analytics: fetching the remote values failed (HTTP " + std::to_string(response.status) +
        "); the last values stay");
    AnswerFetch(onFetched, FetchStatus::Failure);
    return;
  } else {
    std::string problem;
    std::optional<Values> values = ParseConfigAnswer(response.body, problem);
    if (!values) {
      Log("analytics: the remote values were refused (" + problem + "); the last values stay");
      AnswerFetch(onFetched, FetchStatus::Failure);
      return;
    }
    fetched.present = true;
    fetched.etag = response.etag;
    fetched.values = std::move(*values);
  }
  fetched.fetchedAt = now;
  if (std::string problem; !WriteCache(remoteFile, fetched, problem)) {
    Log("analytics: the fetched values could not be kept in the data folder (" + problem +
        "); they hold for this launch");
  } else if (host.stored) {
    ToMain(host.stored);
  }
  {
    std::lock_guard lock(mutex);
    cache = fetched;
    pending = std::move(fetched.values);
  }
  AnswerFetch(onFetched, FetchStatus::Success);
}

#if !defined(__EMSCRIPTEN__)
void HttpAnalytics::Core::DoFetch(double lifetime, std::function<void(FetchStatus)> onFetched) {
  RemoteCache last;
  bool conditional = false;
  const double now = Now();
  std::optional<HttpRequest> request = BeginFetch(lifetime, onFetched, last, conditional);
  if (!request) return;
  EndFetch(requestClient.Send(*request), last, conditional, now, onFetched);
}
#endif

std::optional<EventBatch> HttpAnalytics::Core::NextBatch(std::size_t batchLimit) {
  EventBatch batch;
  batch.entries = queue->Oldest(batchLimit, settings.maxBatchBytes);
  if (batch.entries.empty()) return std::nullopt;
  std::string body = "{\"events\":[";
  for (std::size_t i = 0; i < batch.entries.size(); ++i) {
    if (i > 0) body += ',';
    body += batch.entries[i].body;
  }
  body += "]}";
  HttpRequest& request = batch.request;
  request.method = HttpRequest::Method::Post;
  request.url = eventsUrl;
  request.body = std::move(body);
  request.headers = headers;
  request.connectTimeoutSeconds = settings.connectTimeoutSeconds;
  request.timeoutSeconds = settings.requestTimeoutSeconds;
  request.caFile = settings.caFile.string();
  return batch;
}

bool HttpAnalytics::Core::EndBatch(const EventBatch& batch, const HttpResponse& response, std::size_t& batchLimit,
                                   std::string& why) {
  if (!response.answered) {
    why = response.error;
    return false;
  }
  if (response.status == 413 && batchLimit > 1) {
    batchLimit = std::max<std::size_t>(1, batch.entries.size() / 2);
    why = "the batch was too large";
    return false;
  }
  if (response.status < 200 || response.status >= 300) {
    why = "HTTP " + std::to_string(response.status);
    return false;
  }
  const auto confirmed = ParseBatchAnswer(response.body);
  if (!confirmed) {
    why = "the endpoint's answer is not a batch answer";
    return false;
  }
  std::vector<std::string> done;
  std::size_t rejected = 0;
  for (const EventQueue::Entry& e : batch.entries) {
    if (confirmed->first.count(e.id)) {
      done.push_back(e.id);
    } else if (confirmed->second.count(e.id)) {
      done.push_back(e.id);
      ++rejected;
    }
  }
  if (rejected > 0) {
    Log("analytics: the endpoint rejected " + std::to_string(rejected) + " events for good; they were dropped");
  }
  if (done.empty()) {
    why = "the endpoint confirmed none of the batch";
    return false;
  }
  queue->Remove(done);
  if (host.stored) ToMain(host.stored);
  return true;
}

#if !defined(__EMSCRIPTEN__)
bool HttpAnalytics::Core::SendBatch(std::size_t& batchLimit, std::string& why) {
  const std::optional<EventBatch> batch = NextBatch(batchLimit);
  if (!batch) return true;
  return EndBatch(*batch, sendClient.Send(batch->request), batchLimit, why);
}

void HttpAnalytics::Core::RunSender() {
  int failures = 0;
  std::size_t batchLimit = std::max<std::size_t>(1, settings.batchSize);
  std::unique_lock lock(mutex);
  while (!stopping) {
    newEvents = false;
    sendNow = false;
    lock.unlock();
    if (const std::size_t dropped = queue->TrimTo(settings.maxQueuedEvents); dropped > 0) {
      Log("analytics: the event queue is full; its " + std::to_string(dropped) + " oldest events were dropped");
    }
    const bool idle = queue->Size() == 0;
    std::string why;
    const bool sent = idle || SendBatch(batchLimit, why);
    lock.lock();
    if (stopping) return;
    if (idle) {
      awaitingEvents = true;
      sendWake.wait(lock, [&] { return stopping || newEvents || sendNow; });
      awaitingEvents = false;
      // Let a burst gather into one batch, unless told to send now.
      if (!stopping && !sendNow && settings.gatherDelay.count() > 0) {
        sendWake.wait_for(lock, settings.gatherDelay, [&] { return stopping || sendNow; });
      }
      continue;
    }
    if (sent) {
      if (failures > 0) Log("analytics: the endpoint answers again; sending the queued events");
      failures = 0;
      continue;
    }
    if (++failures == 1) Log("analytics: sending events failed (" + why + "); they stay queued and are retried");
    const auto delay = settings.retryDelay ? settings.retryDelay(failures) : RetryDelay(failures);
    sendWake.wait_for(lock, delay, [&] { return stopping || sendNow; });
  }
}
#endif

#if defined(__EMSCRIPTEN__)
void HttpAnalytics::Core::Tick() {
  if (ticking) return;
  ticking = true;
  ToMain([weak = self] {
    if (auto core = weak.lock()) {
      core->ticking = false;
      core->Pump();
    }
  });
}

void HttpAnalytics::Core::Pump() {
  while (!steps.empty() && !stopping) {
    if (!steps.front()()) break;
    steps.pop_front();
  }
  StepSender();
  // Every frame while anything waits or runs; an idle service costs nothing until the next call or event.
  if (!stopping && (!steps.empty() || !sendIdle)) Tick();
}

bool HttpAnalytics::Core::StepFetch(FetchInFlight& fetch) {
  if (!fetch.started) {
    fetch.started = true;
    std::optional<HttpRequest> request = BeginFetch(fetch.lifetime, fetch.onFetched, fetch.last, fetch.conditional);
    if (!request) return true;
    HttpResponse refused;
    if (!requestClient.Start(*request, refused)) {
      EndFetch(refused, fetch.last, fetch.conditional, Now(), fetch.onFetched);
      return true;
    }
    return false;
  }
  HttpResponse response;
  if (!requestClient.Poll(response)) return false;
  EndFetch(response, fetch.last, fetch.conditional, Now(), fetch.onFetched);
  return true;
}

// The sender thread's loop as states: gathering or backing off (a time to wait for), a batch in flight, or idle
// with an empty queue.
void HttpAnalytics::Core::StepSender() {
  const auto now = std::chrono::steady_clock::now();
  if (sending) {
    HttpResponse response;
    if (!sendClient.Poll(response)) return;
    std::string why;
    const bool sent = EndBatch(*sending, response, batchLimit, why);
    sending.reset();
    if (sent) {
      if (failures > 0) Log("analytics: the endpoint answers again; sending the queued events");
      failures = 0;
      sendAfter = now;
    } else {
      if (++failures == 1) Log("analytics: sending events failed (" + why + "); they stay queued and are retried");
      sendAfter = now + (settings.retryDelay ? settings.retryDelay(failures) : RetryDelay(failures));
    }
  }
  if (sendNow) {
    sendNow = false;
    sendAfter = now;
  }
  if (now < sendAfter) return;
  if (const std::size_t dropped = queue->TrimTo(settings.maxQueuedEvents); dropped > 0) {
    Log("analytics: the event queue is full; its " + std::to_string(dropped) + " oldest events were dropped");
  }
  std::optional<EventBatch> batch = NextBatch(batchLimit);
  if (!batch) {
    sendIdle = true;
    newEvents = false;
    return;
  }
  if (sendIdle) {
    // Let a burst gather into one batch.
    sendIdle = false;
    sendAfter = now + settings.gatherDelay;
    if (settings.gatherDelay.count() > 0) return;
  }
  HttpResponse refused;
  if (!sendClient.Start(batch->request, refused)) {
    if (++failures == 1)
      Log("analytics: sending events failed (" + refused.error + "); they stay queued and are retried");
    sendAfter = now + (settings.retryDelay ? settings.retryDelay(failures) : RetryDelay(failures));
    return;
  }
  sending = std::move(batch);
}
#endif

HttpAnalytics::HttpAnalytics(HttpAnalyticsHost host, HttpAnalyticsSettings settings) : core_(std::make_shared<Core>()) {
  Core& c = *core_;
  c.host = std::move(host);
  c.settings = std::move(settings);
  // Libcurl reads 0 as "wait for ever".
  const HttpAnalyticsSettings defaults;
  if (!(c.settings.connectTimeoutSeconds > 0)) c.settings.connectTimeoutSeconds = defaults.connectTimeoutSeconds;
  if (!(c.settings.requestTimeoutSeconds > 0)) c.settings.requestTimeoutSeconds = defaults.requestTimeoutSeconds;
  const std::string base = TrimmedEndpoint(c.settings.endpoint);
  c.configUrl = base + "/config";
  c.eventsUrl = base + "/events";
  if (!c.settings.apiKey.empty()) c.headers.push_back("Authorization: Bearer " + c.settings.apiKey);
  c.remoteFile = c.settings.dataFolder / kRemoteFile;
  std::random_device entropy;
  std::seed_seq seed{entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy(), entropy()};
  c.ids.seed(seed);

  std::error_code ec;
  fs::create_directories(c.settings.dataFolder, ec);
  std::weak_ptr<Core> weak = core_;
  c.queue = EventQueue::Open(c.settings.dataFolder / kQueueFile, [weak](const std::string& message) {
    if (auto core = weak.lock()) core->Log(message);
  });

  std::string problem;
  bool unreadable = false;
  if (std::optional<RemoteCache> cache = ReadCache(c.remoteFile, problem, unreadable)) {
    c.cache = std::move(*cache);
    c.active = c.cache.values;
  } else if (unreadable) {
    // Perhaps only for now: left as it is.
    c.Log(std::string("analytics: the saved remote values \"") + kRemoteFile + "\" " + problem +
          "; the built-in values are used");
  } else {
    // Set aside for a person to look at; the next successful fetch writes a new one.
    const fs::path aside = fs::path(c.remoteFile.native() + ".corrupt");
    fs::rename(c.remoteFile, aside, ec);
    c.Log(std::string("analytics: the saved remote values \"") + kRemoteFile + "\" " + problem +
          "; it was moved aside and the built-in values are used");
  }

#if defined(__EMSCRIPTEN__)
  c.self = core_;
  c.batchLimit = std::max<std::size_t>(1, c.settings.batchSize);
  // Events a previous visit left queued go out from the first frames on.
  c.sendIdle = false;
  c.Tick();
#else
  c.requestThread = std::thread([&c] { c.RunRequests(); });
  c.sendThread = std::thread([&c] { c.RunSender(); });
#endif
}

HttpAnalytics::~HttpAnalytics() {
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    dropped.swap(core_->jobs);
  }
  core_->requestWake.notify_all();
  core_->sendWake.notify_all();
  core_->requestClient.Cancel();
  core_->sendClient.Cancel();
#if defined(__EMSCRIPTEN__)
  core_->steps.clear();
#else
  core_->requestThread.join();
  core_->sendThread.join();
#endif
}

void HttpAnalytics::CheckAndFixDependencies(std::function<void(DependencyStatus)> onChecked) {
  // The plain pointer is enough for the part that runs on the request thread. The part posted to
  // the main thread may run later, so it carries only the callback and the status.
  core_->Enqueue([core = core_.get(), onChecked = std::move(onChecked)] {
    const bool usable = core->requestClient.Usable() && core->sendClient.Usable();
    if (!usable) core->Log("analytics: the HTTP client could not start; the service is unavailable");
    const DependencyStatus status = usable ? DependencyStatus::Available : DependencyStatus::Unavailable;
    core->ToMain([onChecked, status] {
      if (onChecked) onChecked(status);
    });
  });
}

void HttpAnalytics::SetDefaults(std::map<std::string, RemoteDefault> defaults, std::function<void()> onSet) {
  Values texts;
  for (const auto& [key, value] : defaults) texts[key] = TextOf(value);
  std::weak_ptr<Core> weak = core_;
  // Needs no network, but passes through the same job queue so that its answer comes in the order
  // of the calls. The weak_ptr is for the second step: when the service is gone by then, nothing
  // is set and `onSet` is not called.
  core_->Enqueue([weak, core = core_.get(), texts = std::move(texts), onSet = std::move(onSet)] {
    core->ToMain([weak, texts, onSet] {
      auto c = weak.lock();
      if (!c) return;
      // Merged key by key: defaults set earlier under other keys remain.
      for (const auto& [key, value] : texts) c->defaults[key] = value;
      if (onSet) onSet();
    });
  });
}

void HttpAnalytics::Fetch(double cacheLifetimeSeconds, std::function<void(FetchStatus)> onFetched) {
  if (!(cacheLifetimeSeconds >= 0)) cacheLifetimeSeconds = 0;
#if defined(__EMSCRIPTEN__)
  auto fetch = std::make_shared<Core::FetchInFlight>();
  fetch->lifetime = cacheLifetimeSeconds;
  fetch->onFetched = std::move(onFetched);
  core_->steps.push_back([core = core_.get(), fetch] { return core->StepFetch(*fetch); });
  core_->Tick();
#else
  core_->Enqueue([core = core_.get(), cacheLifetimeSeconds, onFetched = std::move(onFetched)] {
    core->DoFetch(cacheLifetimeSeconds, onFetched);
  });
#endif
}

void HttpAnalytics::Activate(std::function<void(bool activated)> onActivated) {
  std::weak_ptr<Core> weak = core_;
  // Queued behind the fetches asked for earlier, so an activation right after a fetch waits for
  // its result.
  core_->Enqueue([weak, core = core_.get(), onActivated = std::move(onActivated)] {
    core->ToMain([weak, onActivated] {
      auto c = weak.lock();
      if (!c) return;
      std::optional<Values> fetched;
      {
        std::lock_guard lock(c->mutex);
        // Taken out under the lock, so each fetched set is applied once.
        fetched = std::exchange(c->pending, std::nullopt);
      }
      // Replaces the whole set: a key missing from the new values falls back to its default. With
      // nothing pending the active values stay, and the callback still gets true.
      if (fetched) c->active = std::move(*fetched);
      if (onActivated) onActivated(true);
    });
  });
}

// Fetched values win over defaults, and a key in neither gives an empty RemoteValue. No lock is
// taken, because both maps belong to the main thread.
RemoteValue HttpAnalytics::GetValue(const std::string& key) const {
  if (auto it = core_->active.find(key); it != core_->active.end()) return {it->second, RemoteValue::Source::Remote};
  if (auto it = core_->defaults.find(key); it != core_->defaults.end()) {
    return {it->second, RemoteValue::Source::Default};
  }
  return {};
}

void HttpAnalytics::LogEvent(const std::string& name) { LogEvent(name, std::vector<Parameter>{}); }

void HttpAnalytics::LogEvent(const std::string& name, const std::string& parameter, const std::string& value) {
  LogEvent(name, std::vector<Parameter>{{parameter, value}});
}

void HttpAnalytics::LogEvent(const std::string& name, const std::string& parameter, std::int64_t value) {
  LogEvent(name, std::vector<Parameter>{{parameter, value}});
}

void HttpAnalytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
  Core& c = *core_;
  if (name.empty()) {
    c.Log("analytics: an event without a name was refused");
    return;
  }
  nlohmann::ordered_json event;
  const std::string id = c.NewId();
  event["id"] = id;
  event["name"] = name;
  event["time"] = static_cast<std::int64_t>(std::floor(c.Now() * 1000));
  event["params"] = nlohmann::ordered_json::array();
  for (const Parameter& p : parameters) event["params"].push_back(ParameterJson(p));
  std::string body = event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  if (body.size() > c.settings.maxEventBytes) {
    c.Log("analytics: the event \"" + name.substr(0, 64) + "\" was refused: " + std::to_string(body.size()) +
          " bytes, more than " + std::to_string(c.settings.maxEventBytes));
    return;
  }
  c.queue->Push(id, body);
#if defined(__EMSCRIPTEN__)
  // The page's files are a copy of its lasting storage: the new event goes there too, before a reload could lose it.
  if (c.host.stored) c.ToMain(c.host.stored);
  c.newEvents = true;
  c.Tick();
  return;
#endif
  // The sender is woken once per gathering, by the first event that finds it asleep; the others it finds queued.
  bool wake;
  {
    std::lock_guard lock(c.mutex);
    wake = c.awaitingEvents && !c.newEvents;
    c.newEvents = true;
  }
  if (wake) c.sendWake.notify_one();
}

void HttpAnalytics::SendNow() {
  {
    std::lock_guard lock(core_->mutex);
    core_->sendNow = true;
  }
#if defined(__EMSCRIPTEN__)
  core_->sendIdle = false;
  core_->Tick();
#else
  core_->sendWake.notify_one();
#endif
}

// Counts the events held in memory as well as those in the file, and may wait for the queue's
// lock.
std::size_t HttpAnalytics::QueuedEvents() const { return core_->queue->Size(); }

// Gives null when the settings cannot work, after logging why, so the caller must be ready for no
// service. Nothing is created in that case, neither files nor threads.
std::unique_ptr<HttpAnalytics> MakeHttpAnalytics(HttpAnalyticsHost host, const HttpAnalyticsSettings& settings) {
  std::string problem = EndpointProblem(settings.endpoint);
  if (problem.empty() && settings.dataFolder.empty()) problem = "no data folder is set";
  if (!problem.empty()) {
    if (host.log) host.log("analytics: the endpoint service is not used: " + problem);
    return nullptr;
  }
  return std::make_unique<HttpAnalytics>(std::move(host), settings);
}

std::unique_ptr<HttpAnalytics> MakeHttpAnalytics(Runtime& rt, const HttpAnalyticsSettings& settings) {
  std::shared_ptr<HandOverQueue> queue = rt.HandOver();
  Runtime* runtime = &rt;
  HttpAnalyticsHost host;
  host.toMainThread = [queue](std::function<void()> work) { return queue->Post(std::move(work)); };
  // Work posted after the runtime is gone is dropped with its queue, so `runtime` is never used stale.
  host.log = [queue, runtime](const std::string& line) { queue->Post([runtime, line] { runtime->Log(line); }); };
#if defined(__EMSCRIPTEN__)
  // The page copies its data folder to lasting storage when told (web_app.cpp sets the hook).
  host.stored = [] { EM_ASM(if (Module.taxiDataChanged) Module.taxiDataChanged();); };
#endif
  return MakeHttpAnalytics(std::move(host), settings);
}

}  // namespace engine::services
