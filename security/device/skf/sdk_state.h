#ifndef SECURITY_DEVICE_SKF_SDK_STATE_H_
#define SECURITY_DEVICE_SKF_SDK_STATE_H_

// The SDK's process-wide state: the store directory, the device fingerprint
// and the init flag. Written only by the initialisation operations, which the
// host runs before concurrent work starts.

#include <pthread.h>

namespace qzca {

inline constexpr int kDevicePathCapacity = 384;
inline constexpr int kDeviceIdCapacity = 96;
// What callers reserve for a container name.
inline constexpr int kContainerNameCapacity = 521;

extern char pGlobalDevicePath[kDevicePathCapacity + 1];
extern char pGlobalDeviceID[kDeviceIdCapacity];
extern unsigned char pGlobalInitFlag;
// Guards the revocation-list cache; created by the first XQ_InitSDK.
extern pthread_rwlock_t rwlock_crt;

// Stores the fingerprint of deviceId in pGlobalDeviceID.
void XQ_Skf_SetDeviceID(const char* deviceId);
// Creates the store directory and records it; 0x0D000033 when it cannot be made,
// 0x0D000006 for a null path or one longer than 384 bytes with its separator.
int XQ_Skf_InitCryptDevice(const char* storePath);
int XQ_Skf_GetCryptDeviceStatus();
int XQ_Skf_GetVersion(char* out);
int XQ_Skf_InitCryptDeviceCA();
// The container name of a user id: its fingerprint followed by the device's.
// 1 for a null user id or output; out needs kContainerNameCapacity bytes.
int XQ_Skf_GetContainerName(const char* userId, char* out);
// SHA-256 of text as 32 uppercase hexadecimal pairs joined by ":" (95 characters
// and a terminator in out[96]); false when the digest fails.
bool fingerprintText(const char* text, char out[kDeviceIdCapacity]);

int XQ_UnInitSDK();

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SDK_STATE_H_
