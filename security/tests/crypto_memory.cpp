#include "security/tests/crypto_memory.h"

#include <openssl/crypto.h>

#include <cstdlib>

namespace {

thread_local int tCountdown = 0;
bool gHooked = false;

bool failNow() { return tCountdown > 0 && --tCountdown == 0; }

void* hookedMalloc(size_t n, const char*, int) { return failNow() ? nullptr : std::malloc(n); }
void* hookedRealloc(void* p, size_t n, const char*, int) {
  return failNow() ? nullptr : std::realloc(p, n);
}
void hookedFree(void* p, const char*, int) { std::free(p); }

// Before main and before the crypto library's lazy set-up, which would
// refuse hooks set after its first allocation.
__attribute__((constructor(101))) void installHooks() {
  gHooked = CRYPTO_set_mem_functions(hookedMalloc, hookedRealloc, hookedFree) == 1;
}

}  // namespace

namespace qzca::testing {
bool cryptoMemoryHooked() { return gHooked; }
void failCryptoAllocation(int nth) { tCountdown = nth; }
}  // namespace qzca::testing
