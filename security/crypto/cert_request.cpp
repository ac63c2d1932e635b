#include "security/crypto/cert_request.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/objects.h>
#include <openssl/core_names.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "security/crypto/ec_key_util.h"
#include "security/qzca_codes.h"

namespace qzca {

namespace {

// A field of fixed width holds its text up to the first zero or its end.
std::string field(const char* f, size_t width) { return std::string(f, strnlen(f, width)); }

template <size_t N>
std::string field(const char (&f)[N]) {
  return field(f, N);
}

EVP_PKEY* fromParams(const char* type, OSSL_PARAM_BLD* bld) {
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
  EVP_PKEY* key = nullptr;
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx) != 1 ||
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_KEYPAIR, params) != 1)
    key = nullptr;
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  return key;
}

}  // namespace

int formart_str(const char* text, int len, char* out, int* outLen) {
  if (!text || len < 0 || !outLen) return QZCA_INVALID_ARG;
  std::string joined;
  size_t start = 0;
  const std::string s(text, static_cast<size_t>(len));
  while (start < s.size()) {
    size_t end = s.find('\n', start);
    if (end == std::string::npos) end = s.size();
    std::string line = s.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) joined += line + "\\n";
    start = end + 1;
  }
  // Room for the text and its terminator.
  if (!out || *outLen <= static_cast<int>(joined.size())) {
    *outLen = static_cast<int>(joined.size()) + 1;
    return QZCA_BUFFER_SMALL;
  }
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  *outLen = static_cast<int>(joined.size());
  return QZCA_OK;
}

namespace {

// Version field 1, the subject and the public key; 1, or the failing step's result.
int prepareRequest(X509_REQ* req, EVP_PKEY* key, const STRUCT_SUBJECTINFO* subject) {
  X509_NAME* name = X509_NAME_new();
  int r = name ? X509_REQ_set_version(req, 1) : 0;
  if (r == 1 && subject) {
    const struct {
      const char* part;
      std::string value;
      bool required;
    } parts[] = {
        {"C", field(subject->country), true},
        {"ST", field(subject->stateOrProvince), true},
        {"L", field(subject->locality), true},
        {"O", field(subject->organization), true},
        {"OU", field(subject->organizationUnit), true},
        {"CN", field(subject->commonName), true},
        {"DC", field(subject->domainComponent1), false},
        {"DC", field(subject->domainComponent2), false},
        {"DC", field(subject->domainComponent3), false},
        {"UID", field(subject->uid), false},
    };
    for (const auto& p : parts) {
      if (p.value.empty()) continue;
      const int added = X509_NAME_add_entry_by_txt(
          name, p.part, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(p.value.data()),
          static_cast<int>(p.value.size()), -1, 0);
      if (added != 1 && p.required) {
        r = added;
        break;
      }
    }
  }
  if (r == 1) r = X509_REQ_set_subject_name(req, name);
  if (r == 1) r = X509_REQ_set_pubkey(req, key);
  X509_NAME_free(name);
  return r;
}

int writeRequest(X509_REQ* req, char* out, int* outLen) {
  BIO* bio = BIO_new(BIO_s_mem());
  int r = bio && PEM_write_bio_X509_REQ(bio, req) == 1 ? 1 : 0;
  if (r == 1) {
    char* pem = nullptr;
    const long n = BIO_get_mem_data(bio, &pem);
    const int f = formart_str(pem, static_cast<int>(n), out, outLen);
    r = f == QZCA_OK ? 1 : f;
  }
  BIO_free(bio);
  return r;
}

// ECDSA with SHA-256 on the SM2 curve. OpenSSL signs keys on that curve only
// with SM2, but the server expects an ECDSA-signed request, so the signature
// is made here: r = (kG).x mod n, s = k^-1 (e + r d) mod n.
int signEcdsaOnSm2(X509_REQ* req, const BIGNUM* d) {
  unsigned char* tbs = nullptr;
  const int tbsLen = i2d_re_X509_REQ_tbs(req, &tbs);
  if (tbsLen <= 0) return 0;
  unsigned char digest[32];
  unsigned int digestLen = 0;
  int ok = EVP_Digest(tbs, static_cast<size_t>(tbsLen), digest, &digestLen, EVP_sha256(), nullptr);
  OPENSSL_free(tbs);
  EC_GROUP* group = EC_GROUP_new_by_curve_name(NID_sm2);
  BN_CTX* ctx = BN_CTX_new();
  EC_POINT* kg = group ? EC_POINT_new(group) : nullptr;
  BIGNUM *k = BN_new(), *r = BN_new(), *s = BN_new(), *e = BN_bin2bn(digest, 32, nullptr);
  const BIGNUM* n = group ? EC_GROUP_get0_order(group) : nullptr;
  ok = ok && group && ctx && kg && k && r && s && e && n;
  while (ok) {
    BN_set_flags(k, BN_FLG_CONSTTIME);
    ok = BN_priv_rand_range(k, n) && EC_POINT_mul(group, kg, k, nullptr, nullptr, ctx) &&
         EC_POINT_get_affine_coordinates(group, kg, r, nullptr, ctx) &&
         BN_nnmod(r, r, n, ctx);
    if (!ok || BN_is_zero(k) || BN_is_zero(r)) continue;
    ok = BN_mod_mul(s, r, d, n, ctx) && BN_mod_add(s, s, e, n, ctx) &&
         BN_mod_inverse(k, k, n, ctx) && BN_mod_mul(s, s, k, n, ctx);
    if (ok && !BN_is_zero(s)) break;
  }
  ECDSA_SIG* sig = ok ? ECDSA_SIG_new() : nullptr;
  ok = ok && sig && ECDSA_SIG_set0(sig, r, s);
  if (ok) r = s = nullptr;  // owned by sig now
  unsigned char* der = nullptr;
  const int derLen = ok ? i2d_ECDSA_SIG(sig, &der) : 0;
  ASN1_BIT_STRING* bits = derLen > 0 ? ASN1_BIT_STRING_new() : nullptr;
  X509_ALGOR* alg = bits ? X509_ALGOR_new() : nullptr;
  ok = alg && ASN1_BIT_STRING_set(bits, der, derLen) &&
       X509_ALGOR_set0(alg, OBJ_nid2obj(NID_ecdsa_with_SHA256), V_ASN1_UNDEF, nullptr) &&
       X509_REQ_set1_signature_algo(req, alg);
  if (ok) {
    bits->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
    bits->flags |= ASN1_STRING_FLAG_BITS_LEFT;
    X509_REQ_set0_signature(req, bits);
    bits = nullptr;
  }
  X509_ALGOR_free(alg);
  ASN1_BIT_STRING_free(bits);
  OPENSSL_free(der);
  ECDSA_SIG_free(sig);
  BN_clear_free(k);
  BN_free(r);
  BN_free(s);
  BN_free(e);
  EC_POINT_free(kg);
  BN_CTX_free(ctx);
  EC_GROUP_free(group);
  return ok ? 1 : 0;
}

}  // namespace

