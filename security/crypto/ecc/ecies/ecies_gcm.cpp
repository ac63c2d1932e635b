/*
 * Seals a message to an EC public key and opens it with the matching private key. Each direction
 * first runs ECDH for a 32-byte secret: the sender with a fresh key pair, the receiver with the
 * point carried in the message. That secret then goes to the AES-GCM step, which takes key, IV and
 * additional data from it. Nothing is kept between calls, and a step that fails ends the chain.
 */
#include "security/crypto/ecc/ecies/ecies_gcm.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>
#include <vector>

#include "security/crypto/ec_key_util.h"
#include "security/crypto/symm_cipher.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

// Frees the key on each return path; EVP_PKEY_free accepts null. Don't copy one, as both copies
// would free the same key.
struct Pkey {
  EVP_PKEY* p = nullptr;
  ~Pkey() { EVP_PKEY_free(p); }
};

// A context that cannot be created counts as a failed check.
bool checked(EVP_PKEY* key, bool priv) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
  const bool ok = ctx && (priv ? EVP_PKEY_check(ctx) : EVP_PKEY_public_check(ctx)) == 1;
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

bool isEc(EVP_PKEY* key) { return key && EVP_PKEY_get_base_id(key) == EVP_PKEY_EC; }

// The first 32 bytes of the ECDH x-coordinate, zero-padded on small fields.
bool sharedKey(EVP_PKEY* own, EVP_PKEY* peer, unsigned char* sk, int* skLen) {
  std::vector<unsigned char> x;
  const bool ok = ecdhSecret(own, peer, &x);
  const size_t n = x.size();
  if (ok) {
    // Clearing first supplies the padding: a 24-byte x leaves sk[24..31] zero, while a 66-byte x
    // is cut to its first 32 bytes.
    std::memset(sk, 0, kEciesSharedKeyLength);
    std::memcpy(sk, x.data(), n < kEciesSharedKeyLength ? n : kEciesSharedKeyLength);
    if (skLen) *skLen = kEciesSharedKeyLength;
  }
  OPENSSL_cleanse(x.data(), x.size());
  return ok;
}

}  // namespace

int ecdh_transmitter_gen_sk(const unsigned char* pub, int pubLen, unsigned char* point,
                            int* pointLen, unsigned char* sk, int* skLen) {
  if (!pub || pubLen <= 0 || !point || !pointLen || !sk) return 0;
  const unsigned char* p = pub;
  Pkey peer{d2i_PUBKEY(nullptr, &p, pubLen)};
  char curve[64];
  if (!isEc(peer.p) || !checked(peer.p, false) || !curveName(peer.p, curve, sizeof curve)) return 0;
  Pkey eph{EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve)};
  if (!eph.p || !checked(eph.p, true)) return 0;
  unsigned char octets[160];
  size_t n = 0;
  // EC keys export their point uncompressed by default.
  if (EVP_PKEY_get_octet_string_param(eph.p, OSSL_PKEY_PARAM_PUB_KEY, octets, sizeof octets, &n) !=
          1 ||
      n == 0 || octets[0] != 0x04 || static_cast<size_t>(*pointLen) < n)
    return 0;
  unsigned char key[kEciesSharedKeyLength];
  int keyLen = 0;
  if (!sharedKey(eph.p, peer.p, key, &keyLen)) return 0;
  // The outputs are written from here on only, so a failed call leaves point, *pointLen and sk as
  // they were.
  std::memcpy(point, octets, n);
  *pointLen = static_cast<int>(n);
  std::memcpy(sk, key, kEciesSharedKeyLength);
  if (skLen) *skLen = keyLen;
  OPENSSL_cleanse(key, sizeof key);
  return 1;
}

int ecdh_receiver_gen_sk(const unsigned char* priv, int privLen, const unsigned char* point,
                         int pointLen, unsigned char* sk, int* skLen) {
  if (!priv || privLen <= 0 || !point || pointLen <= 0 || point[0] != 0x04 || !sk) return 0;
  const unsigned char* p = priv;
  Pkey own{d2i_PrivateKey(EVP_PKEY_EC, nullptr, &p, privLen)};
  char curve[64];
  if (!isEc(own.p) || !checked(own.p, true) || !curveName(own.p, curve, sizeof curve)) return 0;
  // The point must lie on the own key's curve.
  Pkey peer{publicKeyFromPoint("EC", curve, point, static_cast<size_t>(pointLen), true)};
  if (!peer.p) return 0;
  return sharedKey(own.p, peer.p, sk, skLen) ? 1 : 0;
}

