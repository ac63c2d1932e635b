#include "security/device/skf/skf_pin.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_util.h"

namespace qzca {

// Fixed for every container of every store: a container opens in any build.
const unsigned char PIN_EXT_IVEC[16] = {0x3a, 0x91, 0x5c, 0x07, 0xe2, 0x48, 0xb6, 0x1d,
                                        0x7f, 0x20, 0xc4, 0x9e, 0x55, 0x0b, 0xd8, 0x63};

namespace {

bool pinUsable(const char* pin) { return pin && std::strlen(pin) >= kPinMinLength; }

void pinKey(const char* pin, unsigned char key[16]) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(pin, std::strlen(pin), digest, &n, EVP_sha256(), nullptr);
  std::memcpy(key, digest, 16);
  OPENSSL_cleanse(digest, sizeof digest);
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

int Internal_PINExtension(const char* pin, const unsigned char salt[kSaltLength],
                          unsigned char protectedSalt[32], unsigned char digest[32]) {
  if (!pin || !salt || !protectedSalt || !digest) return QZCA_INVALID_ARG;
  unsigned char key[16];
  pinKey(pin, key);
  int n = 0;
  const int r = sm4_encrypt_cbc(key, PIN_EXT_IVEC, salt, kSaltLength, protectedSalt, &n);
  OPENSSL_cleanse(key, sizeof key);
  sm3(salt, kSaltLength, digest);
  return r == 1 && n == 32 ? QZCA_OK : QZCA_INVALID_ARG;
}

int Internal_PINReduction(const char* pin, const unsigned char protectedSalt[32],
                          unsigned char salt[kSaltLength]) {
  if (!pin || !protectedSalt || !salt) return QZCA_INVALID_ARG;
  unsigned char key[16];
  pinKey(pin, key);
  unwrapWithKey(key, protectedSalt, salt);
  OPENSSL_cleanse(key, sizeof key);
  return QZCA_OK;
}

int Internal_WrapSalt(Container* c, const char* pin, const unsigned char salt[kSaltLength]) {
  if (!c || !pin || !salt) return QZCA_INVALID_ARG;
  InfoRecord info;
  if (const int r = readInfo(*c, &info)) return r;
  if (const int r = Internal_PINExtension(pin, salt, info.bytes + InfoRecord::kSalt,
                                          info.bytes + InfoRecord::kDigest))
    return r;
  writeInfo(c, info);
  return QZCA_OK;
}

int Internal_UnwrapSalt(const Container& c, const char* pin, unsigned char salt[kSaltLength]) {
  if (!pin || !salt) return QZCA_INVALID_ARG;
  InfoRecord info;
  if (const int r = readInfo(c, &info)) return r;
  SecretBytes recovered(kSaltLength);
  Internal_PINReduction(pin, info.bytes + InfoRecord::kSalt, recovered.data());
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
  return r == QZCA_PIN_WRONG ? countWrongPin(name, c) : r;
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
  SecretBytes salt(kSaltLength);
  const int r = Internal_UnwrapSalt(c, oldPin, salt.data());
  if (r == QZCA_PIN_WRONG) return countWrongPin(name, &c);
  if (r) return r;
  // The same salt under the new PIN, so the key records scrambled under it stay as they are.
  if (const int w = Internal_WrapSalt(&c, newPin, salt.data())) return w;
  InfoRecord info;
  readInfo(c, &info);
  Internal_ApplyContainerStatus(&info, kStatusUnlock);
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
