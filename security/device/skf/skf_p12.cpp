// Certificates of the device: the PKCS#12 import of a key pair and its
// certificate into a container, the trust anchors of the OCSP and CRL checks,
// and the top layer's certificate operations.

#include "security/device/skf/skf_p12.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "security/crypto/certs/certs.h"
#include "security/crypto/digest.h"
#include "security/crypto/rsa_split.h"
#include "security/crypto/sm2_split.h"
#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_cert_files.h"
#include "security/device/skf/skf_keypair.h"
#include "security/device/skf/skf_keys.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_store.h"

namespace qzca {

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int kCertDerCapacity = 4096;
// The room a PKCS#12 import given as data has for its certificate's DER (one
// given as a file has kCertDerCapacity).
constexpr int kP12CertCapacity = 8192;

constexpr char kOcspRootAlias[] = "OCSP_ROOT_CERT_ALIAS";
constexpr char kOcspSubAlias[] = "OCSP_SUB_CERT_ALIAS";
constexpr char kOcspLeafAlias[] = "OCSP_LEAF_CERT_ALIAS";
constexpr char kCaRootAlias[] = "CA_ROOT_CERT_ALIAS";
constexpr char kCaSubAlias[] = "CA_SUB_CERT_ALIAS";

struct OpenSslFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(PKCS12* p) const { PKCS12_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
  void operator()(STACK_OF(X509_CRL) * p) const { sk_X509_CRL_pop_free(p, X509_CRL_free); }
};
template <class T>
using Owned = std::unique_ptr<T, OpenSslFree>;

// The key and certificate of a PKCS#12 opened with its password.
struct P12Content {
  Owned<EVP_PKEY> key;
  Owned<X509> cert;
  int alg = -1, bits = 0;
};

int openP12(const unsigned char* der, int len, const char* password, P12Content* out) {
  if (!der || len <= 0 || !password) return QZCA_DECODE;
  loadLegacyProvider();  // RC2 and 3DES of older PKCS#12 files
  const unsigned char* p = der;
  Owned<PKCS12> p12(d2i_PKCS12(nullptr, &p, len));
  if (!p12) return QZCA_DECODE;
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  if (PKCS12_parse(p12.get(), password, &key, &cert, nullptr) != 1) return QZCA_DECODE;
  out->key.reset(key);
  out->cert.reset(cert);
  if (!key) return QZCA_DECODE;
  return keyAlgorithm(key, &out->alg, &out->bits) == 1 ? QZCA_OK : QZCA_DECODE;
}

int readP12File(const char* path, Bytes* out) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
  if (!f) return QZCA_FILE_OPEN;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return QZCA_FILE_OPEN;
  const long size = std::ftell(f.get());
  // The DER readers take the length as an int: a longer file would be read as
  // a cut or negative one.
  if (size <= 0 || size > INT_MAX || std::fseek(f.get(), 0, SEEK_SET) != 0) return QZCA_DECODE;
  try {
    out->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return QZCA_FILE_OPEN;  // a file this machine cannot hold cannot be read
  }
  return std::fread(out->data(), 1, out->size(), f.get()) == out->size() ? QZCA_OK : QZCA_FILE_OPEN;
}

Bytes bnBytes(const EVP_PKEY* key, const char* param, int len) {
  BIGNUM* bn = nullptr;
  Bytes out;
  if (EVP_PKEY_get_bn_param(key, param, &bn) == 1 && BN_num_bytes(bn) <= len) {
    out.resize(static_cast<size_t>(len));
    BN_bn2binpad(bn, out.data(), len);
  }
  BN_clear_free(bn);
  return out;
}

SecretBytes leftPadded(const unsigned char* v, int vLen, int len) {
  SecretBytes out(static_cast<size_t>(len));
  std::memset(out.data(), 0, static_cast<size_t>(len));
  if (vLen <= len) std::memcpy(out.data() + len - vLen, v, static_cast<size_t>(vLen));
  return out;
}

// The key of a PKCS#12 as the container records it.
int sm2Key(const EVP_PKEY* key, ContainerKey* out) {
  out->alg = kContainerAlgSm2;
  out->sm2Padding = false;
  Sm2Key& k = out->sm2;
  const Bytes x = bnBytes(key, OSSL_PKEY_PARAM_EC_PUB_X, 32);
  const Bytes y = bnBytes(key, OSSL_PKEY_PARAM_EC_PUB_Y, 32);
  BIGNUM* d = nullptr;
  if (x.empty() || y.empty() || EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1)
    return QZCA_DECODE;
  SecretBytes dBytes(32);
  BN_bn2binpad(d, dBytes.data(), 32);
  BN_clear_free(d);
  std::memcpy(k.x, x.data(), 32);
  std::memcpy(k.y, y.data(), 32);
  int l1 = 32, l2 = 32;
  sm2_splitPrivateKey(dBytes.data(), 32, k.d1.data(), &l1, k.d2.data(), &l2);
  return QZCA_OK;
}

