#ifndef SECURITY_DEVICE_SKF_SKF_PIN_H_
#define SECURITY_DEVICE_SKF_SKF_PIN_H_

// The PIN of a container. The information record holds the container's salt
// (the scramble key of its private-key records) under SM4-CBC with the first
// 16 bytes of SHA-256 of the PIN as key and PIN_EXT_IVEC as IV (bytes 12 to
// 43), and the salt's SM3 digest (bytes 44 to 75), which tells a right PIN
// from a wrong one. The salt is made once, with the container; a PIN change
// protects the same salt anew.

#include "security/device/skf/skf_store.h"

namespace qzca {

// The IV of the salt's encryption, the same for every container of every store.
extern const unsigned char PIN_EXT_IVEC[16];

// protected = SM4-CBC of the salt (32 bytes with its padding block), digest =
// SM3 of the salt; and back (the padding is not checked: a wrong PIN gives
// noise, which the digest comparison catches). 0x0D000006 for a null argument.
int Internal_PINExtension(const char* pin, const unsigned char salt[kSaltLength],
                          unsigned char protectedSalt[32], unsigned char digest[32]);
int Internal_PINReduction(const char* pin, const unsigned char protectedSalt[32],
                          unsigned char salt[kSaltLength]);

// Protects salt under pin in c's information record (bytes 12 to 75).
int Internal_WrapSalt(Container* c, const char* pin, const unsigned char salt[kSaltLength]);
// What pin opens of c, with no retry counted and nothing written: 0 with the
// salt, 0x0D000111 for a wrong PIN, 0x0D000035 without an information record.
int Internal_UnwrapSalt(const Container& c, const char* pin, unsigned char salt[kSaltLength]);
// The PIN check on a loaded container: a wrong PIN lowers the retries left
// (saved) and gives 0x0D000111. The lock is the caller's to check.
int Internal_CheckPin(const char* name, Container* c, const char* pin,
                      unsigned char salt[kSaltLength]);

// 0 when the PIN opens the container; a wrong one lowers the retries left and
// gives 0x0D000111. With salt given, the recovered salt is written there.
int XQ_Skf_CheckUserPIN(const char* name, const char* pin, unsigned char* salt = nullptr);
// The salt protected anew under the new PIN and the retries set back to the
// limit (bytes 12 to 83 of the information record); the key records stay.
int XQ_Skf_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin);
int XQ_Skf_UnLockPIN(const char* name);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_PIN_H_
