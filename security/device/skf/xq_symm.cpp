#include "security/device/skf/xq_symm.h"

#include <openssl/crypto.h>

#include <cstring>

#include "security/crypto/digest.h"
#include "security/crypto/symm_cipher.h"
#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/skf_util.h"

namespace qzca {

namespace {

// The engine's 1 is success; its 0 is a failure that must not read as our 0.
int fromEngine(int r, int zeroMeans) {
  if (r == 1) return QZCA_OK;
  return r == 0 ? zeroMeans : r;
}

void wipe(STRUCT_SYMMCONTEXT* ctx) {
  OPENSSL_cleanse(ctx->key, sizeof ctx->key);
  OPENSSL_cleanse(ctx->iv, sizeof ctx->iv);
}

}  // namespace

int XQ_CMAC(const unsigned char* key, int keyLen, const unsigned char* msg, int msgLen,
            unsigned char* mac, int* macLen) {
  return fromEngine(CMAC_Message(key, keyLen, msg, msgLen, mac, macLen), QZCA_SYMM_ARG);
}

int XQ_SymmCompute_ex(int32_t alg, int encrypt, const unsigned char* key, int keyLen,
                      const unsigned char* iv, int ivLen, const unsigned char* aad, int aadLen,
                      const unsigned char* in, int inLen, unsigned char* out, int* outLen) {
  if (!key) return QZCA_SYMM_ARG;
  if (keyLen < 0) return QZCA_SYMM_KEY_LENGTH;
  if (!in || inLen <= 0 || !out || !outLen || *outLen <= 0) return QZCA_SYMM_ARG;
  if (alg != SYMM_AES_GCM && alg != SYMM_AES_CCM)
    return XQ_SymmCompute(alg, key, keyLen, iv, encrypt, in, inLen, out, outLen);
  if (!iv || ivLen <= 0 || aadLen < 0 || (aadLen > 0 && !aad)) return QZCA_SYMM_ARG;
  if (encrypt) {
    if (*outLen < static_cast<long long>(inLen) + kAeadTagLength) return QZCA_SYMM_OUTPUT_SMALL;
    int n = 0;
    const int r = symm_compute_gcm_ccm(alg, 1, key, keyLen, iv, ivLen, aad, aadLen, in, inLen,
                                       out, &n, out + inLen);
    if (r != 1) return r == -1 ? QZCA_SYMM_KEY_LENGTH : QZCA_SYMM_ARG;
    *outLen = n + kAeadTagLength;
    return QZCA_OK;
  }
  if (inLen < kAeadTagLength) return QZCA_SYMM_ARG;
  const int textLen = inLen - kAeadTagLength;
  if (*outLen < textLen) return QZCA_SYMM_OUTPUT_SMALL;
  int n = 0;
  const int r = symm_compute_gcm_ccm(alg, 0, key, keyLen, iv, ivLen, aad, aadLen, in, textLen,
                                     out, &n, const_cast<unsigned char*>(in + textLen));  // read only
  if (r == 0) return QZCA_DIGEST_MISMATCH;
  if (r != 1) return r == -1 ? QZCA_SYMM_KEY_LENGTH : QZCA_SYMM_ARG;
  *outLen = n;
  return QZCA_OK;
}

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_SM3(const unsigned char* in, int inLen, unsigned char* digest, int* digestLen) {
  return exportedCall([&]() -> int {
    if ((!in && inLen > 0) || inLen < 0 || !digest) return QZCA_INVALID_ARG;
    sm3(in, inLen, digest);
    if (digestLen) *digestLen = 32;
    return QZCA_OK;
  });
}

int XQ_GenSymmKey(unsigned char* key, int len) {
  return exportedCall([&]() -> int {
    if (!key || len < 0) return QZCA_INVALID_ARG;
    RandomBytes(key, len);
    return QZCA_OK;
  });
}

int XQ_SymmInit(STRUCT_SYMMCONTEXT* ctx, int alg, const unsigned char* key, int keyLen,
                const unsigned char* iv, int encrypt) {
  return exportedCall([&]() -> int {
    if (!ctx || !key) return QZCA_SYMM_ARG;
    if (keyLen < 0 || keyLen > static_cast<int>(sizeof ctx->key)) return QZCA_SYMM_KEY_LENGTH;
    std::memset(ctx->iv, 0, sizeof ctx->iv);
    std::memset(ctx->key, 0, sizeof ctx->key);
    ctx->cipher = nullptr;
    ctx->alg = alg;
    std::memcpy(ctx->key, key, static_cast<size_t>(keyLen));
    if (iv) std::memcpy(ctx->iv, iv, sizeof ctx->iv);
    SymmState* state = nullptr;
    // The context's IV, zeros when none is given.
    const int r = symm_init(&state, alg, ctx->key, keyLen, ctx->iv, encrypt);
    if (r != 1) {
      wipe(ctx);
      return fromEngine(r, QZCA_SYMM_ARG);
    }
    ctx->cipher = state;
    return QZCA_OK;
  });
}

int XQ_SymmUpdate(STRUCT_SYMMCONTEXT* ctx, const unsigned char* in, int inLen,
                  unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    if (!ctx || !ctx->cipher || !in || !out || !outLen || inLen <= 0 || *outLen <= 0)
      return QZCA_SYMM_ARG;
    if (*outLen < inLen) return QZCA_SYMM_OUTPUT_SMALL;
    return fromEngine(symm_update(static_cast<SymmState*>(ctx->cipher), in, inLen, out, outLen),
                      QZCA_SYMM_ARG);
  });
}

int XQ_SymmFinal(STRUCT_SYMMCONTEXT* ctx, unsigned char* out, int* outLen) {
  return exportedCall([&]() -> int {
    // outLen counts what the updates already put in out: 0 is a count, as after the one block
    // a decryption holds back until its padding is seen.
    if (!ctx || !ctx->cipher || !out || !outLen || *outLen < 0) return QZCA_SYMM_ARG;
    const int r = symm_final(static_cast<SymmState*>(ctx->cipher), out, outLen);
    ctx->cipher = nullptr;
    wipe(ctx);
    // Final fails only on a decryption whose padding is wrong.
    return fromEngine(r, QZCA_PAD_BAD);
  });
}

int XQ_SymmCompute(int alg, const unsigned char* key, int keyLen, const unsigned char* iv,
                   int encrypt, const unsigned char* in, int inLen, unsigned char* out,
                   int* outLen) {
  return exportedCall([&]() -> int {
    if (!key) return QZCA_SYMM_ARG;
    if (keyLen < 0) return QZCA_SYMM_KEY_LENGTH;
    if (!in || inLen <= 0 || !out || !outLen || *outLen <= 0) return QZCA_SYMM_ARG;
    // The output's room is the engine's to check, after its init.
    return fromEngine(symm_compute(alg, key, keyLen, iv, encrypt, in, inLen, out, outLen),
                      QZCA_PAD_BAD);
  });
}

}  // extern "C"
