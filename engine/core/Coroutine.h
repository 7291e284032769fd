#pragma once
// The coroutine support of the standard library, as std::coroutine_handle,
// std::suspend_always and the rest, on every library the engine is built
// with: from <coroutine> where the library has it, else from
// <experimental/coroutine> (the libc++ of the WebAssembly toolchain has only
// that one), whose names are the same, one namespace deeper.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>

namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::noop_coroutine_handle;
using std::experimental::noop_coroutine_promise;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