int rsaKey(int bits, const EVP_PKEY* key, ContainerKey* out) {
  const int bytes = bits / 8;
  if (bits % 8 != 0) return QZCA_DECODE;
  SecretBytes d1(bytes), d2(bytes);
  int l1 = bytes, l2 = bytes;
  if (rsa_split_PrivateKey(bits, key, d1.data(), &l1, d2.data(), &l2) != 0) return QZCA_DECODE;
  Bytes ne(static_cast<size_t>(bytes) + 16);
  int neLen = static_cast<int>(ne.size());
  if (rsa_getPublicKey(key, ne.data(), &neLen) != 0 || neLen <= bytes || neLen > bytes + 3)
    return QZCA_DECODE;
  out->alg = kContainerAlgRsa;
  out->bits = static_cast<uint32_t>(bits);
  RsaKey& k = out->rsa;
  k.n.assign(ne.begin(), ne.begin() + bytes);
  k.e.assign(3, 0);
  std::memcpy(k.e.data() + 3 - (neLen - bytes), ne.data() + bytes,
              static_cast<size_t>(neLen - bytes));
  k.d1 = leftPadded(d1.data(), l1, bytes);
  k.d2 = leftPadded(d2.data(), l2, bytes);
  return QZCA_OK;
}

int eccKey(int bits, EVP_PKEY* key, ContainerKey* out) {
  out->alg = kContainerAlgEcc;
  out->bits = static_cast<uint32_t>(bits);
  EccKey& k = out->ecc;
  unsigned char* der = nullptr;
  int len = i2d_PUBKEY(key, &der);
  if (len <= 0) return QZCA_DECODE;
  k.pub.assign(der, der + len);
  OPENSSL_free(der);
  der = nullptr;
  len = i2d_PrivateKey(key, &der);
  if (len <= 0) return QZCA_DECODE;
  k.priv = SecretBytes(der, static_cast<size_t>(len));
  OPENSSL_clear_free(der, static_cast<size_t>(len));
  return QZCA_OK;
}

bool filled(const char* s) { return s && *s; }

// Steps after the PKCS#12 is open: the certificate (its DER within
// certCapacity bytes) into the container's certificate file, then the key
// into the container. A failure of the key leaves the certificate stored.
int importContent(const char* name, const char* pin, P12Content* p12, int certCapacity) {
  if (p12->cert) {
    unsigned char* der = nullptr;
    const int len = i2d_X509(p12->cert.get(), &der);
    // A certificate beyond the room the import gives it is refused, not cut.
    int r = len <= 0 ? static_cast<int>(QZCA_DECODE)
            : len > certCapacity ? static_cast<int>(QZCA_BUFFER_SMALL)
                                 : XQ_Skf_Import_Certificate(name, der, len);
    OPENSSL_free(der);
    if (r) return r;
  }
  ContainerKey key;
  const int made = p12->alg == PUBLICKEY_ALG_SM2   ? sm2Key(p12->key.get(), &key)
                   : p12->alg == PUBLICKEY_ALG_RSA ? rsaKey(p12->bits, p12->key.get(), &key)
                                                   : eccKey(p12->bits, p12->key.get(), &key);
  if (made) return made;
  return storeKey(name, pin, key);
}

int loadCert(const char* text, Owned<X509>* out) {
  X509* cert = nullptr;
  if (!text || load_cert(text, 0, nullptr, &cert) != 1) return 0;
  out->reset(cert);
  return 1;
}

int storeCert(const char* alias, X509* cert) {
  unsigned char der[kCertDerCapacity];
  int len = sizeof der;
  if (X509_to_DER(cert, der, &len) != 1) return 1;
  return XQ_Skf_Import_Certificate(alias, der, len);
}

int readCert(const char* alias, Owned<X509>* out) {
  unsigned char der[kCertDerCapacity];
  int len = sizeof der;
  if (const int r = XQ_Skf_Export_Certificate(alias, der, &len)) return r;
  const unsigned char* p = der;
  out->reset(d2i_X509(nullptr, &p, len));
  return *out ? QZCA_OK : static_cast<int>(QZCA_FAIL_GENERIC);
}

// A load or check result of XQ_InitCerts as its status: 1 is success, 0 failure.
int initResult(int r) { return r == 1 ? 0 : r == 0 ? 1 : r; }

struct UserName {
  explicit UserName(const char* userId) {
    status = !pGlobalInitFlag ? QZCA_NOT_INITIALISED : XQ_Skf_GetContainerName(userId, name);
  }
  char name[kContainerNameCapacity] = {};
  int status;
};

