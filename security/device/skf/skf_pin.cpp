#include "security/device/skf/skf_pin.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_keys.h"
#include "security/device/skf/skf_util.h"

namespace qzca {

// Fixed for every store this library writes: files of other builds must open.
const unsigned char PIN_EXT_IVEC[16] = {0x3a, 0x91, 0x5c, 0x07, 0xe2, 0x48, 0xb6, 0x1d,
                                        0x7f, 0x20, 0xc4, 0x9e, 0x55, 0x0b, 0xd8, 0x63};

namespace {

constexpr unsigned char kSealVersion = 1;
constexpr unsigned char kKdfScrypt = 1;
constexpr int kSealKdfSalt = 8;
constexpr unsigned char kScryptR = 8, kScryptP = 2;
constexpr int kScryptMaxR = 8, kScryptMaxP = 4;

std::atomic<int> kdfLogN{kPinKdfDefaultLogN};

bool pinUsable(const char* pin) { return pin && std::strlen(pin) >= kPinMinLength; }

void legacyKey(const char* pin, unsigned char key[16]) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(pin, std::strlen(pin), digest, &n, EVP_sha256(), nullptr);
  std::memcpy(key, digest, 16);
  OPENSSL_cleanse(digest, sizeof digest);
}

bool costInRange(int logN, int r, int p) {
  return logN >= kPinKdfMinLogN && logN <= kPinKdfMaxLogN && r >= 1 && r <= kScryptMaxR &&
         p >= 1 && p <= kScryptMaxP;
}

// The key of the current form from the seal's cost and KDF salt.
bool scryptKey(const char* pin, const unsigned char* seal, unsigned char key[16]) {
  const int logN = seal[2], r = seal[3], p = seal[4];
  if (!costInRange(logN, r, p)) return false;
  const uint64_t n = uint64_t{1} << logN;
  // What OpenSSL asks for: 128 r (N + p + 2) bytes.
  const uint64_t memory = 128ull * r * (n + p + 2) + 4096;
  return EVP_PBE_scrypt(pin, std::strlen(pin), seal + kSealKdfSalt, kSaltLength, n,
                        static_cast<uint64_t>(r), static_cast<uint64_t>(p), memory, key,
                        16) == 1;
}

int wrapWithKey(const unsigned char key[16], const unsigned char salt[kSaltLength],
                unsigned char protectedSalt[32], unsigned char digest[32]) {
  int n = 0;
  const int r = sm4_encrypt_cbc(key, PIN_EXT_IVEC, salt, kSaltLength, protectedSalt, &n);
  sm3(salt, kSaltLength, digest);
  return r == 1 && n == 32 ? QZCA_OK : QZCA_INVALID_ARG;
}

// Without the padding check: a wrong PIN decrypts to noise, which the digest
// comparison catches.
void unwrapWithKey(const unsigned char key[16], const unsigned char protectedSalt[32],
                   unsigned char salt[kSaltLength]) {
  SecretBytes plain(32);
  int n = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx && EVP_DecryptInit_ex(ctx, EVP_sm4_cbc(), nullptr, key, PIN_EXT_IVEC) == 1) {
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, plain.data(), &n, protectedSalt, 32);
  }
  EVP_CIPHER_CTX_free(ctx);
  std::memcpy(salt, plain.data(), kSaltLength);
}

// One retry less, saved before the caller hears of the wrong PIN.
int countWrongPin(const char* name, Container* c) {
  InfoRecord info;
  if (const int r = readInfo(*c, &info)) return r;
  Internal_ApplyContainerStatus(&info, kStatusWrongPin);
  writeInfo(c, info);
  const int r = c->save(name);
  return r ? r : static_cast<int>(QZCA_PIN_WRONG);
}

}  // namespace

void setPinKdfCost(int logN) {
  kdfLogN = std::clamp(logN, kPinKdfMinLogN, kPinKdfMaxLogN);
}

int pinKdfCost() { return kdfLogN; }

bool Internal_SealFormKnown(const unsigned char* seal) {
  return seal[0] == kSealVersion && seal[1] == kKdfScrypt && costInRange(seal[2], seal[3], seal[4]);
}

int Internal_PINExtension(const char* pin, const unsigned char salt[kSaltLength],
                          unsigned char protectedSalt[32], unsigned char digest[32]) {
  if (!pin || !salt || !protectedSalt || !digest) return QZCA_INVALID_ARG;
  unsigned char key[16];
  legacyKey(pin, key);
  const int r = wrapWithKey(key, salt, protectedSalt, digest);
  OPENSSL_cleanse(key, sizeof key);
  return r;
}

int Internal_PINReduction(const char* pin, const unsigned char protectedSalt[32],
                          unsigned char salt[kSaltLength]) {
  if (!pin || !protectedSalt || !salt) return QZCA_INVALID_ARG;
  unsigned char key[16];
  legacyKey(pin, key);
  unwrapWithKey(key, protectedSalt, salt);
  OPENSSL_cleanse(key, sizeof key);
  return QZCA_OK;
}

