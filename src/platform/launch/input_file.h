#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::launch {

// Bounds on what the runner reads, so that a huge or hostile input is refused quickly and in little memory.
inline constexpr std::size_t kMaxScriptBytes = 1 << 20;  // a script file
inline constexpr std::size_t kMaxConfigBytes = 1 << 20;  // a --config file
inline constexpr int kMaxConfigDepth = 64;               // arrays and objects inside one another in a config
inline constexpr std::size_t kMaxEchoBytes = 80;         // of a piece of input repeated in a message

// Reads a whole input file, or standard input for "-". Refuses (nothing returned, `error` set) a folder, a file
// that cannot be read, more than `maxBytes` and a NUL byte (which no text input holds).
std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes, std::string& error);

// At most `maxBytes` of `text`, cut before a UTF-8 sequence and marked with "..." when cut: what a message
// repeats of an input.
std::string Excerpt(std::string_view text, std::size_t maxBytes = kMaxEchoBytes);

// Parses the --config text: a JSON object nested at most kMaxConfigDepth deep.
std::optional<nlohmann::json> ParseConfig(const std::string& text, std::string& error);

}  // namespace engine::launch
