#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

typedef void CURL;
typedef void CURLM;

namespace engine::services {

// Why `address` cannot be an analytics endpoint, or empty when it can: https to any host, plain http only to a
// loopback host (127.0.0.0/8, ::1, "localhost"), no credentials, query or fragment in it. The reason never repeats
// the address (endpoints are deployment values, kept out of logs).
std::string EndpointProblem(const std::string& address);

struct HttpRequest {
  enum class Method { Get, Post };
  Method method = Method::Get;
  std::string url;
  std::string body;                  // POST only, sent as application/json
  std::vector<std::string> headers;  // "Name: value"; may carry secrets: never logged
  double connectTimeoutSeconds = 5;
  double timeoutSeconds = 15;  // the whole exchange
  std::size_t maxResponseBytes = 1 << 20;
  std::string caFile;  // PEM certificate authorities to trust in place of the system's; empty: the system's
};

struct HttpResponse {
  bool answered = false;  // an HTTP answer arrived in full (any status)
  long status = 0;
  std::string body;
  std::string etag;   // the answer's ETag header, if any
  std::string error;  // why nothing usable arrived: timeout, refused connection, answer too large, cancelled...
};

// One connection's worth of libcurl: requests run one at a time on the owner's thread, reusing the connection.
// Cancel may be called from any thread; it ends the request in progress (and every later one) at once.
// In the browser the requests are the page's own fetches, which never block: Start one, then Poll from the main
// loop until it has ended. One request at a time per client there too.
class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // True when libcurl started and speaks HTTP and HTTPS (in the browser: always, through its own requests).
  bool Usable() const;
  // Refuses (without a request) any address that EndpointProblem refuses. Redirects are not followed.
#if defined(__EMSCRIPTEN__)
  // False with the reason in `refused` when the request cannot start (a refused address, one already under way);
  // its answer then comes from no Poll.
  bool Start(const HttpRequest& request, HttpResponse& refused);
  // True once the started request has ended, its answer (or why none came) in `response`; false while it runs or
  // when none was started.
  bool Poll(HttpResponse& response);
#else
  HttpResponse Send(const HttpRequest& request);
#endif
  void Cancel();

 private:
  [[maybe_unused]] CURL* easy_ = nullptr;  // the browser's build makes its requests without libcurl
  [[maybe_unused]] CURLM* multi_ = nullptr;
  std::atomic<bool> cancelled_{false};
  [[maybe_unused]] int fetch_ = 0;  // the page's request under way (0: none)
  [[maybe_unused]] std::size_t maxResponseBytes_ = 0;
};

}  // namespace engine::services
