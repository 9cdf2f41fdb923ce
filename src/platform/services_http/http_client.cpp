/*
 * Sends one blocking HTTP request at a time through libcurl and decides which addresses may be
 * contacted at all. Addresses are taken apart by libcurl's own URL parser, and Send repeats the
 * endpoint check for each request before connecting. A Transfer on Send's stack collects the body
 * and ETag through two callbacks while the multi handle drives the easy handle, a pairing that
 * lets Cancel wake the wait from another thread. The cancelled flag is never cleared, so a
 * cancelled client refuses later requests.
 */
#include "platform/services_http/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace engine::services {
namespace {

// Global start-up runs once per process however many clients or threads ask; a failure is
// remembered and not retried.
bool CurlReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

struct UrlParts {
  std::string scheme, host, user, password, query, fragment;
  bool parsed = false;
};

// libcurl reports an absent component as an error code, which becomes an empty string here. The
// text is copied because libcurl's own buffer must go back through curl_free.
std::string Part(CURLU* url, CURLUPart part) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, 0) != CURLUE_OK || !value) return {};
  std::string text(value);
  curl_free(value);
  return text;
}

UrlParts Parse(const std::string& address) {
  UrlParts parts;
  if (!CurlReady()) return parts;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) return parts;
  parts.parsed = true;
  parts.scheme = Part(url.get(), CURLUPART_SCHEME);
  parts.host = Part(url.get(), CURLUPART_HOST);
  parts.user = Part(url.get(), CURLUPART_USER);
  parts.password = Part(url.get(), CURLUPART_PASSWORD);
  parts.query = Part(url.get(), CURLUPART_QUERY);
  parts.fragment = Part(url.get(), CURLUPART_FRAGMENT);
  return parts;
}

bool IsLoopback(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  if (host == "localhost") return true;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

struct Transfer {
  std::string body;
  std::string etag;
  std::size_t limit = 0;
  bool tooLarge = false;
};

// A body of exactly `limit` bytes is accepted. With a limit of 10 and 8 bytes held, a chunk of 3
// is refused whole, since 11 > 10.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer->body.size() + bytes > transfer->limit) {
    transfer->tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Called once per header line; header names are matched without regard to case. The value loses
// its surrounding blanks and line end but keeps its quotes, and a later ETag line replaces an
// earlier one.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  std::string line(data, bytes);
  constexpr std::string_view kName = "etag:";
  if (line.size() > kName.size() && strncasecmp(line.c_str(), kName.data(), kName.size()) == 0) {
    std::string value = line.substr(kName.size());
    const auto first = value.find_first_not_of(" \t");
    const auto last = value.find_last_not_of(" \t\r\n");
    transfer->etag = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
  }
  return bytes;
}

// Rounds to the nearest millisecond: 1.5 gives 1500. Zero or less gives 0, which libcurl reads as
// its default connect timeout, or as no limit for the whole exchange.
long Milliseconds(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000 + 0.5) : 0; }

}  // namespace

std::string EndpointProblem(const std::string& address) {
  if (address.empty()) return "no endpoint is set";
  const UrlParts parts = Parse(address);
  if (!parts.parsed) return "the endpoint is not a valid address";
  if (!parts.user.empty() || !parts.password.empty()) return "the endpoint must not carry credentials";
  if (!parts.query.empty() || !parts.fragment.empty()) return "the endpoint must not carry a query or fragment";
  if (parts.scheme == "https") return {};
  if (parts.scheme == "http") {
    return IsLoopback(parts.host) ? std::string() : "plain http is refused for a host that is not loopback";
  }
  return "the endpoint's scheme must be https (or http to a loopback host)";
}

// Any early return leaves both handles null, which is what Usable tests.
HttpClient::HttpClient() {
  if (!CurlReady()) return;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (!info || !(info->features & CURL_VERSION_SSL)) return;
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
}

bool HttpClient::Usable() const { return easy_ != nullptr && multi_ != nullptr; }

HttpClient::~HttpClient() {
  if (multi_) curl_multi_cleanup(multi_);
  if (easy_) curl_easy_cleanup(easy_);
}

// The flag is set before the wake-up, so the loop in Send finds it set when its poll returns.
void HttpClient::Cancel() {
  cancelled_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

HttpResponse HttpClient::Send(const HttpRequest& request) {
  HttpResponse response;
  if (!Usable()) {
    response.error = "the HTTP client could not start";
    return response;
  }
  if (std::string problem = EndpointProblem(request.url); !problem.empty()) {
    response.error = problem;
    return response;
  }
  if (cancelled_) {
    response.error = "cancelled";
    return response;
  }

  Transfer transfer;
  transfer.limit = request.maxResponseBytes;
  curl_slist* headers = nullptr;
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());
  if (request.method == HttpRequest::Method::Post)
    headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Accept: application/json");
  // libcurl keeps a pointer to this list rather than a copy, so it must outlive the transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(headers, &curl_slist_free_all);

  // Clears the previous request's options, including pointers to its ended locals, but keeps open
  // connections for reuse.
  curl_easy_reset(easy_);
  curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which would be unsafe in a program with several
  // threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(request.connectTimeoutSeconds));
  curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, Milliseconds(request.timeoutSeconds));
  curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
  if (!request.caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, request.caFile.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &transfer);
  // Loopback traffic (a local test endpoint) never goes through a proxy named by the environment.
  if (IsLoopback(Parse(request.url).host)) curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
  if (request.method == HttpRequest::Method::Post) {
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
    // The body is not copied, so `request` must stay alive until the transfer ends; the explicit
    // size lets it contain zero bytes.
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  } else {
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  }

  CURLcode result = CURLE_OK;
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    response.error = "the HTTP client could not start the request";
    return response;
  }
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    // Completion is tested before cancellation, so an answer that finished in this pass is still
    // delivered.
    if (running == 0) break;
    if (cancelled_) break;
    // Returns early on network activity or Cancel's wake-up, otherwise after at most a second.
    curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
  }
  // Stays false after a cancellation or a failed perform, when no completion message exists.
  // Messages must be read before the handle is removed, which discards them.
  bool finished = false;
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
      result = message->data.result;
      finished = true;
    }
  }
  // Also abandons a transfer still under way, so no callback can touch `transfer` once Send
  // returns.
  curl_multi_remove_handle(multi_, easy_);

  if (!finished) {
    response.error = cancelled_ ? "cancelled" : curl_easy_strerror(result);
    return response;
  }
  // Tested before `result`, because libcurl reports OnBody's refusal as a general write error.
  if (transfer.tooLarge) {
    response.error = "the answer is larger than " + std::to_string(request.maxResponseBytes) + " bytes";
    return response;
  }
  if (result != CURLE_OK) {
    // The library's own text, never its error buffer: that one names the host and port.
    response.error = curl_easy_strerror(result);
    return response;
  }
  // An HTTP error status such as 404 still counts as answered; judging it is left to the caller.
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response.status);
  response.answered = true;
  response.body = std::move(transfer.body);
  response.etag = std::move(transfer.etag);
  return response;
}

}  // namespace engine::services
