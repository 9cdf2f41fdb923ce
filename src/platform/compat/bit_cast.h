#pragma once

#include <cstring>
#include <type_traits>

#if __has_include(<bit>)
#include <bit>
#endif

namespace engine::compat {

// std::bit_cast where the library has it (the web's libc++ 13 does not): the same bits read as another type.
template <class To, class From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>) To
    BitCast(const From& from)
noexcept {
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
#endif
}

}  // namespace engine::compat
