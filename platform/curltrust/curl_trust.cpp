#include "platform/curltrust/curl_trust.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <mutex>
#include <set>

namespace curltrust {
namespace {

CURLcode addToStore(CURL*, void* sslctx, void* file) {
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
  // Missing default files are not an error: the deployment's roots still count.
  X509_STORE_set_default_paths(store);
  ERR_clear_error();
  if (X509_STORE_load_file(store, static_cast<const std::string*>(file)->c_str()) != 1) {
    ERR_clear_error();
    return CURLE_SSL_CACERT_BADFILE;
  }
  return CURLE_OK;
}

// One copy per distinct file name, never freed: a transfer may outlive the
// caller's string, and deployments name one or two files.
const std::string* kept(const std::string& caFile) {
  static std::mutex mutex;
  static auto* names = new std::set<std::string>;
  std::lock_guard lock(mutex);
  return &*names->insert(caFile).first;
}

}  // namespace

void addTrustAnchors(CURL* curl, const std::string& caFile) {
  if (caFile.empty()) return;
  // A cached store would be shared with transfers that did not ask for these roots.
  curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, addToStore);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, kept(caFile));
}

}  // namespace curltrust