int csr_decode_PubKey(EVP_PKEY* key, const STRUCT_SUBJECTINFO* subject, char* out,
                      int* outLen) {
  if (!key) return 0;
  X509_REQ* req = X509_REQ_new();
  int r = req ? prepareRequest(req, key, subject) : 0;
  if (r == 1) r = X509_REQ_sign(req, key, EVP_sha256()) > 0 ? 1 : 0;
  if (r == 1) r = writeRequest(req, out, outLen);
  X509_REQ_free(req);
  EVP_PKEY_free(key);
  return r;
}

int csr_sm2_encode(const unsigned char* x, int xLen, const unsigned char* y, int yLen,
                   const unsigned char* d, int dLen, const STRUCT_SUBJECTINFO* subject,
                   char* out, int* outLen) {
  if (!x || !y || !d || xLen <= 0 || yLen <= 0 || dLen <= 0 || xLen > 32 || yLen > 32)
    return QZCA_INVALID_ARG;
  unsigned char point[65] = {0x04};
  std::memcpy(point + 1 + 32 - xLen, x, static_cast<size_t>(xLen));
  std::memcpy(point + 33 + 32 - yLen, y, static_cast<size_t>(yLen));
  EVP_PKEY* key = publicKeyFromPoint("SM2", "SM2", point, sizeof point, false);
  if (!key) return 0;
  BIGNUM* priv = BN_bin2bn(d, dLen, nullptr);
  X509_REQ* req = X509_REQ_new();
  int r = req && priv ? prepareRequest(req, key, subject) : 0;
  if (r == 1) r = signEcdsaOnSm2(req, priv);
  if (r == 1) r = writeRequest(req, out, outLen);
  X509_REQ_free(req);
  BN_clear_free(priv);
  EVP_PKEY_free(key);
  return r;
}

int csr_rsa_encode(const unsigned char* n, int nLen, const unsigned char* e, int eLen,
                   const unsigned char* d, int dLen, const STRUCT_SUBJECTINFO* subject,
                   char* out, int* outLen) {
  if (!n || !e || !d || nLen <= 0 || eLen <= 0 || dLen <= 0) return QZCA_INVALID_ARG;
  BIGNUM* bn = BN_bin2bn(n, nLen, nullptr);
  BIGNUM* be = BN_bin2bn(e, eLen, nullptr);
  BIGNUM* bd = BN_bin2bn(d, dLen, nullptr);
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  EVP_PKEY* key = nullptr;
  if (bn && be && bd && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) == 1 &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be) == 1 &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_D, bd) == 1)
    key = fromParams("RSA", bld);
  OSSL_PARAM_BLD_free(bld);
  BN_free(bn);
  BN_free(be);
  BN_clear_free(bd);
  return key ? csr_decode_PubKey(key, subject, out, outLen) : 0;
}

int csr_ecc_encode(const unsigned char* pub, int pubLen, const unsigned char* priv, int privLen,
                   const STRUCT_SUBJECTINFO* subject, char* out, int* outLen) {
  if (!pub || !priv || pubLen <= 0 || privLen <= 0) return QZCA_INVALID_ARG;
  // The private key DER carries its curve and public point; the public DER must match it.
  const unsigned char* p = priv;
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, privLen);
  const unsigned char* q = pub;
  EVP_PKEY* pubKey = d2i_PUBKEY(nullptr, &q, pubLen);
  const bool match = key && pubKey && EVP_PKEY_eq(key, pubKey) == 1;
  EVP_PKEY_free(pubKey);
  if (!match) {
    EVP_PKEY_free(key);
    return QZCA_DECODE;
  }
  return csr_decode_PubKey(key, subject, out, outLen);
}

int64_t _GetTime() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64_t GetTime2MillSecond() { return _GetTime(); }

int64_t GetTime2Second() { return GetTime2MillSecond() / 1000; }

int print_1bytes(const unsigned char* bytes, int count) {
  for (int i = 0; bytes && i < count; ++i) std::printf("%02X", bytes[i]);
  return std::printf("\n");
}

int print_2bytes(const unsigned char* bytes, int count) { return print_1bytes(bytes, count); }

void print_4bytes() {}

}  // namespace qzca
