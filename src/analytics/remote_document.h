#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quantora {

// A remote document is outside input: parsed only within the ads configuration's limits (size, nesting, no NUL),
// and only as a JSON object. Nothing, with the reason in `error`, otherwise.
std::optional<nlohmann::json> ParseRemoteObject(std::string_view text, std::string* error);

// A short, printable excerpt of outside text for a log line.
std::string Excerpt(std::string_view text, std::size_t max = 80);

}  // namespace quantora
