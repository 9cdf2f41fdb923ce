#include "analytics/remote_document.h"

#include "mediation/ads_config.h"

namespace quantora {
namespace {

// Counted before parsing, so a hostile text cannot cost more than its size.
bool DepthWithin(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

std::optional<nlohmann::json> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> ParseRemoteObject(std::string_view text, std::string* error) {
  if (text.size() > kMaxDocumentBytes)
    return Fail(error, "the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
  if (text.find('\0') != std::string_view::npos) return Fail(error, "the document holds a NUL byte");
  if (!DepthWithin(text, kMaxDocumentDepth))
    return Fail(error, "the document nests deeper than " + std::to_string(kMaxDocumentDepth) + " levels");
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Fail(error, "the document is not valid JSON");
  if (!doc.is_object()) return Fail(error, "the document is not a JSON object");
  return doc;
}

std::string Excerpt(std::string_view text, std::size_t max) {
  std::string out;
  for (char c : text.substr(0, max)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > max) out += "...";
  return out;
}

}  // namespace quantora
