/*
 * Decides whether an end certificate chains to a given root, by a route picked from its signature
 * algorithm. SM2-with-SM3 chains are walked here, checking validity times, then signatures, then
 * CRL serials; other chains go into a temporary X509_STORE and are judged by X509_verify_cert. The
 * signature checks for certificates and CRLs meet in sm2VerifySignedPart, which works on the DER
 * bytes of the signed part. Success is 1, while other outcomes mix 0, negative values and QZCA
 * codes, so results must be compared with 1, not tested for non-zero.
 */
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "security/crypto/certs/cert_internal.h"
#include "security/crypto/certs/certs.h"
#include "security/crypto/key_encoding.h"
#include "security/crypto/sm2_split.h"
#include "security/qzca_codes.h"

namespace qzca {
namespace {

using Bytes = std::vector<unsigned char>;

// The first element of a DER SEQUENCE with its header: the signed part of a
// certificate or CRL exactly as it was received (no re-encoding).
Bytes firstElement(const Bytes& der) {
  const unsigned char* p = der.data();
  long len = 0;
  int tag = 0, cls = 0;
  if (ASN1_get_object(&p, &len, &tag, &cls, static_cast<long>(der.size())) & 0x80) return {};
  // inner keeps the start of the element's header while the second call moves p on to its content,
  // so the copy spans both. For 30 06 30 01 05 02 01 07, inner is at offset 2, p ends at offset 4
  // with len 1, and the result is 30 01 05.
  const unsigned char* inner = p;
  long remaining = static_cast<long>(der.size() - (p - der.data()));
  if (ASN1_get_object(&p, &len, &tag, &cls, remaining) & 0x80) return {};
  return Bytes(inner, p + len);
}

// One coordinate of an EC key on 32 bytes; false when it is not there or needs more.
bool coordinate(EVP_PKEY* key, const char* name, unsigned char out[32]) {
  BIGNUM* bn = nullptr;
  // BN_bn2binpad pads with zeros on the left, so a coordinate whose value takes only 31 bytes
  // still fills the 32 that the digest and the verification are given.
  const bool ok = EVP_PKEY_get_bn_param(key, name, &bn) == 1 && BN_num_bytes(bn) <= 32 &&
                  BN_bn2binpad(bn, out, 32) == 32;
  BN_free(bn);
  return ok;
}

// X and Y of an EC key on 32 bytes each, however its point was encoded; false for any other key.
bool ecCoordinates(X509* cert, unsigned char x[32], unsigned char y[32]) {
  EVP_PKEY* key = X509_get0_pubkey(cert);
  if (!key || (!EVP_PKEY_is_a(key, "EC") && !EVP_PKEY_is_a(key, "SM2"))) return false;
  return coordinate(key, OSSL_PKEY_PARAM_EC_PUB_X, x) &&
         coordinate(key, OSSL_PKEY_PARAM_EC_PUB_Y, y);
}

}  // namespace

int sm2VerifySignedPart(X509* issuer, const ASN1_BIT_STRING* sig, const Bytes& signedDer) {
  Bytes tbs = firstElement(signedDer);
  unsigned char x[32], y[32];
  // The key is examined before the signature, so an issuer without EC coordinates gives -1 even
  // when the signature is absent too.
  if (!ecCoordinates(issuer, x, y)) return -1;
  if (!sig || tbs.empty()) return 0;
  unsigned char r[32], s[32];
  int rLen = 32, sLen = 32;
  if (der_sm2_decode_Signature(ASN1_STRING_get0_data(sig), ASN1_STRING_length(sig), r, &rLen, s,
                               &sLen) != 0)
    return 0;
  unsigned char e[32];
  if (sm3_e(reinterpret_cast<const unsigned char*>(kOscaUserId),
            static_cast<int>(std::strlen(kOscaUserId)), x, 32, y, 32, tbs.data(),
            static_cast<int>(tbs.size()), e) != 0)
    return 0;
  return sm2_verify1(e, 32, r, rLen, s, sLen, x, 32, y, 32);
}

bool isSm2WithSm3(const X509_ALGOR* alg) {
  const ASN1_OBJECT* oid = nullptr;
  if (alg) X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  char dotted[80];
  // The last argument 1 asks for the numeric form; a name the library knows for the OID would not
  // match the dotted constant.
  return oid && OBJ_obj2txt(dotted, sizeof dotted, oid, 1) > 0 &&
         std::strcmp(dotted, kSm2WithSm3Oid) == 0;
}

namespace {

// The null test has to come first, because ASN1_TIME_to_tm takes null to mean the current time and
// would succeed.
bool readableTime(const ASN1_TIME* t) {
  struct tm tm;
  return t && ASN1_TIME_to_tm(t, &tm) == 1;
}

struct StoreDeleter {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};

int verifyWithStore(X509_STORE* store, STACK_OF(X509_CRL) * crls, X509* end) {
  std::unique_ptr<X509_STORE_CTX, StoreDeleter> ctx(X509_STORE_CTX_new());
  // The context borrows the store, so the caller's store must outlive it; here the context is gone
  // on return.
  if (!ctx || !X509_STORE_CTX_init(ctx.get(), store, end, nullptr)) return -1;
  // The flag is set only when there are CRLs, since with it OpenSSL fails a certificate for which
  // it finds no CRL. The context does not take ownership of the list.
  if (crls && sk_X509_CRL_num(crls) > 0) {
    X509_STORE_CTX_set0_crls(ctx.get(), crls);
    X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_CRL_CHECK);
  }
  return X509_verify_cert(ctx.get());
}

}  // namespace

