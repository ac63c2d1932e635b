// Store files as another program or a damaged disk may leave them: the first
// byte picks the container or the data-file reader, the rest is the file.

#include <openssl/crypto.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_dir.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"

using namespace qzca;

namespace {

char gStore[] = "/tmp/qzca-store-fuzz-XXXXXX";

void makeStore() {
  static const bool made = [] {
    if (!mkdtemp(gStore)) __builtin_trap();
    XQ_Sof_InitSDK(gStore);
    std::atexit([] { dir_rmdir(gStore); });
    return true;
  }();
  (void)made;
}

void writeAs(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) __builtin_trap();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  makeStore();
  if (size == 0) return 0;
  char path[kStorePathCapacity];
  if (data[0] & 1) {
    XQ_Skf_GetConfusionFileName("fuzzed", path);
    writeAs(path, data + 1, size - 1);
    unsigned char out[512];
    char label[32];
    int len = sizeof out;
    const int r = XQ_Sof_ReadFile("fuzzed", label, out, &len);
    if (r == 0 && (len < 0 || len > static_cast<int>(sizeof out))) __builtin_trap();
  } else {
    Internal_GetConfusionContainerName("fuzzed", path);
    writeAs(path, data + 1, size - 1);
    XQ_Skf_CheckUserPIN("fuzzed", "pin-1234");
    int flag = 0, locked = 0;
    uint32_t counter = 0, limit = 0, left = 0;
    unsigned char alg = 0;
    uint32_t bits = 0;
    XQ_Skf_GetContainerStatus("fuzzed", &flag, &locked, &counter);
    XQ_Skf_GetUserPINInfo("fuzzed", &limit, &left);
    XQ_Skf_GetAlgorithmInfo("fuzzed", &alg, &bits);
    FILE* f = std::fopen(path, "rb");
    if (f) {
      unsigned char value[256];
      for (uint32_t tag = kTagContainerMark; tag <= kTagEccPrivateKeyDigest; ++tag) {
        int cap = sizeof value;
        const int r = Internal_SelectContainerInfo(f, tag, value, &cap);
        if (r == 0 && (cap < 0 || cap > static_cast<int>(sizeof value))) __builtin_trap();
      }
      std::fclose(f);
    }
    XQ_Sof_ModifyUserPIN("fuzzed", "pin-1234", "pin-5678");
    XQ_Sof_UnLockPIN("fuzzed");
  }
  return 0;
}
