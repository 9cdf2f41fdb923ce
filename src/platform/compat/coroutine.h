#pragma once

// The standard coroutine names on every library the game is built with. The web's libc++ 13 has them only in
// <experimental/coroutine>, in std::experimental; the compiler looks them up in std, so they are brought there.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
