#ifndef SECURITY_DEVICE_SKF_SKF_PIN_H_
#define SECURITY_DEVICE_SKF_SKF_PIN_H_

// The PIN of a container. The information record holds the container's salt
// (the scramble key of its private-key records) under SM4-CBC with a key made
// from the PIN, and the salt's SM3 digest, which tells a right PIN from a
// wrong one. The key comes in two forms:
//
// - The older form, of containers without a seal record: the first 16 bytes
//   of one SHA-256 of the PIN. A copy of such a file tests hundreds of
//   thousands of PINs a second, so it is only read: the first right PIN wraps
//   the salt anew in the current form.
// - The current form: scrypt over the PIN and a random salt of its own, at
//   the cost the seal record names (by default N = 2^16, r = 8, p = 2:
//   64 MiB and some 250 to 500 ms of one core per guess).
//
// The seal record (version 1, 56 bytes: version, KDF 1 for scrypt, log2 N, r,
// p, three zero bytes, the 16-byte KDF salt, then SHA-256 of every byte of the
// file before it) makes damage anywhere in the file, the salt area, the
// counters and the public keys among it, read as damage (0x0D000034) before
// the PIN is tried, so it costs no retry. It is not keyed: it finds damage,
// not a forger with write access to the store.

#include "security/device/skf/skf_store.h"

namespace qzca {

// The IV of the salt's encryption, the same in both forms and every store.
extern const unsigned char PIN_EXT_IVEC[16];

inline constexpr int kPinKdfDefaultLogN = 16;
// The format's range of the cost: below it a guess is cheap again, above it
// one PIN check would take more memory than a container is worth.
inline constexpr int kPinKdfMinLogN = 10;
inline constexpr int kPinKdfMaxLogN = 18;
// The cost of the containers wrapped from now on (what stands in a file is
// what it is read with), clamped to the format's range. Production keeps the
// default; tests lower it.
void setPinKdfCost(int logN);
int pinKdfCost();

// true when the first bytes of a seal record are of the form this library
// writes (version 1, scrypt, a cost inside the format's range).
bool Internal_SealFormKnown(const unsigned char* seal);

// The older form: protected = SM4-CBC of the salt under the first 16 bytes of
// SHA-256 of the PIN, digest = SM3 of the salt; and back.
int Internal_PINExtension(const char* pin, const unsigned char salt[kSaltLength],
                          unsigned char protectedSalt[32], unsigned char digest[32]);
int Internal_PINReduction(const char* pin, const unsigned char protectedSalt[32],
                          unsigned char salt[kSaltLength]);

// Wraps salt under pin in the current form with a fresh KDF salt: the salt
// area of c's information record and its seal record.
int Internal_WrapSalt(Container* c, const char* pin, const unsigned char salt[kSaltLength]);
// What pin opens of c, with no retry counted and nothing written: 0 with the
// salt, 0x0D000111 for a wrong PIN, 0x0D000035 without an information record.
// This is all a guess against a copied file costs.
int Internal_UnwrapSalt(const Container& c, const char* pin, unsigned char salt[kSaltLength]);
// The PIN check on a loaded container: a wrong PIN lowers the retries left
// (saved) and gives 0x0D000111; a right one opens an older-form container,
// which is then wrapped anew and saved. The lock is the caller's to check.
int Internal_CheckPin(const char* name, Container* c, const char* pin,
                      unsigned char salt[kSaltLength]);

// 0 when the PIN opens the container; a wrong one lowers the retries left and
// gives 0x0D000111. With salt given, the recovered salt is written there.
int XQ_Skf_CheckUserPIN(const char* name, const char* pin, unsigned char* salt = nullptr);
// A locked container refuses with 0x0D000025, so PINs cannot be guessed
// without end. The new PIN wraps a new salt, under which the private-key
// records are scrambled anew: what the old PIN opens of an older copy of the
// file opens nothing of the current one.
int XQ_Skf_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin);
int XQ_Skf_UnLockPIN(const char* name);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_PIN_H_
