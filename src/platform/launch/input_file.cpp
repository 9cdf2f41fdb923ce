/*
 * Loads script and config text whole into memory under a byte cap, and turns config text into a
 * JSON object. ReadInputFile collects the bytes from a file or standard input, then applies the
 * size and NUL checks once for both. ReadFd leaves only the end of an error message, and its
 * caller puts the source's name in front.
 */
#include "platform/launch/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/json_depth.h"

namespace engine::launch {
namespace {

// Reads until end of file, or until more than `maxBytes` have arrived. False with `error` on a read error.
bool ReadFd(int fd, std::size_t maxBytes, std::string& out, std::string& error) {
  char buffer[65536];
  while (out.size() <= maxBytes) {
    // Asks for at most one byte past the cap, enough to tell too large from exactly full: with
    // maxBytes 10 and 8 bytes held it wants 3, and 11 held ends the loop. It is never 0, so a read
    // of 0 means end of file.
    const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - out.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::string("cannot be read: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

int LineAt(const std::string& text, std::size_t offset) {
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
}

}  // namespace

std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes, std::string& error) {
  std::string text;
  if (path == "-") {
    if (!ReadFd(STDIN_FILENO, maxBytes, text, error)) {
      error = "standard input " + error;
      return std::nullopt;
    }
  } else {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    struct stat st;
    // Opening a folder read-only succeeds, so it has to be recognised here to get its own message.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      error = path + " is a folder, not a file";
      return std::nullopt;
    }
    const bool read = ReadFd(fd, maxBytes, text, error);
    ::close(fd);
    if (!read) {
      error = path + " " + error;
      return std::nullopt;
    }
  }
  const std::string name = path == "-" ? std::string("standard input") : path;
  if (text.size() > maxBytes) {
    error = name + " is larger than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  }
  if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
    error = name + " holds a NUL byte (line " + std::to_string(LineAt(text, nul)) + ")";
    return std::nullopt;
  }
  return text;
}

std::string Excerpt(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // Backs up over UTF-8 continuation bytes until `cut` is at the start of a character, which is
  // then left out whole: a two-byte character with maxBytes 1 gives just "...".
  std::size_t cut = maxBytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + "...";
}

std::optional<nlohmann::json> ParseConfig(const std::string& text, std::string& error) {
  if (const auto at = FirstTooDeep(text, kMaxConfigDepth)) {
    error = "nests arrays and objects more than " + std::to_string(kMaxConfigDepth) + " deep (line " +
            std::to_string(LineAt(text, *at)) + ")";
    return std::nullopt;
  }
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    error = "not valid JSON: " + Excerpt(e.what(), 200);
    return std::nullopt;
  }
  // The parser also accepts a bare array, number or string as a document.
  if (!value.is_object()) {
    error = "must hold a JSON object";
    return std::nullopt;
  }
  return value;
}

}  // namespace engine::launch
