#ifndef SECURITY_CRYPTO_CERTS_CERT_INTERNAL_H_
#define SECURITY_CRYPTO_CERTS_CERT_INTERNAL_H_

// Shared by the chain and OCSP checks.

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <vector>

namespace qzca {

// The DER of an OpenSSL object (its cached encoding when it was parsed).
template <typename T, int (*Encode)(const T*, unsigned char**)>
std::vector<unsigned char> derOf(const T* object) {
  unsigned char* buf = nullptr;
  int n = Encode(object, &buf);
  if (n <= 0) return {};
  std::vector<unsigned char> out(buf, buf + n);
  OPENSSL_free(buf);
  return out;
}

// The SM2 verification (identity "1234567812345678") of a DER signature over
// the first element of signedDer, the signed object's whole DER (OpenSSL keeps
// the received bytes of a certificate's or CRL's signed part; an OCSP
// response is encoded again); -1 when signer has no EC point, 0 for an
// undecodable signature.
int sm2VerifySignedPart(X509* signer, const ASN1_BIT_STRING* sig,
                        const std::vector<unsigned char>& signedDer);
// The signature algorithm's dotted OID is SM2-with-SM3.
bool isSm2WithSm3(const X509_ALGOR* alg);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_CERTS_CERT_INTERNAL_H_
