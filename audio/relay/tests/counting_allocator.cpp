/*
 * Counts one thread's heap allocations by sending each replaced allocation function, or the
 * sanitizer's malloc hook, through note(). The flag and the counter are thread-local, so no lock
 * is needed and other threads' allocations stay out of the result. Frees are passed on uncounted.
 */
#include "counting_allocator.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RELAY_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define RELAY_TEST_ASAN 1
#endif

#ifdef RELAY_TEST_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace {
thread_local bool tCounting = false;
thread_local size_t tCount = 0;
// Runs inside the allocation functions, so it must not allocate itself: that would call it again
// without end.
void note() {
  if (tCounting) ++tCount;
}
}  // namespace

namespace relay_test {
void beginCountingAllocations() {
  tCount = 0;
  tCounting = true;
}
size_t endCountingAllocations() {
  tCounting = false;
  return tCount;
}
}  // namespace relay_test

#ifdef RELAY_TEST_ASAN
// AddressSanitizer owns malloc and cannot share it with a replacement: count
// through the hook it calls on every allocation instead.
namespace {
void onMalloc(const volatile void*, size_t) { note(); }
void onFree(const volatile void*) {}
// Initialised for its side effect, which installs the hooks before any test runs.
const int kHooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}  // namespace
#else
extern "C" {
// The C library's own entry points; calling malloc from its replacement would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

extern "C" {
void* malloc(size_t n) {
  note();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  note();
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  note();
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

void* operator new(size_t n) {
  note();
  // Goes past malloc so that one new counts once. Size 0 becomes 1, as a null result must mean
  // failure.
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  note();
  if (void* p = __libc_malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
#endif
