#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/services_http/http_client.h"

// The browser's own requests in place of libcurl: same refusals, same limits, same answers. The browser keeps the
// connection, follows no redirect across origins without the server's consent and applies its own proxy.

namespace {

// JavaScript, which the C++ formatter would take apart.
// clang-format off

// Splits an address with the browser's URL parser: "scheme\nhost\nuser\npassword\nquery\nfragment", or empty when
// it is not an address. The caller frees the text.
EM_JS(char*, TaxiParseUrl, (const char* address), {
  let url;
  try {
    url = new URL(UTF8ToString(address));
  } catch (e) {
    return 0;
  }
  const text = [url.protocol.slice(0, -1), url.hostname, url.username, url.password, url.search.slice(1),
                url.hash.slice(1)].join('\n');
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// One synchronous request. Returns the status (0: no answer) and hands out the body and ETag, or the error text.
// The caller frees both texts.
EM_JS(int, TaxiSendRequest, (const char* method, const char* url, const char* headers, const char* body,
                             int timeoutMs, char** outBody, char** outEtag), {
  const give = function(text) {
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  };
  const xhr = new XMLHttpRequest();
  try {
    xhr.open(UTF8ToString(method), UTF8ToString(url), false);
    // Only a worker may bound a synchronous request; the page's main thread waits for the browser's limit.
    if (typeof WorkerGlobalScope !== 'undefined' && timeoutMs > 0) xhr.timeout = timeoutMs;
    for (const line of UTF8ToString(headers).split('\n')) {
      const colon = line.indexOf(':');
      if (colon > 0) xhr.setRequestHeader(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    }
    xhr.send(UTF8ToString(method) === 'POST' ? UTF8ToString(body) : null);
  } catch (e) {
    HEAPU32[outBody >> 2] = give(e.name === 'TimeoutError' ? 'timed out' : 'the request failed');
    HEAPU32[outEtag >> 2] = 0;
    return 0;
  }
  if (xhr.status === 0) {
    HEAPU32[outBody >> 2] = give('the request failed (no answer, or refused by the browser)');
    HEAPU32[outEtag >> 2] = 0;
    return 0;
  }
  HEAPU32[outBody >> 2] = give(xhr.responseText || "");
  HEAPU32[outEtag >> 2] = give(xhr.getResponseHeader('ETag') || "");
  return xhr.status;
});

// clang-format on

std::string Take(char* text) {
  if (!text) return {};
  std::string out(text);
  std::free(text);
  return out;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  // The parser gives IPv4 hosts in dotted decimal: 127.x.y.z is loopback.
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

}  // namespace

namespace engine::services {

std::string EndpointProblem(const std::string& address) {
  if (address.empty()) return "no endpoint is set";
  const std::string parsed = Take(TaxiParseUrl(address.c_str()));
  if (parsed.empty()) return "the endpoint is not a valid address";
  std::string parts[6];
  std::size_t at = 0;
  for (std::string& part : parts) {
    const std::size_t end = parsed.find('\n', at);
    part = parsed.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? parsed.size() : end + 1;
  }
  const std::string& scheme = parts[0];
  if (!parts[2].empty() || !parts[3].empty()) return "the endpoint must not carry credentials";
  if (!parts[4].empty() || !parts[5].empty()) return "the endpoint must not carry a query or fragment";
  if (scheme == "https") return {};
  if (scheme == "http") {
    return IsLoopback(parts[1]) ? std::string() : "plain http is refused for a host that is not loopback";
  }
  return "the endpoint's scheme must be https (or http to a loopback host)";
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

bool HttpClient::Usable() const { return true; }

void HttpClient::Cancel() { cancelled_ = true; }

HttpResponse HttpClient::Send(const HttpRequest& request) {
  HttpResponse response;
  if (std::string problem = EndpointProblem(request.url); !problem.empty()) {
    response.error = problem;
    return response;
  }
  if (cancelled_) {
    response.error = "cancelled";
    return response;
  }
  std::string headers;
  for (const std::string& h : request.headers) headers += h + "\n";
  if (request.method == HttpRequest::Method::Post) headers += "Content-Type: application/json\n";
  headers += "Accept: application/json\n";
  char* body = nullptr;
  char* etag = nullptr;
  const int status = TaxiSendRequest(request.method == HttpRequest::Method::Post ? "POST" : "GET", request.url.c_str(),
                                     headers.c_str(), request.body.c_str(),
                                     static_cast<int>(request.timeoutSeconds * 1000), &body, &etag);
  std::string text = Take(body);
  if (status == 0) {
    response.error = cancelled_ ? "cancelled" : text;
    return response;
  }
  if (text.size() > request.maxResponseBytes) {
    response.error = "the answer is larger than " + std::to_string(request.maxResponseBytes) + " bytes";
    return response;
  }
  response.answered = true;
  response.status = status;
  response.body = std::move(text);
  response.etag = Take(etag);
  return response;
}

}  // namespace engine::services