int Internal_WrapSalt(Container* c, const char* pin, const unsigned char salt[kSaltLength]) {
  if (!c || !pin || !salt) return QZCA_INVALID_ARG;
  InfoRecord info;
  if (const int r = readInfo(*c, &info)) return r;
  unsigned char seal[kSealLength] = {kSealVersion, kKdfScrypt,
                                     static_cast<unsigned char>(pinKdfCost()), kScryptR, kScryptP};
  RandomBytes(seal + kSealKdfSalt, kSaltLength);
  unsigned char key[16];
  int r = scryptKey(pin, seal, key) ? QZCA_OK : static_cast<int>(QZCA_INVALID_ARG);
  if (r == QZCA_OK)
    r = wrapWithKey(key, salt, info.bytes + InfoRecord::kSalt, info.bytes + InfoRecord::kDigest);
  OPENSSL_cleanse(key, sizeof key);
  if (r) return r;
  writeInfo(c, info);
  c->set(kTagSeal, seal, sizeof seal);  // its digest is made when the file is written
  return QZCA_OK;
}

int Internal_UnwrapSalt(const Container& c, const char* pin, unsigned char salt[kSaltLength]) {
  if (!pin || !salt) return QZCA_INVALID_ARG;
  InfoRecord info;
  if (const int r = readInfo(c, &info)) return r;
  unsigned char key[16];
  if (const auto* seal = c.find(kTagSeal)) {
    if (!scryptKey(pin, seal->data(), key)) return QZCA_DECODE;
  } else {
    legacyKey(pin, key);
  }
  SecretBytes recovered(kSaltLength);
  unwrapWithKey(key, info.bytes + InfoRecord::kSalt, recovered.data());
  OPENSSL_cleanse(key, sizeof key);
  unsigned char digest[32];
  sm3(recovered.data(), kSaltLength, digest);
  if (CRYPTO_memcmp(digest, info.bytes + InfoRecord::kDigest, 32) != 0) return QZCA_PIN_WRONG;
  std::memcpy(salt, recovered.data(), kSaltLength);
  return QZCA_OK;
}

int Internal_CheckPin(const char* name, Container* c, const char* pin,
                      unsigned char salt[kSaltLength]) {
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  const int r = Internal_UnwrapSalt(*c, pin, salt);
  if (r == QZCA_PIN_WRONG) return countWrongPin(name, c);
  if (r) return r;
  if (c->sealed()) return QZCA_OK;
  // Sealed as it stands: its key records are the reads' to take, as before.
  if (const int w = Internal_WrapSalt(c, pin, salt)) return w;
  return c->save(name);
}

int XQ_Skf_CheckUserPIN(const char* name, const char* pin, unsigned char* salt) {
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  Container c;
  if (const int r = c.load(name)) return r;
  SecretBytes recovered(kSaltLength);
  if (const int r = Internal_CheckPin(name, &c, pin, recovered.data())) return r;
  if (salt) std::memcpy(salt, recovered.data(), kSaltLength);
  return QZCA_OK;
}

int XQ_Skf_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin) {
  if (!pinUsable(oldPin) || !pinUsable(newPin)) return QZCA_PIN_INVALID;
  Container c;
  if (const int r = c.load(name)) return r;
  InfoRecord info;
  if (const int r = readInfo(c, &info)) return r;
  if (info.field(InfoRecord::kLeft) == 0) return QZCA_PIN_LOCKED;
  SecretBytes oldSalt(kSaltLength), newSalt(kSaltLength);
  const int r = Internal_UnwrapSalt(c, oldPin, oldSalt.data());
  if (r == QZCA_PIN_WRONG) return countWrongPin(name, &c);
  if (r) return r;
  RandomBytes(newSalt.data(), kSaltLength);
  if (const int s = rescrambleKeyRecords(&c, oldSalt.data(), newSalt.data())) return s;
  if (const int s = Internal_WrapSalt(&c, newPin, newSalt.data())) return s;
  readInfo(c, &info);
  info.setField(InfoRecord::kLeft, info.field(InfoRecord::kLimit));
  writeInfo(&c, info);
  return c.save(name);
}

int XQ_Skf_UnLockPIN(const char* name) { return XQ_Skf_ModifyContainerStatus(name, kStatusUnlock); }

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_Sof_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin) {
  return exportedCall([&]() -> int { return XQ_Skf_ModifyUserPIN(name, oldPin, newPin); });
}

int XQ_Sof_UnLockPIN(const char* name) {
  return exportedCall([&]() -> int { return XQ_Skf_UnLockPIN(name); });
}

int XQ_ModifyUserPIN(const char* userId, const char* oldPin, const char* newPin) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    char container[kContainerNameCapacity];
    if (const int r = XQ_Skf_GetContainerName(userId, container)) return r;
    return XQ_Sof_ModifyUserPIN(container, oldPin, newPin);
  });
}

int XQ_UnLockPIN(const char* userId) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    char container[kContainerNameCapacity];
    if (const int r = XQ_Skf_GetContainerName(userId, container)) return r;
    return XQ_Sof_UnLockPIN(container);
  });
}

}  // extern "C"
