#pragma once
// The coroutine types routines are built from, under one name. Some standard
// libraries this game builds with (the browser build's) still ship them only as
// <experimental/coroutine>; the compiler finds the traits in either place.

#if __has_include(<coroutine>)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace engine::coro
#endif
