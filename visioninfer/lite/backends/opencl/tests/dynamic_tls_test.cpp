// The leak check of the test tree in a process with a library loaded at run
// time that has thread-local variables (the OpenCL driver and its LLVM have
// many). Where the block of such a variable starts 16 bytes into a page,
// the sanitizer runtime of our clang reads bounds for it from the 16 bytes
// before (glibc writes no such header any more) and its leak check faulted
// on them ("Tracer caught signal 11"): the check ended the process before it
// had checked anything. The test tree's options leave those blocks untracked.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VISIONINFER_LEAK_CHECKED 1
#include <sanitizer/lsan_interface.h>
#endif
#endif

namespace {

TEST(DynamicTlsTest, TheLeakCheckPassesABlockSixteenBytesIntoAPage) {
#ifndef VISIONINFER_LEAK_CHECKED
  GTEST_SKIP() << "not a sanitized build";
#else
  void* library = dlopen(VISIONINFER_DYNAMIC_TLS_SLOT, RTLD_NOW);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* address = reinterpret_cast<char* (*)()>(dlsym(library, "dynamic_tls_slot_address"));
  ASSERT_NE(address, nullptr) << dlerror();

  // Blocks of the size of the library's thread-local block come from one run
  // of equal steps: take them until the next one starts 16 bytes into a page,
  // then let this thread's block of the library be allocated there.
  std::vector<void*> held;
  held.reserve(4096);
  std::uintptr_t last = 0;
  std::intptr_t step = 0;
  while (held.size() < 4096) {
    void* block = std::malloc(24);
    held.push_back(block);
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    step = last != 0 ? static_cast<std::intptr_t>(at - last) : 0;
    last = at;
    if (step != 0 && ((at + static_cast<std::uintptr_t>(step)) & 4095) == 16) break;
  }
  char* slot = address();
  slot[0] = 1;
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(slot) & 4095, 16u)
      << "the thread-local block did not land where the loop placed it";

  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  for (void* block : held) std::free(block);
  dlclose(library);
#endif
}

}  // namespace
