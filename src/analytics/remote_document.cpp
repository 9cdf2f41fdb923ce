/*
 * Guards the way in for remote text: the checks run from cheapest to costliest and stop at the
 * first failure, whose reason goes to the caller if it asked for one.
 */
#include "analytics/remote_document.h"

#include "mediation/ads_config.h"
#include "platform/json_depth.h"

namespace quantora {
namespace {

std::optional<nlohmann::json> Fail(std::string* error, std::string why) {
  if (error) *error = std::move(why);
  return std::nullopt;
}

}  // namespace

std::optional<nlohmann::json> ParseRemoteObject(std::string_view text, std::string* error) {
  if (text.size() > kMaxDocumentBytes)
    return Fail(error, "the document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes");
  // Size, NUL and nesting are checked on the raw text, before a JSON tree is built from it.
  if (text.find('\0') != std::string_view::npos) return Fail(error, "the document holds a NUL byte");
  if (engine::FirstTooDeep(text, kMaxDocumentDepth))
    return Fail(error, "the document nests deeper than " + std::to_string(kMaxDocumentDepth) + " levels");
  // With exceptions off, bad syntax comes back as a discarded value, hence the test below.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Fail(error, "the document is not valid JSON");
  if (!doc.is_object()) return Fail(error, "the document is not a JSON object");
  return doc;
}

std::string Excerpt(std::string_view text, std::size_t max) {
  std::string out;
  // The unsigned cast keeps bytes above 0x7f as they are; where char is signed they would
  // otherwise compare below 0x20. A line break becomes '?', so "a\nb" logs as "a?b".
  for (char c : text.substr(0, max)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > max) out += "...";
  return out;
}

}  // namespace quantora
