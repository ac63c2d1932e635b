/*
 * Picks OpenSSL ciphers by numeric code or mode text and runs them in two ways. The streaming way
 * builds a heap state in symm_init, feeds it through symm_update and ends it in symm_final, which
 * also frees it; symm_compute joins these steps for one buffer, with its own capacity check. The
 * one-shot AEAD functions keep their context local to the call and feed lengths, key, additional
 * data, text and tag in the order each mode demands. The store pair at the end puts cipher text
 * and tag into one buffer on top of the GCM functions.
 */
#include "security/crypto/symm_cipher.h"

#include <openssl/evp.h>

#include <cstring>

#include "security/qzca_codes.h"

namespace qzca {

// Owns ctx, which symm_free releases together with the state, so a state must not be copied.
struct SymmState {
  EVP_CIPHER_CTX* ctx = nullptr;
  // ECB and CBC buffer a partial block (and, decrypting, hold back the last one).
  bool blockMode = false;
  bool encrypt = false;
  // Bytes fed but not yet given out; they decide how much the next update
  // writes.
  long long held = 0;
};

namespace {

constexpr int kBlock = 16;

// The low byte of a code selects the mode alone: 0x0402 and 0x1402 both give "cbc". The cipher
// family comes from the range checks below, so a caller needs both tests to accept a code.
const char* modeOf(int32_t alg) {
  switch (alg & 0xFF) {
    case 0x01: return "ecb";
    case 0x02: return "cbc";
    case 0x03: return "cfb";
    case 0x04: return "ofb";
    case 0x05: return "ctr";
    case 0x06: return "gcm";
    case 0x07: return "ccm";
    default: return nullptr;
  }
}

bool isSm4(int32_t alg) { return alg >= SYMM_SM4_ECB && alg <= SYMM_SM4_CTR; }
bool isAes(int32_t alg) { return alg >= SYMM_AES_ECB && alg <= SYMM_AES_CCM; }

// Null stands for a key length the cipher does not take: SM4 accepts 16 bytes alone, AES 16, 24 or
// 32 through keyLen * 8 (24 gives 192 bits).
const EVP_CIPHER* cipherFor(int32_t alg, int keyLen) {
  if (isSm4(alg)) {
    return keyLen == 16 ? static_cast<const EVP_CIPHER*>(get_sm4_algorithm(modeOf(alg)))
                        : nullptr;
  }
  return static_cast<const EVP_CIPHER*>(get_aes_algorithm(keyLen * 8, modeOf(alg)));
}

const EVP_CIPHER* aeadCipher(int keyLen, const char* mode) {
  return static_cast<const EVP_CIPHER*>(get_aes_algorithm(keyLen * 8, mode));
}

// Frees the context on every return path of a one-shot function. Creation can fail, so users test
// ctx first; freeing null is allowed.
struct CtxGuard {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CtxGuard() { EVP_CIPHER_CTX_free(ctx); }
};

// Lets empty data through: aad may be null when aadLen is 0, in and out when inLen is 0. The
// capacity of out is not looked at here, so the AEAD callers must provide at least inLen bytes.
bool badAeadArgs(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                 const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                 const void* out, const int* outLen, const void* tag) {
  return !key || keyLen <= 0 || !iv || ivLen <= 0 || aadLen < 0 || (aadLen > 0 && !aad) ||
         inLen < 0 || (inLen > 0 && (!in || !out)) || !outLen || !tag;
}

// Overwrites *outLen with OpenSSL's count even when the update fails. EVP_CipherUpdate knows no
// capacity, so the caller must have checked it before.
int cipherUpdate(SymmState* state, const unsigned char* in, int inLen, unsigned char* out,
                 int* outLen) {
  int produced = 0;
  const int r = EVP_CipherUpdate(state->ctx, out, &produced, in, inLen);
  *outLen = produced;
  return r;
}

}  // namespace

const void* get_sm4_algorithm(const char* mode) {
  if (!mode) return nullptr;
  if (!std::strcmp(mode, "ecb")) return EVP_sm4_ecb();
  if (!std::strcmp(mode, "cbc")) return EVP_sm4_cbc();
  if (!std::strcmp(mode, "cfb")) return EVP_sm4_cfb128();
  if (!std::strcmp(mode, "ofb")) return EVP_sm4_ofb();
  if (!std::strcmp(mode, "ctr")) return EVP_sm4_ctr();
  return nullptr;
}

const void* get_aes_algorithm(int keyBits, const char* mode) {
  if (!mode) return nullptr;
  struct Row {
    const char* mode;
    const EVP_CIPHER* (*by128)();
    const EVP_CIPHER* (*by192)();
    const EVP_CIPHER* (*by256)();
  };
  // One row per mode, one column per key size.
  static const Row rows[] = {
      {"ecb", EVP_aes_128_ecb, EVP_aes_192_ecb, EVP_aes_256_ecb},
      {"cbc", EVP_aes_128_cbc, EVP_aes_192_cbc, EVP_aes_256_cbc},
      {"cfb", EVP_aes_128_cfb128, EVP_aes_192_cfb128, EVP_aes_256_cfb128},
      {"ofb", EVP_aes_128_ofb, EVP_aes_192_ofb, EVP_aes_256_ofb},
      {"ctr", EVP_aes_128_ctr, EVP_aes_192_ctr, EVP_aes_256_ctr},
      {"gcm", EVP_aes_128_gcm, EVP_aes_192_gcm, EVP_aes_256_gcm},
      {"ccm", EVP_aes_128_ccm, EVP_aes_192_ccm, EVP_aes_256_ccm},
  };
  for (const Row& r : rows) {
    if (std::strcmp(mode, r.mode)) continue;
    switch (keyBits) {
      case 128: return r.by128();
      case 192: return r.by192();
      case 256: return r.by256();
      default: return nullptr;
    }
  }
  return nullptr;
}

int symm_init(SymmState** state, int32_t alg, const unsigned char* key, int keyLen,
              const unsigned char* iv, int encrypt) {
  if (!state || !key || !modeOf(alg) || !(isSm4(alg) || isAes(alg))) return QZCA_SYMM_ARG;
  if (keyLen < 0) return QZCA_SYMM_KEY_LENGTH;
  // Every code that passed the checks above has a table entry, so a null cipher here means a key
  // length that does not fit.
  const EVP_CIPHER* cipher = cipherFor(alg, keyLen);
  if (!cipher) return QZCA_SYMM_KEY_LENGTH;
  auto* s = new SymmState;
  s->ctx = EVP_CIPHER_CTX_new();
  if (!s->ctx) {
    delete s;
    return -1;
  }
  const int mode = EVP_CIPHER_get_mode(cipher);
  s->blockMode = mode == EVP_CIPH_ECB_MODE || mode == EVP_CIPH_CBC_MODE;
  s->encrypt = encrypt != 0;
  // Any non-zero encrypt becomes 1, because EVP_CipherInit_ex reads -1 as "keep the current
  // direction". Padding stays at OpenSSL's default, on for ECB and CBC, and the length sums in
  // symm_update and symm_compute depend on that.
  const int r = EVP_CipherInit_ex(s->ctx, cipher, nullptr, key, iv, encrypt ? 1 : 0);
  if (r != 1) {
    symm_free(s);
    return r;
  }
  *state = s;
  return 1;
}

// A failure leaves the state alive for the caller to end with symm_free. When the capacity is
// refused, nothing has been fed yet.
int symm_update(SymmState* state, const unsigned char* in, int inLen, unsigned char* out,
                int* outLen) {
  if (!state || !in || !out || !outLen || inLen <= 0 || *outLen < 0) return QZCA_SYMM_ARG;
  // A block mode gives out whole blocks, with what an earlier update left
  // buffered; decrypting, it keeps the last whole block back for the padding.
  const long long fed = state->held + inLen;
  long long written = inLen;
  // Encrypting with 10 bytes held and 10 fed gives 20 / 16 * 16 = 16 and leaves 4 held.
  // Decrypting, a first 16 bytes give 15 / 16 * 16 = 0 and are all held; 16 more give 31 / 16 * 16
  // = 16.
  if (state->blockMode) written = (state->encrypt ? fed : fed - 1) / kBlock * kBlock;
  if (*outLen < inLen || *outLen < written) return QZCA_SYMM_OUTPUT_SMALL;
  const int r = cipherUpdate(state, in, inLen, out, outLen);
  // Counts from what OpenSSL really wrote; in a stream mode this comes back to 0 each time.
  if (r == 1) state->held = fed - *outLen;
  return r;
}

// Past the argument check the state is freed whatever the result, so symm_free must not follow;
// after QZCA_SYMM_ARG it still belongs to the caller. *count must be the sum of all update
// lengths, since the tail is written right behind them.
int symm_final(SymmState* state, unsigned char* out, int* count) {
  if (!state || !out || !count || *count < 0) return QZCA_SYMM_ARG;
  int tail = 0;
  const int r = EVP_CipherFinal_ex(state->ctx, out + *count, &tail);
  if (r == 1) *count += tail;
  symm_free(state);
  return r;
}

void symm_free(SymmState* state) {
  if (!state) return;
  EVP_CIPHER_CTX_free(state->ctx);
  delete state;
}

int symm_compute(int32_t alg, const unsigned char* key, int keyLen, const unsigned char* iv,
                 int encrypt, const unsigned char* in, int inLen, unsigned char* out, int* outLen) {
  SymmState* state = nullptr;
  int r = symm_init(&state, alg, key, keyLen, iv, encrypt);
  if (r != 1) return r;
  // The update's arguments are the update's to refuse, after the init.
  if (!in || !out || !outLen || inLen <= 0 || *outLen < 0) {
    r = QZCA_SYMM_ARG;
  } else {
    // From a fresh state the whole output is known: padded encryption fills the
    // next whole block, everything else stays within the input's length.
    const long long need =
        state->blockMode && state->encrypt ? (inLen / kBlock + 1LL) * kBlock : inLen;
    // Encrypting 16 bytes in CBC needs (16 / 16 + 1) * 16 = 32, as padding adds a full block to
    // whole input; 20 bytes also need 32. The sum covers the tail that symm_final writes without a
    // capacity check.
    r = *outLen < need ? QZCA_SYMM_OUTPUT_SMALL : cipherUpdate(state, in, inLen, out, outLen);
  }
  // symm_final is not reached on this path, so the state has to be freed here.
  if (r != 1) {
    symm_free(state);
    return r;
  }
  return symm_final(state, out, outLen);
}

int aes_gcm_encrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       unsigned char* out, int* outLen, unsigned char* tag) {
  if (badAeadArgs(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, out, outLen, tag)) return -1;
  const EVP_CIPHER* cipher = aeadCipher(keyLen, "gcm");
  CtxGuard g;
  if (!cipher || !g.ctx) return -1;
  int n = 0;
  // The cipher is set first without key or IV, because the IV length must be in place before the
  // IV is read.
  int r = EVP_EncryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr);
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_SET_IVLEN, ivLen, nullptr);
  if (r == 1) r = EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key, iv);
  // A null output marks the bytes as additional data: they enter the tag, produce nothing, and
  // must come before the text.
  if (r == 1 && aadLen > 0) r = EVP_EncryptUpdate(g.ctx, nullptr, &n, aad, aadLen);
  int produced = 0;
  if (r == 1 && inLen > 0) r = EVP_EncryptUpdate(g.ctx, out, &produced, in, inLen);
  int tail = 0;
  if (r == 1) r = EVP_EncryptFinal_ex(g.ctx, out + produced, &tail);
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_GET_TAG, kAeadTagLength, tag);
  if (r == 1) *outLen = produced + tail;
  return r;
}

