#pragma once

#include <charconv>
#include <version>

namespace engine::compat {

// Floating-point text in std::to_chars and std::from_chars form on every library the game is built with: the web's
// libc++ 13 has neither for floating point, so there they are made from the C library with the same results.

// The C library's versions, built everywhere so that they can be checked against the standard library's.
// The shortest text that reads back as `value`: fixed or scientific, whichever is shorter (fixed on a tie).
std::to_chars_result CLibraryToChars(char* first, char* last, float value);
// A number in std::from_chars' general form (no leading blank, plus sign or hexadecimal prefix).
std::from_chars_result CLibraryFromChars(const char* first, const char* last, double& value);

inline std::to_chars_result ToChars(char* first, char* last, float value) {
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value);
#else
  return CLibraryToChars(first, last, value);
#endif
}

inline std::from_chars_result FromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return CLibraryFromChars(first, last, value);
#endif
}

}  // namespace engine::compat