int aes_gcm_encrypt(const unsigned char* key, int keyBits, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen) {
  if (!key || !in || inLen < 0 || !out || !outLen ||
      (keyBits != 128 && keyBits != 192 && keyBits != 256))
    return QZCA_INVALID_ARG;
  // Widened before the addition, since inLen near INT_MAX plus 16 would overflow an int.
  if (*outLen < static_cast<long long>(inLen) + kAeadTagLength) return QZCA_BUFFER_SMALL;
  int n = 0;
  // IV and additional data come from the key's own first 16 bytes, so one key must seal one
  // message only; ecies_encrypt keeps to this through its fresh ephemeral key. The tag lands
  // directly behind the cipher text.
  const int r =
      aes_gcm_encrypt_ex(key, keyBits / 8, key, 12, key + 12, 4, in, inLen, out, &n, out + inLen);
  if (r == 1) *outLen = n + kAeadTagLength;
  return r;
}

int aes_gcm_decrypt(const unsigned char* key, int keyBits, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen) {
  if (!key || !in || inLen < kAeadTagLength || !out || !outLen ||
      (keyBits != 128 && keyBits != 192 && keyBits != 256))
    return QZCA_INVALID_ARG;
  const int textLen = inLen - kAeadTagLength;
  if (*outLen < textLen) return QZCA_BUFFER_SMALL;
  int n = 0;
  const int r = aes_gcm_decrypt_ex(key, keyBits / 8, key, 12, key + 12, 4, in, textLen,
                                   in + textLen, out, &n);
  if (r == 1) *outLen = n;
  // Other failures of the call are folded into 0 as well, so a caller cannot tell them from a tag
  // mismatch.
  return r == 1 ? 1 : 0;
}

int ecies_encrypt(const unsigned char* pub, int pubLen, const unsigned char* msg, int msgLen,
                  unsigned char* out, int* outLen) {
  // The point goes into out before the message is sealed behind it.
  if (!out || !outLen) return QZCA_INVALID_ARG;
  unsigned char point[160], sk[kEciesSharedKeyLength];
  int pointLen = sizeof point, skLen = 0;
  if (ecdh_transmitter_gen_sk(pub, pubLen, point, &pointLen, sk, &skLen) != 1) return 0;
  // For a 65-byte point and an 11-byte message this is 4 + 65 + 11 + 16 = 96. The 4LL makes the
  // whole sum 64-bit.
  const long long total = 4LL + pointLen + msgLen + kAeadTagLength;
  int r;
  if (*outLen < total) {
    r = QZCA_BUFFER_SMALL;
  } else {
    int sealed = *outLen - 4 - pointLen;
    r = aes_gcm_encrypt(sk, 256, msg, msgLen, out + 4 + pointLen, &sealed);
    if (r == 1) {
      for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(pointLen >> (24 - 8 * i));
      std::memcpy(out + 4, point, static_cast<size_t>(pointLen));
      *outLen = static_cast<int>(total);
    }
  }
  OPENSSL_cleanse(sk, sizeof sk);
  return r;
}

int ecies_decrypt(const unsigned char* priv, int privLen, const unsigned char* in, int inLen,
                  unsigned char* out, int* outLen) {
  // The point's length and the point itself must lie in the input.
  if (!in || inLen < 4) return QZCA_INVALID_ARG;
  // The cast keeps a first byte of 0x80 or more out of an int's sign bit; as an unsigned value
  // such a length is simply too large for the check below.
  const uint32_t pointLen =
      (static_cast<uint32_t>(in[0]) << 24) | (in[1] << 16) | (in[2] << 8) | in[3];
  if (pointLen > static_cast<uint32_t>(inLen - 4)) return 0;
  unsigned char sk[kEciesSharedKeyLength];
  int skLen = 0;
  if (ecdh_receiver_gen_sk(priv, privLen, in + 4, static_cast<int>(pointLen), sk, &skLen) != 1)
    return 0;
  // With 96 bytes in and a 65-byte point, 27 remain: 11 of text and 16 of tag. Fewer than 16 are
  // refused by aes_gcm_decrypt.
  const int r = aes_gcm_decrypt(sk, 256, in + 4 + pointLen, inLen - 4 - static_cast<int>(pointLen),
                                out, outLen);
  OPENSSL_cleanse(sk, sizeof sk);
  return r;
}

}  // namespace qzca