int aes_gcm_decrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       const unsigned char* tag, unsigned char* out, int* outLen) {
  if (badAeadArgs(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, out, outLen, tag)) return -1;
  const EVP_CIPHER* cipher = aeadCipher(keyLen, "gcm");
  CtxGuard g;
  if (!cipher || !g.ctx) return -1;
  int n = 0;
  int r = EVP_DecryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr);
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_SET_IVLEN, ivLen, nullptr);
  if (r == 1) r = EVP_DecryptInit_ex(g.ctx, nullptr, nullptr, key, iv);
  if (r == 1 && aadLen > 0) r = EVP_DecryptUpdate(g.ctx, nullptr, &n, aad, aadLen);
  int produced = 0;
  if (r == 1 && inLen > 0) r = EVP_DecryptUpdate(g.ctx, out, &produced, in, inLen);
  // The expected tag must be in the context before the final call, which compares it with the
  // computed one.
  if (r == 1)
    r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_SET_TAG, kAeadTagLength,
                            const_cast<unsigned char*>(tag));
  // Negative library results become 0, so -1 is left for bad arguments, an unfit key length or a
  // missing context.
  if (r != 1) return r <= 0 ? 0 : r;
  int tail = 0;
  // The text stays in out whatever the tag says: the store's data files catch
  // damage by their own digest of it.
  if (EVP_DecryptFinal_ex(g.ctx, out + produced, &tail) != 1) return 0;
  *outLen = produced + tail;
  return 1;
}

