/*
 * Generates EC keys and makes and checks ECDSA signatures through OpenSSL's EVP interface, with
 * keys and signatures crossing the boundary as DER. Signing and verifying follow the same path:
 * parse the key, insist that it is an EC key, hash the message with HashMessage and hand the
 * digest to EVP. No state is kept between calls; each call parses its key anew and releases it
 * before returning.
 */
#include "security/crypto/ecc_key.h"

#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>

#include "security/crypto/digest.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

// Takes over der, which OpenSSL allocated: it is wiped and freed whether or not it was copied.
// When n is not positive or the capacity is too small, *outLen keeps its value.
bool writeDer(int n, unsigned char* der, unsigned char* out, int* outLen) {
  const bool ok = n > 0 && out && outLen && *outLen >= n;
  if (ok) {
    std::memcpy(out, der, static_cast<size_t>(n));
    *outLen = n;
  }
  OPENSSL_clear_free(der, n > 0 ? static_cast<size_t>(n) : 0);
  return ok;
}

}  // namespace

int ecc_keygen(int curveNid, unsigned char* pub, int* pubLen, unsigned char* priv,
               int* privLen) {
  // The NID becomes a short name because key generation takes the curve by name. An unknown NID
  // has no name and stops here; a known one that is not a curve fails in the generation.
  const char* curve = OBJ_nid2sn(curveNid);
  if (!curve) return -1;
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve);
  if (!key) return -1;
  unsigned char* pubDer = nullptr;
  unsigned char* privDer = nullptr;
  const int pn = i2d_PUBKEY(key, &pubDer);
  const int sn = i2d_PrivateKey(key, &privDer);
  EVP_PKEY_free(key);
  // Both calls are made before their results are combined. Joining them directly with && would
  // skip the second after a failed first and leak the private DER unwiped. One output may
  // therefore be filled although the result is -1.
  const bool a = writeDer(pn, pubDer, pub, pubLen);
  const bool b = writeDer(sn, privDer, priv, privLen);
  return a && b ? 1 : -1;
}

int ecc_sign(int digestId, const unsigned char* msg, int msgLen, const unsigned char* priv,
             int privLen, unsigned char* sig, int* sigLen) {
  if (!priv || privLen <= 0 || !sig || !sigLen) return QZCA_ECC_PRIVATE_KEY;
  const unsigned char* p = priv;
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, privLen);
  // EVP_PKEY_free accepts null, so one branch serves both a failed parse and a key of another
  // type.
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) {
    EVP_PKEY_free(key);
    return QZCA_ECC_PRIVATE_KEY;
  }
  // The digest is taken once the key parsed; an unknown one fails there. None
  // of the known ones is longer than 32 bytes.
  unsigned char digest[32];
  int digestLen = 0;
  // From here r carries the state: each later step runs while r is 1, and the first failure falls
  // through to the shared release at the end.
  int r = HashMessage(digestId, msg, msgLen, digest, &digestLen) == 1 ? 1 : QZCA_INVALID_ARG;
  EVP_PKEY_CTX* ctx = r == 1 ? EVP_PKEY_CTX_new(key, nullptr) : nullptr;
  size_t n = 0;
  if (r == 1) {
    // With a null output EVP_PKEY_sign reports the largest size the signature can have, 72 bytes
    // on a 256-bit curve for example.
    r = ctx && EVP_PKEY_sign_init(ctx) == 1 &&
                EVP_PKEY_sign(ctx, nullptr, &n, digest, static_cast<size_t>(digestLen)) == 1
            ? 1
            : QZCA_ECC_PRIVATE_KEY;
  }
  // The capacity is tested against that maximum, so a buffer of 71 bytes is refused even if this
  // signature would have come out at 70.
  if (r == 1 && *sigLen < static_cast<int>(n)) {
    *sigLen = static_cast<int>(n);
    r = QZCA_BUFFER_SMALL;
  }
  if (r == 1) {
    r = EVP_PKEY_sign(ctx, sig, &n, digest, static_cast<size_t>(digestLen)) == 1
            ? 1
            : QZCA_ECC_PRIVATE_KEY;
    // A DER signature varies in length with its two integers, so the length actually written
    // replaces the maximum.
    if (r == 1) *sigLen = static_cast<int>(n);
  }
  EVP_PKEY_CTX_free(ctx);
  EVP_PKEY_free(key);
  return r;
}

int ecc_verify(int digestId, const unsigned char* msg, int msgLen, const unsigned char* sig,
               int sigLen, const unsigned char* pub, int pubLen) {
  if (!pub || pubLen <= 0 || !sig || sigLen <= 0) return QZCA_ECC_PUBLIC_KEY;
  const unsigned char* p = pub;
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, pubLen);
  if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) {
    EVP_PKEY_free(key);
    return QZCA_ECC_PUBLIC_KEY;
  }
  unsigned char digest[32];
  int digestLen = 0;
  int r = QZCA_INVALID_ARG;
  if (HashMessage(digestId, msg, msgLen, digest, &digestLen) == 1) {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // EVP_PKEY_verify gives 0 for a mismatch and a negative value for an error, so the result is
    // compared with 1 and not used as a truth value.
    r = ctx && EVP_PKEY_verify_init(ctx) == 1 &&
                EVP_PKEY_verify(ctx, sig, static_cast<size_t>(sigLen), digest,
                                static_cast<size_t>(digestLen)) == 1
            ? 1
            : QZCA_ECC_PUBLIC_KEY;
    EVP_PKEY_CTX_free(ctx);
  }
  EVP_PKEY_free(key);
  return r;
}

}  // namespace qzca
