#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/services_http/http_client.h"

// The browser's own requests in place of libcurl: same refusals, same limits, same answers, but never waited for:
// the page's main loop polls them. The browser keeps the connection and applies its own proxy; an endpoint on
// another origin than the page's must allow it (CORS, WIRE.md).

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

// Starts one request with the page's fetch; its id for TaxiFetchPoll. Redirects end it (none is followed), no
// cookies or cached answers take part, and an answer past `maxBytes` is cut off and refused.
EM_JS(int, TaxiFetchStart, (const char* method, const char* url, const char* headers, const char* body,
                            int timeoutMs, double maxBytes), {
  const table = Module.taxiFetches || (Module.taxiFetches = {next: 1, running: {}});
  const id = table.next++;
  const controller = new AbortController();
  const entry = {done: false, status: 0, body: "", etag: "", error: "", controller: controller, why: ""};
  table.running[id] = entry;
  const timer = timeoutMs > 0 ? setTimeout(() => { entry.why = 'timed out'; controller.abort(); }, timeoutMs) : 0;
  const init = {method: UTF8ToString(method), headers: {}, redirect: 'error', credentials: 'omit', cache: 'no-store',
                signal: controller.signal};
  for (const line of UTF8ToString(headers).split('\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) init.headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
  }
  if (init.method === 'POST') init.body = UTF8ToString(body);
  const read = async (response) => {
    const reader = response.body ? response.body.getReader() : null;
    const parts = [];
    let size = 0;
    while (reader) {
      const next = await reader.read();
      if (next.done) break;
      size += next.value.length;
      if (size > maxBytes) {
        entry.why = 'the answer is larger than ' + maxBytes + ' bytes';
        controller.abort();
        throw new Error(entry.why);
      }
      parts.push(next.value);
    }
    const all = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      all.set(part, at);
      at += part.length;
    }
    entry.body = new TextDecoder().decode(all);
    entry.etag = response.headers.get('ETag') || "";
    entry.status = response.status;
  };
  fetch(UTF8ToString(url), init).then(read).catch(() => {
    entry.status = 0;
    entry.error = entry.why || 'the request failed (no answer, or refused by the browser)';
  }).finally(() => {
    clearTimeout(timer);
    entry.done = true;
  });
  return id;
});

// -1 while request `id` runs; else its status (0: no answer) with the body and ETag, or the error text, handed out
// for the caller to free.
EM_JS(int, TaxiFetchPoll, (int id, char** outBody, char** outEtag), {
  const give = function(text) {
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  };
  const table = Module.taxiFetches;
  const entry = table && table.running[id];
  HEAPU32[outBody >> 2] = 0;
  HEAPU32[outEtag >> 2] = 0;
  if (entry && !entry.done) return -1;
  if (entry) delete table.running[id];
  if (!entry || entry.status === 0) {
    HEAPU32[outBody >> 2] = give(entry ? entry.error : 'the request was lost');
    return 0;
  }
  HEAPU32[outBody >> 2] = give(entry.body);
  HEAPU32[outEtag >> 2] = give(entry.etag);
  return entry.status;
});

// Ends request `id` at once; nothing of it is read again.
EM_JS(void, TaxiFetchCancel, (int id), {
  const table = Module.taxiFetches;
  const entry = table && table.running[id];
  if (!entry) return;
  delete table.running[id];
  entry.why = 'cancelled';
  entry.controller.abort();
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

HttpClient::~HttpClient() {
  if (fetch_ != 0) TaxiFetchCancel(fetch_);
}

bool HttpClient::Usable() const { return true; }

void HttpClient::Cancel() {
  cancelled_ = true;
  if (fetch_ != 0) TaxiFetchCancel(fetch_);
  fetch_ = 0;
}

bool HttpClient::Start(const HttpRequest& request, HttpResponse& refused) {
  refused = {};
  if (fetch_ != 0) {
    refused.error = "a request is already under way";
    return false;
  }
  if (std::string problem = EndpointProblem(request.url); !problem.empty()) {
    refused.error = problem;
    return false;
  }
  if (cancelled_) {
    refused.error = "cancelled";
    return false;
  }
  std::string headers;
  for (const std::string& h : request.headers) headers += h + "\n";
  if (request.method == HttpRequest::Method::Post) headers += "Content-Type: application/json\n";
  headers += "Accept: application/json\n";
  maxResponseBytes_ = request.maxResponseBytes;
  fetch_ = TaxiFetchStart(request.method == HttpRequest::Method::Post ? "POST" : "GET", request.url.c_str(),
                          headers.c_str(), request.body.c_str(), static_cast<int>(request.timeoutSeconds * 1000),
                          static_cast<double>(request.maxResponseBytes));
  return true;
}

bool HttpClient::Poll(HttpResponse& response) {
  if (fetch_ == 0) return false;
  char* body = nullptr;
  char* etag = nullptr;
  const int status = TaxiFetchPoll(fetch_, &body, &etag);
  if (status < 0) return false;
  fetch_ = 0;
  response = {};
  std::string text = Take(body);
  std::string tag = Take(etag);
  if (status == 0) {
    response.error = cancelled_ ? "cancelled" : text;
    return true;
  }
  if (text.size() > maxResponseBytes_) {
    response.error = "the answer is larger than " + std::to_string(maxResponseBytes_) + " bytes";
    return true;
  }
  response.answered = true;
  response.status = status;
  response.body = std::move(text);
  response.etag = std::move(tag);
  return true;
}

}  // namespace engine::services
