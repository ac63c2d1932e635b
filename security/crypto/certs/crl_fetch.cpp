#include <openssl/bio.h>
#include <openssl/http.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <stdio.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/sigpipe_guard.h"
#include "security/crypto/certs/cert_internal.h"
#include "security/crypto/certs/certs.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_store.h"

namespace qzca {
namespace {

inline constexpr size_t kCacheNameCapacity = 389;

class WriteLock {
 public:
  WriteLock() { locked_ = pthread_rwlock_wrlock(&rwlock_crt) == 0; }
  ~WriteLock() {
    if (locked_) pthread_rwlock_unlock(&rwlock_crt);
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  bool locked_;
};

// The cache file of a URL in the store directory; empty before initialisation.
std::string cacheFile(const char* url) {
  char path[kStorePathCapacity];
  if (XQ_Skf_GetConfusionFileName(url, path) != 0) return {};
  std::string name = std::string(path) + ".crl";
  return name.size() < kCacheNameCapacity ? name : std::string();
}

// A cached CRL still before its nextUpdate (or without one); null otherwise.
X509_CRL* freshCachedCrl(const std::string& file) {
  BIO* bio = BIO_new_file(file.c_str(), "rb");
  if (!bio) return nullptr;
  X509_CRL* crl = d2i_X509_CRL_bio(bio, nullptr);
  BIO_free(bio);
  const ASN1_TIME* next = crl ? X509_CRL_get0_nextUpdate(crl) : nullptr;
  if (crl && next && X509_cmp_current_time(next) <= 0) {
    X509_CRL_free(crl);
    crl = nullptr;
  }
  return crl;
}

// Writes the CRL beside the cache file and renames it over: a reader, which
// takes the file without the lock, never sees half a list.
void storeCrl(const std::string& file, X509_CRL* crl) {
  std::vector<unsigned char> der = derOf<X509_CRL, i2d_X509_CRL>(crl);
  if (der.empty()) return;
  const std::string temp = file + ".new";
  WriteLock lock;
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  bool ok = std::fwrite(der.data(), 1, der.size(), f) == der.size();
  ok = std::fflush(f) == 0 && fsync(fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), file.c_str()) != 0) std::remove(temp.c_str());
}

void emptyCache(const std::string& file) {
  WriteLock lock;
  if (FILE* f = std::fopen(file.c_str(), "wb")) std::fclose(f);
}

}  // namespace

int X509_http_crl_cache(OSSL_HTTP_REQ_CTX* rctx, const char* url, X509_CRL** crl) {
  if (!rctx) return 1;
  if (!url || !crl) return 0;
  const std::string file = cacheFile(url);
  if (!file.empty() && !*crl) {
    if (X509_CRL* cached = freshCachedCrl(file)) {
      *crl = cached;
      return 1;
    }
  }
  ASN1_VALUE* value = nullptr;
  int rv = OSSL_HTTP_REQ_CTX_nbio_d2i(rctx, &value, ASN1_ITEM_rptr(X509_CRL));
  if (rv == 1) {
    X509_CRL_free(*crl);
    *crl = reinterpret_cast<X509_CRL*>(value);
    if (!file.empty()) storeCrl(file, *crl);
  } else if (!file.empty()) {
    // The list it held is due again (or was none): until a download completes the file is
    // left empty, never with the old list.
    emptyCache(file);
  }
  return rv;
}

int load_crl_url(const char* url, X509_CRL** out) {
  if (!url || !out) return 1;
  // The connection BIO writes with plain write(): a server gone mid-request
  // then gives EPIPE, and a failed fetch, instead of SIGPIPE.
  net::ScopedSigpipeBlock quiet;
  char *host = nullptr, *port = nullptr, *path = nullptr;
  int tls = 0;
  if (!OSSL_HTTP_parse_url(url, &tls, nullptr, &host, &port, nullptr, &path, nullptr, nullptr))
    return 1;
  BIO* cbio = BIO_new_connect(host);
  SSL_CTX* ctx = nullptr;
  if (cbio) BIO_set_conn_port(cbio, port);
  if (cbio && tls) {
    ctx = SSL_CTX_new(TLS_client_method());
    BIO* sbio = ctx ? BIO_new_ssl(ctx, 1) : nullptr;
    if (sbio) {
      SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
      SSL* ssl = nullptr;
      BIO_get_ssl(sbio, &ssl);
      if (ssl) SSL_set_tlsext_host_name(ssl, host);
      cbio = BIO_push(sbio, cbio);
    } else {
      BIO_free_all(cbio);
      cbio = nullptr;
    }
  }
  OSSL_HTTP_REQ_CTX* rctx = cbio ? OSSL_HTTP_REQ_CTX_new(cbio, cbio, 0) : nullptr;
  if (rctx && OSSL_HTTP_REQ_CTX_set_request_line(rctx, 0, nullptr, nullptr, path) &&
      OSSL_HTTP_REQ_CTX_add1_header(rctx, "Host", host) &&
      OSSL_HTTP_REQ_CTX_set_expected(rctx, nullptr, 1, 0, 0)) {
    // A list of any length is taken (the library's own default bound is 100 KiB); one that the
    // machine cannot hold fails its download.
    OSSL_HTTP_REQ_CTX_set_max_response_length(rctx, ULONG_MAX);
    X509_CRL* crl = nullptr;
    while (X509_http_crl_cache(rctx, url, &crl) == -1) {
    }
    if (crl) {
      X509_CRL_free(*out);
      *out = crl;
    }
  }
  OSSL_HTTP_REQ_CTX_free(rctx);
  BIO_free_all(cbio);
  SSL_CTX_free(ctx);
  OPENSSL_free(host);
  OPENSSL_free(port);
  OPENSSL_free(path);
  return 1;
}

X509_CRL* load_crl_crldp(STACK_OF(DIST_POINT)* crldp) {
  for (int i = 0; crldp && i < sk_DIST_POINT_num(crldp); ++i) {
    DIST_POINT* dp = sk_DIST_POINT_value(crldp, i);
    if (!dp->distpoint || dp->distpoint->type != 0) continue;
    GENERAL_NAMES* names = dp->distpoint->name.fullname;
    for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
      int type = 0;
      auto* uri = static_cast<ASN1_IA5STRING*>(GENERAL_NAME_get0_value(sk_GENERAL_NAME_value(names, j), &type));
      if (type != GEN_URI || ASN1_STRING_length(uri) <= 6) continue;
      std::string text(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                       static_cast<size_t>(ASN1_STRING_length(uri)));
      if (text.find('\0') != std::string::npos) continue;
      if (text.rfind("http://", 0) != 0 && text.rfind("https://", 0) != 0) continue;
      X509_CRL* crl = nullptr;
      load_crl(text.c_str(), kFormatCrlUrl, &crl);
      return crl;
    }
  }
  return nullptr;
}

int load_crls_http_cb(X509* cert, void* /*unused*/, STACK_OF(X509_CRL)* stack) {
  if (!cert || !stack) return 0;
  for (int nid : {NID_crl_distribution_points, NID_freshest_crl}) {
    auto* points = static_cast<STACK_OF(DIST_POINT)*>(X509_get_ext_d2i(cert, nid, nullptr, nullptr));
    X509_CRL* crl = load_crl_crldp(points);
    sk_DIST_POINT_pop_free(points, DIST_POINT_free);
    if (crl && !sk_X509_CRL_push(stack, crl)) X509_CRL_free(crl);
  }
  return 1;
}

}  // namespace qzca