int cert_check_time(X509* cert) {
  if (!cert) return 0;
  const ASN1_TIME* notBefore = X509_get0_notBefore(cert);
  const ASN1_TIME* notAfter = X509_get0_notAfter(cert);
  if (!readableTime(notBefore) || !readableTime(notAfter)) return 0;
  // ASN1_TIME_compare reports an error as -2, which this test would take for "earlier"; the
  // readability checks above rule that out.
  if (ASN1_TIME_compare(notBefore, notAfter) >= 0) return 0;
  // X509_cmp_current_time: -1 before now, 1 after, 0 on error.
  return X509_cmp_current_time(notBefore) < 0 && X509_cmp_current_time(notAfter) > 0 ? 1 : 0;
}

int crl_check_time(X509* /*unused*/, X509_CRL* crl) {
  if (!crl || !readableTime(X509_CRL_get0_lastUpdate(crl))) return QZCA_CRL_THIS_UPDATE;
  const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl);
  if (next && !readableTime(next)) return QZCA_CRL_NEXT_UPDATE;
  return 1;
}

int cert_check_signature(X509* issuer, X509* subject) {
  if (!issuer || !subject) return -1;
  const ASN1_BIT_STRING* sig = nullptr;
  X509_get0_signature(&sig, nullptr, subject);
  return sm2VerifySignedPart(issuer, sig, derOf<X509, i2d_X509>(subject));
}

int crl_check_signature(X509* issuer, X509_CRL* crl) {
  if (!issuer || !crl) return -1;
  const ASN1_BIT_STRING* sig = nullptr;
  X509_CRL_get0_signature(crl, &sig, nullptr);
  return sm2VerifySignedPart(issuer, sig, derOf<X509_CRL, i2d_X509_CRL>(crl));
}

int certs_check_gm(X509* root, X509* sub, STACK_OF(X509_CRL) * crls, X509* end) {
  if (!root) return -1;
  if (cert_check_time(root) != 1) return 0;
  if (sub && cert_check_time(sub) != 1) return 0;
  if (cert_check_time(end) != 1) return 0;

  std::vector<X509*> chain{root};
  if (sub) chain.push_back(sub);
  chain.push_back(end);
  for (size_t i = 0; i < chain.size(); ++i) {
    // The root is checked against its own key, each later certificate against the one before it.
    // With a sub-CA the pairs are root/root, root/sub, sub/end; without one, root/root, root/end.
    X509* issuer = i == 0 ? root : chain[i - 1];
    if (cert_check_signature(issuer, chain[i]) != 1) return QZCA_CERT_SIGNATURE;
  }

  const ASN1_INTEGER* serial = X509_get0_serialNumber(end);
  for (int i = 0; crls && i < sk_X509_CRL_num(crls); ++i) {
    X509_CRL* crl = sk_X509_CRL_value(crls, i);
    if (!crl) break;
    int timeResult = crl_check_time(nullptr, crl);
    if (timeResult != 1) return timeResult;
    // A CRL may be signed by the root or by the sub-CA; the sub-CA's key is tried only when the
    // root's does not verify it.
    if (crl_check_signature(root, crl) != 1 && (!sub || crl_check_signature(sub, crl) != 1))
      return QZCA_CERT_SIGNATURE;
    STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(crl);
    for (int j = 0; revoked && j < sk_X509_REVOKED_num(revoked); ++j) {
      if (ASN1_INTEGER_cmp(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(revoked, j)),
                           serial) == 0)
        return QZCA_CERT_REVOKED;
    }
  }
  return 1;
}

int certs_check_normal(X509* root, X509* sub, STACK_OF(X509_CRL) * crls, X509* end) {
  std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
  // The store takes its own reference to an added certificate, so freeing the store leaves the
  // caller's certificates alive.
  if (!store || !root || !X509_STORE_add_cert(store.get(), root)) return -1;
  if (sub && !X509_STORE_add_cert(store.get(), sub)) return -1;
  return verifyWithStore(store.get(), crls, end);
}

int certs_check_inter_alg(STACK_OF(X509) * trusted, STACK_OF(X509_CRL) * crls, X509* end) {
  if (!trusted || sk_X509_num(trusted) == 0 || !end) return -1;
  std::unique_ptr<X509_STORE, StoreDeleter> store(X509_STORE_new());
  if (!store) return -1;
  for (int i = 0; i < sk_X509_num(trusted); ++i) {
    X509* cert = sk_X509_value(trusted, i);
    // load_certs leaves null entries for texts that do not load; they are passed over here.
    if (cert && !X509_STORE_add_cert(store.get(), cert)) return -1;
  }
  return verifyWithStore(store.get(), crls, end);
}

int certs_check_with_crls(X509* root, X509* sub, STACK_OF(X509_CRL) * crls, X509* end) {
  if (!root || !end) return QZCA_CHAIN_MISSING;
  const X509_ALGOR* alg = nullptr;
  X509_get0_signature(nullptr, &alg, end);
  const ASN1_OBJECT* oid = nullptr;
  if (alg) X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  if (!oid) return QZCA_CERT_NO_SIGALG;
  // Only the end certificate's algorithm is looked at. certs_check_gm then verifies every link as
  // SM2, so a currently valid root with an RSA key ends in QZCA_CERT_SIGNATURE.
  if (isSm2WithSm3(alg)) return certs_check_gm(root, sub, crls, end);
  return certs_check_normal(root, sub, crls, end);
}

int ocsp_check_server_certs(X509* first, X509* second, X509* third) {
  // With (root, end, null) the second certificate moves into the end position and no sub-CA is
  // passed. With the first alone, the call below has no end certificate and gives
  // QZCA_CHAIN_MISSING. Neither call passes CRLs, so revocation is not examined.
  if (!third && second) return certs_check_with_crls(first, nullptr, nullptr, second);
  return certs_check_with_crls(first, second, nullptr, third);
}

}  // namespace qzca