bool isUrl(const char* text) {
  return std::strncmp(text, "http://", 7) == 0 || std::strncmp(text, "https://", 8) == 0;
}

}  // namespace

int XQ_Skf_Decode_P12Cer(const unsigned char* der, int len, const char* password, int* alg,
                         int* bits) {
  P12Content p12;
  if (const int r = openP12(der, len, password, &p12)) return r;
  if (alg) *alg = p12.alg;
  if (bits) *bits = p12.bits;
  return QZCA_OK;
}

int XQ_Skf_Decode_P12CerPath(const char* path, const char* password, int* alg, int* bits) {
  Bytes data;
  if (!path || readP12File(path, &data) == QZCA_FILE_OPEN) return QZCA_OK;
  return XQ_Skf_Decode_P12Cer(data.data(), static_cast<int>(data.size()), password, alg, bits);
}

int XQ_Skf_Import_P12Cer(const unsigned char* der, int len, const char* password, const char* name,
                         const char* pin) {
  if (!der || len <= 0 || !der[0] || !filled(password)) return QZCA_INVALID_ARG;
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  if (const int r = XQ_Skf_CheckUserPIN(name, pin)) return r;
  if (const int r = XQ_Skf_Decode_P12Cer(der, len, password, nullptr, nullptr)) return r;
  P12Content p12;
  if (openP12(der, len, password, &p12)) return QZCA_DECODE;
  return importContent(name, pin, &p12, kP12CertCapacity);
}

int XQ_Skf_Import_P12CerPath(const char* p12Path, const char* password, const char* name,
                             const char* pin) {
  if (!filled(p12Path) || !filled(password)) return QZCA_INVALID_ARG;
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  if (const int r = XQ_Skf_CheckUserPIN(name, pin)) return r;
  if (const int r = XQ_Skf_Decode_P12CerPath(p12Path, password, nullptr, nullptr)) return r;
  Bytes data;
  if (const int r = readP12File(p12Path, &data)) return r;
  P12Content p12;
  if (openP12(data.data(), static_cast<int>(data.size()), password, &p12)) return QZCA_DECODE;
  return importContent(name, pin, &p12, kCertDerCapacity);
}

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_Sof_Import_P12Cer(const unsigned char* p12Der, int p12Len, const char* p12Password,
                         const char* name, const char* pin) {
  return exportedCall([&]() -> int {
    if (const int r = Internal_DeleteContainer(name)) return r;
    if (const int r = XQ_Skf_CreateContainer(name, pin)) return r;
    return XQ_Skf_Import_P12Cer(p12Der, p12Len, p12Password, name, pin);
  });
}

int XQ_Sof_Import_P12CerPath(const char* p12Path, const char* p12Password, const char* name,
                             const char* pin) {
  return exportedCall([&]() -> int {
    if (const int r = Internal_DeleteContainer(name)) return r;
    if (const int r = XQ_Skf_CreateContainer(name, pin)) return r;
    return XQ_Skf_Import_P12CerPath(p12Path, p12Password, name, pin);
  });
}

int XQ_ImportP12Certificate(const char* p12Path, const char* p12Password, const char* userId,
                            const char* pin) {
  return exportedCall([&]() -> int {
    UserName u(userId);
    if (u.status) return u.status;
    return XQ_Sof_Import_P12CerPath(p12Path, p12Password, u.name, pin);
  });
}

int XQ_ImportCertificate(const char* userId, const char* certificate) {
  return exportedCall([&]() -> int {
    UserName u(userId);
    if (u.status) return u.status;
    Owned<X509> cert;
    if (!loadCert(certificate, &cert)) return QZCA_FAIL_GENERIC;
    return storeCert(u.name, cert.get());
  });
}

int XQ_ExportCertificate(const char* userId, char* pemOut, int* pemLen) {
  return exportedCall([&]() -> int {
    UserName u(userId);
    if (u.status) return u.status;
    if (!pemOut || !pemLen) return QZCA_INVALID_ARG;
    Owned<X509> cert;
    if (const int r = readCert(u.name, &cert)) return r;
    char pem[3 * kCertDerCapacity];
    int len = sizeof pem;
    if (X509_to_PEM(cert.get(), pem, &len) != 1) return QZCA_FAIL_GENERIC;
    // The text and its terminator.
    if (*pemLen <= len) {
      *pemLen = len + 1;
      return QZCA_BUFFER_SMALL;
    }
    std::memcpy(pemOut, pem, static_cast<size_t>(len));
    pemOut[len] = 0;
    *pemLen = len;
    return cert_check_time(cert.get()) == 1 ? QZCA_OK : QZCA_CERT_VALIDITY;
  });
}

