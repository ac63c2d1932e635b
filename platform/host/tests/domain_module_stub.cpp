// Libraries that look like the host-API plugin and are not: one with the
// entry that speaks no ABI version the host knows, one without the entry.
#include <cstdint>

#ifdef STUB_WITH_ENTRY
extern "C" __attribute__((visibility("default"))) const void* DomainModuleGetExports(
    uint32_t) noexcept {
  return nullptr;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() { return 0; }
#endif
