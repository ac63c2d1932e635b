#ifndef SECURITY_CRYPTO_CERTS_CERTS_H_
#define SECURITY_CRYPTO_CERTS_CERTS_H_

// Certificate checks against a root, an optional sub-CA and revocation lists,
// and the loading of certificates and CRLs from files or texts. Chains signed
// with SM2-with-SM3 are checked here under the standard identity; all others
// go to OpenSSL's chain verification.

#include <openssl/http.h>
#include <openssl/ocsp.h>
#include <openssl/x509v3.h>
#include <openssl/x509.h>

namespace qzca {

inline constexpr const char* kSm2WithSm3Oid = "1.2.156.10197.1.501";
inline constexpr const char* kOscaUserId = "1234567812345678";
// Format codes of the loaders.
inline constexpr int kFormatPemOnly = 2;
inline constexpr int kFormatCrlUrl = 10;

// 1 when notBefore < notAfter, notBefore < now < notAfter; 0 otherwise.
int cert_check_time(X509* cert);
// 1; 0x0D020006 for an unreadable lastUpdate, 0x0D020007 for a nextUpdate
// that is present and unreadable. A passed nextUpdate is accepted.
int crl_check_time(X509* unused, X509_CRL* crl);
// The SM2 verification of subject's signature with issuer's key (1 valid, 2
// to 5 as sm2_verify1, 0 for a signature that does not decode); -1 for an
// absent certificate or an issuer key that is not an EC point.
int cert_check_signature(X509* issuer, X509* subject);
// The same check for a CRL.
int crl_check_signature(X509* issuer, X509_CRL* crl);

// sub and crls may be null; a null entry ends the CRL list.
int certs_check_gm(X509* root, X509* sub, STACK_OF(X509_CRL)* crls, X509* end);
// OpenSSL's chain verification with root and sub as trust anchors (1, 0, or
// negative); with CRLs the end certificate's revocation is checked.
int certs_check_normal(X509* root, X509* sub, STACK_OF(X509_CRL)* crls, X509* end);
int certs_check_inter_alg(STACK_OF(X509)* trusted, STACK_OF(X509_CRL)* crls, X509* end);
// The GM check for SM2-with-SM3 end certificates, else the generic one;
// 0x0D020004 without root or end certificate.
int certs_check_with_crls(X509* root, X509* sub, STACK_OF(X509_CRL)* crls, X509* end);
// first is the root; with no third, second is the end certificate, else the
// sub-CA and third the end certificate.
int ocsp_check_server_certs(X509* first, X509* second, X509* third);

// OCSP status of at most 50 certificates at the responder named by the first
// OCSP access location among them; issuer null means each is its own. status
// gets 0 good, 1 revoked, 2 unknown per certificate, also when the response's
// signature does not verify with a trusted certificate. 1; 0x0D020010 over
// 50 certificates; 0x0D020011 signature not verified; 0x0D020012 a basic
// response under a status other than successful (no status written); -1 no
// responder location, no response or none with a basic response inside.
int certs_check_with_ocsp(X509* issuer, STACK_OF(X509)* trusted, STACK_OF(X509)* certs,
                          int* status);
// The response's SM2-with-SM3 signature with signer's key; -1 when absent.
int OCSP_basic_verify_SM2withSM3(OCSP_BASICRESP* bs, X509* signer);
// Posts req and reads the response; TLS when useTls is 1; every wait lasts at
// most timeout seconds (-1: blocking, no limit). Null on any failure.
OCSP_RESPONSE* process_responder(OCSP_REQUEST* req, const char* host, const char* path,
                                 const char* port, int useTls,
                                 const STACK_OF(CONF_VALUE)* headers, int timeout);

// A stream over the file of that name; null for an absent name or file.
BIO* bio_open_default(const char* name);
// Frees *bio, then opens the file named text or, failing that, a memory
// stream over text itself; 1 when a stream exists.
int bio_load_info(BIO** bio, const char* text);
// Decodes Base64 text into a memory stream (empty below 2 bytes); 1.
int bio_load_base64_info(BIO** bio, const char* text);

// Format 2 reads PEM only; other codes DER first, then PEM. 1 when read.
int load_cert(const char* text, int format, const char* unused, X509** out);
// Pushes one entry per text in order (null where a text does not load); 1
// when the stack is not empty.
int load_certs(const char* const* texts, int count, int format, const char* unused,
               STACK_OF(X509)* stack);
// DER first, then PEM, parsed under the cache's read lock. 1 when read.
// Format 10: text is an http or https URL, fetched through the cache; 1
// always, with *out set only when a CRL was had.
int load_crl(const char* text, int format, X509_CRL** out);
int load_crl_url(const char* url, X509_CRL** out);
// One step of a CRL download through the cache file of url in the store
// directory: 1 done (*crl from the cache when it is before its nextUpdate, or
// from the network, then cached), -1 call again, 0 failed. 1 without rctx.
int X509_http_crl_cache(OSSL_HTTP_REQ_CTX* rctx, const char* url, X509_CRL** crl);
// The CRL of the first http(s) full-name point; the other points are not tried.
X509_CRL* load_crl_crldp(STACK_OF(DIST_POINT)* crldp);
// Pushes the CRLs of the certificate's distribution and freshest-CRL points; 1.
int load_crls_http_cb(X509* cert, void* unused, STACK_OF(X509_CRL)* stack);
// Pushes the CRLs that load; 1 when the stack is not empty.
int load_crls(const char* const* texts, int count, int format, const char* unused,
              STACK_OF(X509_CRL)* stack);

// The certificate as DER / as a PEM block; *len is the capacity on entry and
// the size on return. 0 when the capacity is below the size (*len unchanged).
int X509_to_DER(X509* cert, unsigned char* out, int* len);
int X509_to_PEM(X509* cert, char* out, int* len);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_CERTS_CERTS_H_