int aes_ccm_encrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       unsigned char* out, int* outLen, unsigned char* tag) {
  if (badAeadArgs(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, out, outLen, tag)) return -1;
  const EVP_CIPHER* cipher = aeadCipher(keyLen, "ccm");
  CtxGuard g;
  if (!cipher || !g.ctx) return -1;
  int n = 0;
  int r = EVP_EncryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr);
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_CCM_SET_IVLEN, ivLen, nullptr);
  // A null pointer here fixes only the tag length. Tag and IV lengths shape CCM's first block, so
  // both are set before the key and IV.
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_CCM_SET_TAG, kAeadTagLength, nullptr);
  if (r == 1) r = EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key, iv);
  // Null for both buffers declares the text length, which CCM authenticates in its first block and
  // so needs ahead of the additional data.
  if (r == 1) r = EVP_EncryptUpdate(g.ctx, nullptr, &n, nullptr, inLen);
  if (r == 1 && aadLen > 0) r = EVP_EncryptUpdate(g.ctx, nullptr, &n, aad, aadLen);
  int produced = 0;
  // CCM takes the whole text in one update, also when it is empty.
  static unsigned char none = 0;
  if (r == 1) r = EVP_EncryptUpdate(g.ctx, inLen > 0 ? out : &none, &produced,
                                    inLen > 0 ? in : &none, inLen);
  int tail = 0;
  if (r == 1) r = EVP_EncryptFinal_ex(g.ctx, inLen > 0 ? out + produced : &none, &tail);
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_CCM_GET_TAG, kAeadTagLength, tag);
  if (r == 1) *outLen = produced + tail;
  return r;
}

