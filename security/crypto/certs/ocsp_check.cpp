/*
 * Asks an OCSP responder over HTTP or HTTPS about a list of certificates and fills an array with
 * the answers. certs_check_with_ocsp takes the responder's address from the certificates, builds
 * one request with an id per certificate and hands it to process_responder, which connects, sends
 * it and returns the decoded response. The signature check then depends on the algorithm: SM2 with
 * SM3 is verified through this code's own helper, the others by OpenSSL. Position ties the data
 * together: entry i of the certificates, the ids and the statuses belongs to one certificate.
 */
#include <openssl/bio.h>
#include <openssl/http.h>
#include <openssl/ocsp.h>
#include <openssl/ssl.h>
#include <strings.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/sigpipe_guard.h"
#include "security/crypto/certs/cert_internal.h"
#include "security/crypto/certs/certs.h"
#include "security/qzca_codes.h"

namespace qzca {
namespace {

inline constexpr int kMaxOcspCertificates = 50;
inline constexpr size_t kMaxResponderUrl = 255;
// Passed to process_responder as its timeout, where a value other than -1 selects non-blocking
// I/O.
inline constexpr int kOcspWaitSeconds = 30;

// The first OCSP access location among the certificates, cut to 255 characters.
std::string responderUrl(STACK_OF(X509) * certs) {
  for (int i = 0; i < sk_X509_num(certs); ++i) {
    X509* cert = sk_X509_value(certs, i);
    if (!cert) continue;
    // The caller owns this list, so the first address is copied into url before X509_email_free
    // releases it.
    STACK_OF(OPENSSL_STRING)* urls = X509_get1_ocsp(cert);
    std::string url;
    if (urls && sk_OPENSSL_STRING_num(urls) > 0) url = sk_OPENSSL_STRING_value(urls, 0);
    X509_email_free(urls);
    if (!url.empty()) return url.substr(0, kMaxResponderUrl);
  }
  return {};
}

// Waits until the connection can go on, at most the limit; false on time-out or error.
bool waitFor(BIO* bio, int timeout) { return BIO_wait(bio, std::time(nullptr) + timeout, 0) == 1; }

// One deleter with an overload per type, so the early returns below need no cleanup of their own.
// The char* overload uses OPENSSL_free because the URL parts come from OpenSSL's allocator.
struct OpenSslFree {
  void operator()(OCSP_REQUEST* r) const { OCSP_REQUEST_free(r); }
  void operator()(OCSP_RESPONSE* r) const { OCSP_RESPONSE_free(r); }
  void operator()(OCSP_BASICRESP* r) const { OCSP_BASICRESP_free(r); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(char* s) const { OPENSSL_free(s); }
};
using UrlPart = std::unique_ptr<char, OpenSslFree>;

}  // namespace

int OCSP_basic_verify_SM2withSM3(OCSP_BASICRESP* bs, X509* signer) {
  if (!bs || !signer) return -1;
  return sm2VerifySignedPart(signer, OCSP_resp_get0_signature(bs),
                             derOf<OCSP_BASICRESP, i2d_OCSP_BASICRESP>(bs));
}

// Returns a response the caller must free, or null on failure. A timeout of -1 selects blocking
// I/O; otherwise it is the number of seconds one wait may take, counted afresh at each wait. host
// also serves as the TLS server name and as the default Host header.
OCSP_RESPONSE* process_responder(OCSP_REQUEST* req, const char* host, const char* path,
                                 const char* port, int useTls, const STACK_OF(CONF_VALUE) * headers,
                                 int timeout) {
  if (!req || !host || !path) return nullptr;
  // The connection BIO writes with plain write(): a responder gone mid-request
  // then gives EPIPE, and a failed exchange, instead of SIGPIPE.
  net::ScopedSigpipeBlock quiet;
  BIO* cbio = BIO_new_connect(host);
  if (!cbio) return nullptr;
  if (port) BIO_set_conn_port(cbio, port);
  SSL_CTX* tls = nullptr;
  if (useTls == 1) {
    tls = SSL_CTX_new(TLS_client_method());
    BIO* sbio = tls ? BIO_new_ssl(tls, 1) : nullptr;
    if (!sbio) {
      SSL_CTX_free(tls);
      BIO_free_all(cbio);
      return nullptr;
    }
    SSL_CTX_set_mode(tls, SSL_MODE_AUTO_RETRY);
    SSL* ssl = nullptr;
    BIO_get_ssl(sbio, &ssl);
    if (ssl) SSL_set_tlsext_host_name(ssl, host);
    // The TLS BIO goes in front, so cbio now names the head of the chain and BIO_free_all releases
    // both layers.
    cbio = BIO_push(sbio, cbio);
  }

  OCSP_RESPONSE* resp = nullptr;
  OSSL_HTTP_REQ_CTX* ctx = nullptr;
  bool ok = true;
  if (timeout != -1) BIO_set_nbio(cbio, 1);
  int rv = BIO_do_connect(cbio);
  if (rv <= 0 && timeout != -1 && BIO_should_retry(cbio)) {
    // Non-blocking: go on connecting until it is made or the limit passes.
    while (ok && rv <= 0 && BIO_should_retry(cbio)) {
      ok = waitFor(cbio, timeout);
      if (ok) rv = BIO_do_connect(cbio);
    }
  }
  ok = ok && rv > 0;

  if (ok) {
    // The request is left out here because the headers must be in place before the body, which
    // OCSP_REQ_CTX_set1_req adds after them.
    ctx = OCSP_sendreq_new(cbio, path, nullptr, -1);
    ok = ctx != nullptr;
  }
  bool hostGiven = false;
  for (int i = 0; ok && headers && i < sk_CONF_VALUE_num(headers); ++i) {
    CONF_VALUE* h = sk_CONF_VALUE_value(headers, i);
    if (strcasecmp(h->name, "host") == 0) hostGiven = true;
    ok = OSSL_HTTP_REQ_CTX_add1_header(ctx, h->name, h->value) == 1;
  }
  if (ok && !hostGiven) ok = OSSL_HTTP_REQ_CTX_add1_header(ctx, "Host", host) == 1;
  if (ok) ok = OCSP_REQ_CTX_set1_req(ctx, req) == 1;
  // A result of -1 means the exchange has to go on, so it is tried again, after a wait if there is
  // a limit. On 0 the loop ends with ok still true, but resp is null then and the caller sees the
  // failure.
  while (ok) {
    rv = OCSP_sendreq_nbio(&resp, ctx);
    if (rv != -1) break;
    if (timeout == -1) continue;
    ok = waitFor(cbio, timeout);
  }
  if (!ok) {
    OCSP_RESPONSE_free(resp);
    resp = nullptr;
  }
  // The context does not own the BIO it was given, so each is freed separately. SSL_CTX_free
  // accepts the null left by a plain connection.
  OSSL_HTTP_REQ_CTX_free(ctx);
  BIO_free_all(cbio);
  SSL_CTX_free(tls);
  return resp;
}

// status needs room for as many entries as certs has; an entry the answer does not cover keeps the
// caller's value. A list of 50 is accepted, 51 gives QZCA_OCSP_TOO_MANY, and an empty list yields
// no address and so -1.
int certs_check_with_ocsp(X509* issuer, STACK_OF(X509) * trusted, STACK_OF(X509) * certs,
                          int* status) {
  if (!certs) return -1;
  const int count = sk_X509_num(certs);
  if (count > kMaxOcspCertificates) return QZCA_OCSP_TOO_MANY;
  std::string url = responderUrl(certs);
  if (url.empty()) return -1;

  std::unique_ptr<OCSP_REQUEST, OpenSslFree> req(OCSP_REQUEST_new());
  if (!req) return -1;
  std::vector<OCSP_CERTID*> ids;  // owned by the request
  for (int i = 0; i < count; ++i) {
    X509* cert = sk_X509_value(certs, i);
    // The id is made from the issuer's name and key, so a wrong issuer asks about another
    // certificate. With no issuer given, the certificate stands as its own, which fits a
    // self-signed one.
    OCSP_CERTID* id = cert ? OCSP_cert_to_id(EVP_sha1(), cert, issuer ? issuer : cert) : nullptr;
    // The request takes ownership only on success, so a refused id is freed here. Its null still
    // goes into ids, or the later places would shift against certs and status.
    if (id && !OCSP_request_add0_id(req.get(), id)) {
      OCSP_CERTID_free(id);
      id = nullptr;
    }
    ids.push_back(id);
  }

  char *host = nullptr, *port = nullptr, *path = nullptr;
  int tls = 0;
  if (!OSSL_HTTP_parse_url(url.c_str(), &tls, nullptr, &host, &port, nullptr, &path, nullptr,
                           nullptr))
    return -1;
  UrlPart hostPart(host), portPart(port), pathPart(path);
  std::unique_ptr<OCSP_RESPONSE, OpenSslFree> resp(
      process_responder(req.get(), host, path, port, tls, nullptr, kOcspWaitSeconds));
  if (!resp) return -1;
  // An answer with no basic response (as tryLater or unauthorized come) has nothing to read.
  std::unique_ptr<OCSP_BASICRESP, OpenSslFree> bs(OCSP_response_get1_basic(resp.get()));
  if (!bs) return -1;

  const int nonce = OCSP_check_nonce(req.get(), bs.get());
  if (nonce == 0) return 0;

  const X509_ALGOR* alg = OCSP_resp_get0_tbs_sigalg(bs.get());
  const ASN1_OBJECT* oid = nullptr;
  if (alg) X509_ALGOR_get0(&oid, nullptr, nullptr, alg);
  if (!oid) return QZCA_CERT_NO_SIGALG;
  int verified = QZCA_OCSP_SIGNATURE;
  if (isSm2WithSm3(alg)) {
    const int n = trusted ? sk_X509_num(trusted) : 0;
    if (n == 0 && nonce == 1) verified = 1;
    for (int i = 0; i < n && verified != 1; ++i) {
      if (OCSP_basic_verify_SM2withSM3(bs.get(), sk_X509_value(trusted, i)) == 1) verified = 1;
    }
  } else {
    // The store stays empty: OCSP_TRUSTOTHER accepts a signer found in trusted without building a
    // chain, while a signer carried only in the response would need an anchor that the store does
    // not have.
    std::unique_ptr<X509_STORE, OpenSslFree> store(X509_STORE_new());
    if (store && OCSP_basic_verify(bs.get(), trusted, store.get(), OCSP_TRUSTOTHER) == 1)
      verified = 1;
  }
  if (OCSP_response_status(resp.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL) return QZCA_OCSP_STATUS;
  // The statuses are written whatever the signature gave; the result says whether they are the
  // responder's own.
  for (int i = 0; i < count; ++i) {
    int st = 0, reason = 0;
    if (ids[i] &&
        OCSP_resp_find_status(bs.get(), ids[i], &st, &reason, nullptr, nullptr, nullptr) == 1)
      status[i] = st;
  }
  return verified;
}

}  // namespace qzca
