/*
 * Keeps the process-wide store settings and turns user and device ids into fixed-length names.
 * Initialisation makes the store directory first and only then records its path and raises the
 * init flag, so a failed call leaves both as they were. The fingerprint set by XQ_InitSDK becomes
 * the second half of each container name formed afterwards.
 */
#include "security/device/skf/sdk_state.h"

#include <openssl/evp.h>

#include <cstdio>
#include <cstring>

#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_dir.h"

namespace qzca {

char pGlobalDevicePath[kDevicePathCapacity + 1] = {};
char pGlobalDeviceID[kDeviceIdCapacity] = {};
unsigned char pGlobalInitFlag = 0;
pthread_rwlock_t rwlock_crt;

namespace {
bool rwlockMade = false;
}  // namespace

// A colon goes before each pair but the first, so 32 pairs and 31 colons make 95 characters and
// the terminator takes the 96th byte. Digest bytes 0x0A 0xFF begin the text as "0A:FF".
bool fingerprintText(const char* text, char out[kDeviceIdCapacity]) {
  unsigned char digest[32];
  unsigned int n = 0;
  if (EVP_Digest(text, std::strlen(text), digest, &n, EVP_sha256(), nullptr) != 1 || n != 32)
    return false;
  static const char* hexDigits = "0123456789ABCDEF";
  char* p = out;
  for (int i = 0; i < 32; ++i) {
    if (i) *p++ = ':';
    *p++ = hexDigits[digest[i] >> 4];
    *p++ = hexDigits[digest[i] & 15];
  }
  *p = 0;
  return true;
}

void XQ_Skf_SetDeviceID(const char* deviceId) {
  std::memset(pGlobalDeviceID, 0, sizeof pGlobalDeviceID);
  // Without a digest the raw id stands in, cut to 95 characters; the zeroed buffer supplies its
  // terminator.
  if (!fingerprintText(deviceId, pGlobalDeviceID)) {
    std::memset(pGlobalDeviceID, 0, sizeof pGlobalDeviceID);
    std::strncpy(pGlobalDeviceID, deviceId, sizeof pGlobalDeviceID - 1);
  }
}

int XQ_Skf_InitCryptDevice(const char* storePath) {
  if (!storePath) return QZCA_INVALID_ARG;
  const size_t len = std::strlen(storePath);
  const bool separated = len > 0 && (storePath[len - 1] == '/' || storePath[len - 1] == '\\');
  // The path with the separator that may be appended must fit: a cut one would name another
  // directory than the one made.
  if (len + (separated ? 0 : 1) > kDevicePathCapacity) return QZCA_INVALID_ARG;
  // An empty path names no directory to make (so its last character is never read).
  if (len == 0 || dir_mkdir(storePath) != 0) return QZCA_MKDIR;
  // memcpy brings no terminator, so the zero fill provides it and wipes the tail of a longer
  // earlier path. "/tmp/s" is recorded as "/tmp/s/".
  std::memset(pGlobalDevicePath, 0, sizeof pGlobalDevicePath);
  std::memcpy(pGlobalDevicePath, storePath, len);
  if (!separated) pGlobalDevicePath[len] = '/';
  pGlobalInitFlag = 1;
  return QZCA_OK;
}

// Flag 1 gives 1, flag 0 gives -1.
int XQ_Skf_GetCryptDeviceStatus() { return 2 * pGlobalInitFlag - 1; }

int XQ_Skf_GetVersion(char* out) {
  if (out) std::memcpy(out, "2.0.0", 5);
  return QZCA_OK;
}

int XQ_Skf_InitCryptDeviceCA() {
  pGlobalInitFlag = 1;
  return QZCA_OK;
}

int XQ_Skf_GetContainerName(const char* userId, char* out) {
  if (!userId || !out) return QZCA_FAIL_GENERIC;
  char user[kDeviceIdCapacity];
  if (!fingerprintText(userId, user)) return QZCA_FAIL_GENERIC;
  // Two fingerprints of 95 characters make 190, within the capacity. A changed device id gives the
  // same user another name.
  std::snprintf(out, kContainerNameCapacity, "%s%s", user, pGlobalDeviceID);
  return QZCA_OK;
}

int XQ_UnInitSDK() {
  // Clearing the flag makes a second call do nothing and lets a later XQ_InitSDK create the lock
  // again.
  if (rwlockMade) {
    pthread_rwlock_destroy(&rwlock_crt);
    rwlockMade = false;
  }
  return QZCA_OK;
}

}  // namespace qzca

using namespace qzca;

extern "C" {

const char* XQ_SDKVersion(void) { return "QZCA_1.3.4"; }

int XQ_InitSDK(const char* storePath, const char* deviceId) {
  return exportedCall([&]() -> int {
    if (!storePath || !deviceId) return QZCA_INVALID_ARG;
    XQ_Skf_SetDeviceID(deviceId);
    const int r = XQ_Skf_InitCryptDevice(storePath);
    // Made whatever the directory's result, but not twice: initialising a live lock again is
    // undefined behaviour.
    if (!rwlockMade) rwlockMade = pthread_rwlock_init(&rwlock_crt, nullptr) == 0;
    return r;
  });
}

int XQ_Sof_InitSDK(const char* storePath) {
  return exportedCall([&]() -> int { return XQ_Skf_InitCryptDevice(storePath); });
}

int XQ_Sof_GetCryptDeviceStatus(void) {
  return exportedCall([&]() -> int { return XQ_Skf_GetCryptDeviceStatus(); });
}

int XQ_Sof_GetVersion(char* out) {
  return exportedCall([&]() -> int { return XQ_Skf_GetVersion(out); });
}

}  // extern "C"