int XQ_RemoveFiles(const char* userId) {
  return exportedCall([&]() -> int {
    char name[kContainerNameCapacity];
    if (const int r = XQ_Skf_GetContainerName(userId, name)) return r;
    XQ_Skf_Delete_Certificate(name);
    XQ_Skf_Delete_CSR(name);
    Internal_DeleteContainer(name);
    return QZCA_OK;
  });
}

int XQ_InitCerts(const char* ocspFirst, const char* ocspSecond, const char* ocspThird,
                 const char* caRootCert, const char* caSubCert) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    bool stored = false;
    if (ocspFirst && ocspSecond) {
      Owned<X509> first, second, third;
      if (!loadCert(ocspFirst, &first) || !loadCert(ocspSecond, &second) ||
          (ocspThird && !loadCert(ocspThird, &third)))
        return initResult(0);
      const int r = ocsp_check_server_certs(first.get(), second.get(), third.get());
      if (r != 1) return initResult(r);
      storeCert(kOcspSubAlias, first.get());
      storeCert(kOcspRootAlias, second.get());
      if (third) storeCert(kOcspLeafAlias, third.get());
      stored = true;
    }
    if (caRootCert || caSubCert) {
      Owned<X509> root, sub;
      if (!loadCert(caRootCert, &root) || !loadCert(caSubCert, &sub)) return initResult(0);
      const int r = certs_check_with_crls(root.get(), nullptr, nullptr, sub.get());
      if (r != 1) return initResult(r);
      storeCert(kCaRootAlias, root.get());
      storeCert(kCaSubAlias, sub.get());
      stored = true;
    }
    return stored ? QZCA_OK : QZCA_FAIL_GENERIC;
  });
}

int XQ_CertsCheckWithOCSP(const char* const* certificates, int count, int* status) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    if (!certificates || !status || count < 0) return QZCA_INVALID_ARG;
    if (count == 0) return QZCA_FAIL_GENERIC;
    Owned<X509> root, sub, leaf;
    if (const int r = readCert(kOcspRootAlias, &root)) return r;
    if (const int r = readCert(kOcspSubAlias, &sub)) return r;
    readCert(kOcspLeafAlias, &leaf);
    Owned<STACK_OF(X509)> trusted(sk_X509_new_null()), certs(sk_X509_new_null());
    if (!trusted || !certs) return static_cast<int>(QZCA_FAIL_MINUS_ONE);
    for (Owned<X509>* c : {&root, &sub, &leaf})
      if (*c && sk_X509_push(trusted.get(), c->get())) c->release();
    load_certs(certificates, count, 0, nullptr, certs.get());
    X509* issuer = sk_X509_value(trusted.get(), 0);  // the "root" alias: the responder's issuer
    const int r = certs_check_with_ocsp(issuer, trusted.get(), certs.get(), status);
    return r == 1 ? 0 : r == 0 ? 1 : r;
  });
}

int XQ_CertsCheckWithCrls(const char* const* certificates, int count, const char* const* crls,
                          int crlCount, int* results) {
  return exportedCall([&]() -> int {
    if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
    if (!certificates || !results || count < 0) return QZCA_INVALID_ARG;
    if (count == 0) return QZCA_FAIL_GENERIC;
    Owned<STACK_OF(X509_CRL)> lists(sk_X509_CRL_new_null());
    if (!lists) return static_cast<int>(QZCA_FAIL_MINUS_ONE);
    Owned<X509> root, sub;
    if (const int r = readCert(kCaRootAlias, &root)) return r;
    if (const int r = readCert(kCaSubAlias, &sub)) return r;
    if (crls) {
      for (int i = 0; i < crlCount; ++i) {
        X509_CRL* crl = nullptr;
        if (crls[i]) load_crl(crls[i], isUrl(crls[i]) ? kFormatCrlUrl : 0, &crl);
        if (crl && !sk_X509_CRL_push(lists.get(), crl)) X509_CRL_free(crl);
      }
    } else {
      for (int i = 0; i < count && sk_X509_CRL_num(lists.get()) == 0; ++i) {
        Owned<X509> cert;
        if (certificates[i] && loadCert(certificates[i], &cert))
          load_crls_http_cb(cert.get(), nullptr, lists.get());
      }
    }
    int status = QZCA_OK;
    for (int i = 0; i < sk_X509_CRL_num(lists.get()); ++i) {
      const int r = crl_check_time(nullptr, sk_X509_CRL_value(lists.get(), i));
      if (r != 1) {
        status = r;
        break;
      }
    }
    for (int i = 0; i < count; ++i) {
      Owned<X509> cert;
      results[i] =
          certificates[i] && loadCert(certificates[i], &cert) &&
                  certs_check_with_crls(root.get(), sub.get(), lists.get(), cert.get()) == 1
              ? 0
              : 1;
    }
    return status;
  });
}

}  // extern "C"
