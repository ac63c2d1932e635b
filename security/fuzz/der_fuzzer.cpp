// DER from peers and files: public keys, signatures and certificates must be
// decoded within their bounds or refused.

#include <openssl/obj_mac.h>

#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "security/crypto/certs/certs.h"
#include "security/crypto/ecc/ecies/ecies.h"
#include "security/crypto/ecc_key.h"
#include "security/crypto/key_encoding.h"
#include "security/crypto/rsa_split.h"
#include "security/device/skf/skf_p12.h"

using namespace qzca;

namespace {

// A PKCS#12's MAC iterations come from the file; keep each run short.
bool fewMacIterations(const uint8_t* data, size_t size) {
  const unsigned char* p = data;
  PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(size));
  if (!p12) return false;
  const ASN1_INTEGER* iter = nullptr;
  PKCS12_get0_mac(nullptr, nullptr, nullptr, &iter, p12);
  const bool few = !iter || ASN1_INTEGER_get(iter) <= 4096;
  PKCS12_free(p12);
  return few;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 16)) return 0;
  const int n = static_cast<int>(size);
  if (fewMacIterations(data, size)) {
    int alg = -1, bits = 0;
    if (XQ_Skf_Decode_P12Cer(data, n, "fuzz", &alg, &bits) == 0 && (alg < 0 || alg > 6))
      __builtin_trap();
  }
  unsigned char x[32], y[32];
  int xl = 0, yl = 0;
  der_sm2_decode_PubKey(data, n, x, &xl, y, &yl);
  unsigned char rn[1100], re[64];
  int rnl = sizeof rn, rel = sizeof re;
  if (der_rsa_decode_PubKey(data, n, rn, &rnl, re, &rel) == 0 &&
      (rnl > static_cast<int>(sizeof rn) || rel > static_cast<int>(sizeof re)))
    __builtin_trap();
  unsigned char r[32], s[32];
  int rl = 0, sl = 0;
  if (der_sm2_decode_Signature(data, n, r, &rl, s, &sl) == 0 && (rl > 32 || sl > 32))
    __builtin_trap();
  unsigned char point[200];
  int pl = sizeof point;
  if (der_ecc_decode_PubKeyCert(data, n, point, &pl) == 0 && pl > static_cast<int>(sizeof point))
    __builtin_trap();
  static const unsigned char msg[3] = {1, 2, 3};
  ecc_verify(672, msg, 3, data, n, data, n);
  unsigned char sig[200];
  int sigl = sizeof sig;
  ecc_sign(672, msg, 3, data, n, sig, &sigl);
  unsigned char out[140];
  int outl = sizeof out;
  uncompressed_coordinates_publickey(NID_X9_62_prime256v1, data, n > 32 ? 32 : n, data[0] & 1,
                                     out, &outl);
  // PKCS#1 DER keys, DigestInfo, and the padding checks of split RSA: with
  // d1 = d2 = 1 and an all-FF modulus the block checked is the input itself.
  rsa_verify(672, msg, 3, data, n, data, n);
  int sigCap = sizeof sig;
  rsa_sign(672, msg, 3, data, n, sig, &sigCap);
  unsigned char digest[32];
  int dl = 0;
  if (der_decode_pkcs1_5_digest(672, data, n, digest, &dl) == 1 && dl != 32) __builtin_trap();
  if (n <= 256) {
    unsigned char ff[256], one = 1, plain[256];
    for (unsigned char& b : ff) b = 0xff;
    rsa_splite_verify(672, msg, 3, data, n, ff, n, &one, 1);
    int pl2 = n;
    if (rsa_splite_private_decrypt(data, n, ff, n, &one, 1, &one, 1, plain, &pl2) == 0 &&
        pl2 != -1 && pl2 > n - 11)
      __builtin_trap();
  }
  // ECIES parameters: what decodes is a record that encodes to the same DER.
  const unsigned char* q = data;
  if (ECIES_PARAMS* record = d2i_ECIESParameters(nullptr, &q, n)) {
    const long used = q - data;
    unsigned char* der = nullptr;
    const int derLen = i2d_ECIESParameters(record, &der);
    if (derLen <= 0 || derLen > used) __builtin_trap();
    OPENSSL_free(der);
    OPENSSL_free(record);
  }
  // Certificates and CRLs: the signed part is cut from the received DER, the
  // key and signature come from the bytes. A certificate is its own issuer.
  const unsigned char* p = data;
  if (X509* cert = d2i_X509(nullptr, &p, n)) {
    cert_check_signature(cert, cert);
    cert_check_time(cert);
    certs_check_with_crls(cert, nullptr, nullptr, cert);
    X509_free(cert);
  }
  p = data;
  if (X509_CRL* crl = d2i_X509_CRL(nullptr, &p, n)) {
    crl_check_time(nullptr, crl);
    X509_CRL_free(crl);
  }
  // As a text (PEM) for the loaders; a text that names a file is only read.
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find('\0') == std::string::npos && text.find('/') == std::string::npos) {
    X509* cert = nullptr;
    if (load_cert(text.c_str(), 0, nullptr, &cert)) {
      unsigned char der[1 << 16];
      int derLen = sizeof der;
      X509_to_DER(cert, der, &derLen);
      X509_free(cert);
    }
    X509_CRL* crl = nullptr;
    if (load_crl(text.c_str(), 0, &crl)) X509_CRL_free(crl);
  }
  return 0;
}