int aes_ccm_decrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       const unsigned char* tag, unsigned char* out, int* outLen) {
  if (badAeadArgs(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, out, outLen, tag)) return -1;
  const EVP_CIPHER* cipher = aeadCipher(keyLen, "ccm");
  CtxGuard g;
  if (!cipher || !g.ctx) return -1;
  int n = 0;
  int r = EVP_DecryptInit_ex(g.ctx, cipher, nullptr, nullptr, nullptr);
  if (r == 1) r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_CCM_SET_IVLEN, ivLen, nullptr);
  // Unlike in GCM, the tag goes in before the key: its length takes part in the set-up, and its
  // value must be there when the text is fed.
  if (r == 1)
    r = EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_CCM_SET_TAG, kAeadTagLength,
                            const_cast<unsigned char*>(tag));
  if (r == 1) r = EVP_DecryptInit_ex(g.ctx, nullptr, nullptr, key, iv);
  if (r == 1) r = EVP_DecryptUpdate(g.ctx, nullptr, &n, nullptr, inLen);
  if (r == 1 && aadLen > 0) r = EVP_DecryptUpdate(g.ctx, nullptr, &n, aad, aadLen);
  if (r != 1) return r <= 0 ? 0 : r;
  static unsigned char none = 0;
  int produced = 0;
  // The update of the text is CCM's tag check.
  r = EVP_DecryptUpdate(g.ctx, inLen > 0 ? out : &none, &produced, inLen > 0 ? in : &none,
                        inLen);
  // No final call follows, since the one update has both checked and given out the text. On a
  // mismatch *outLen keeps the caller's value.
  if (r != 1) return 0;
  *outLen = produced;
  return 1;
}

// tag is written when encrypting and read when decrypting; the decrypt functions take it ahead of
// out, hence the different argument order.
int symm_compute_gcm_ccm(int32_t alg, int encrypt, const unsigned char* key, int keyLen,
                         const unsigned char* iv, int ivLen, const unsigned char* aad,
                         int aadLen, const unsigned char* in, int inLen, unsigned char* out,
                         int* outLen, unsigned char* tag) {
  if (alg == SYMM_AES_GCM) {
    return encrypt ? aes_gcm_encrypt_ex(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, out,
                                        outLen, tag)
                   : aes_gcm_decrypt_ex(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, tag,
                                        out, outLen);
  }
  if (alg == SYMM_AES_CCM) {
    return encrypt ? aes_ccm_encrypt_ex(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, out,
                                        outLen, tag)
                   : aes_ccm_decrypt_ex(key, keyLen, iv, ivLen, aad, aadLen, in, inLen, tag,
                                        out, outLen);
  }
  return QZCA_INVALID_ARG;
}

int AES_GCM_ENCRYPT(const unsigned char* key, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen) {
  if (!key || !in || !out || !outLen || inLen < 0) return QZCA_INVALID_ARG;
  // Widened so that an inLen near INT_MAX cannot overflow the sum.
  if (*outLen < static_cast<long long>(inLen) + kAeadTagLength) return QZCA_BUFFER_SMALL;
  int produced = 0;
  // GCM output is as long as its input, so the tag can go straight to out + inLen: 48 bytes of
  // text make 64. *outLen changes only on success.
  const int r = aes_gcm_encrypt_ex(key, kStoreKeyLength, key, 12, key, 4, in, inLen, out,
                                   &produced, out + inLen);
  if (r == 1) *outLen = produced + kAeadTagLength;
  return r;
}

int AES_GCM_DECRYPT(const unsigned char* key, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen) {
  // Exactly 16 bytes are a bare tag over an empty text; anything shorter cannot hold a tag.
  if (!key || !in || !out || !outLen || inLen < kAeadTagLength) return QZCA_INVALID_ARG;
  const int textLen = inLen - kAeadTagLength;
  if (*outLen < textLen) return QZCA_BUFFER_SMALL;
  int produced = 0;
  const int r = aes_gcm_decrypt_ex(key, kStoreKeyLength, key, 12, key, 4, in, textLen,
                                   in + textLen, out, &produced);
  if (r == 1) *outLen = produced;
  return r;
}

}  // namespace qzca
