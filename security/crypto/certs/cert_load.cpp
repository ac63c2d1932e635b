/*
 * Turns a file name or a text held in memory into certificates and CRLs, and writes certificates
 * back as DER or PEM. The loaders obtain a stream from bio_load_info, try DER, then open the
 * stream afresh for PEM. Output objects are replaced only after a successful parse, so *out must
 * hold null or an object that may be freed.
 */
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>
#include <pthread.h>

#include <cctype>
#include <cstring>
#include <string>

#include "platform/base64/base64.h"

#include "security/crypto/certs/certs.h"
#include "security/device/skf/sdk_state.h"

namespace qzca {
namespace {

// Holds the revocation-list cache's read lock for one parse.
class ReadLock {
 public:
  // The outcome is remembered so that the destructor never unlocks a lock that was not obtained.
  ReadLock() { locked_ = pthread_rwlock_rdlock(&rwlock_crt) == 0; }
  ~ReadLock() {
    if (locked_) pthread_rwlock_unlock(&rwlock_crt);
  }
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;

 private:
  bool locked_;
};

// Copies a memory stream's bytes out when they fit in *len.
int copyOut(BIO* bio, unsigned char* out, int* len) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  // The size is checked before anything is copied, so on failure neither out nor *len changes.
  if (n <= 0 || !len || !out || *len < n) return 0;
  std::memcpy(out, data, static_cast<size_t>(n));
  *len = static_cast<int>(n);
  return 1;
}

}  // namespace

BIO* bio_open_default(const char* name) {
  if (!name) return nullptr;
  return BIO_new_file(name, "rb");
}

int bio_load_info(BIO** bio, const char* text) {
  if (!bio) return 0;
  BIO_free(*bio);
  *bio = nullptr;
  if (!text) return 0;
  *bio = bio_open_default(text);
  // The length -1 makes OpenSSL measure text up to its terminating zero. The stream reads text in
  // place without copying it, so text must outlive the stream.
  if (!*bio) *bio = BIO_new_mem_buf(text, -1);
  return *bio ? 1 : 0;
}

int bio_load_base64_info(BIO** bio, const char* text) {
  if (!bio) return 0;
  BIO_free(*bio);
  *bio = BIO_new(BIO_s_mem());
  if (!*bio) return 0;
  if (!text) return 1;
  // Texts arrive in lines; the codec reads one run of characters.
  std::string joined;
  for (const char* c = text; *c; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c))) joined += *c;
  velacord::base64::DecodeResult decoded = velacord::base64::decode(joined);
  // Text that does not decode leaves the stream empty and the result still 1; a caller notices
  // only when reading.
  if (decoded.ok() && decoded.bytes.size() >= 2)
    BIO_write(*bio, decoded.bytes.data(), static_cast<int>(decoded.bytes.size()));
  OPENSSL_cleanse(decoded.bytes.data(), decoded.bytes.size());
  return 1;
}

int load_cert(const char* text, int format, const char* /*unused*/, X509** out) {
  if (!out) return 0;
  BIO* bio = nullptr;
  X509* cert = nullptr;
  if (format != kFormatPemOnly && bio_load_info(&bio, text)) cert = d2i_X509_bio(bio, nullptr);
  // The DER attempt has consumed the stream, so it is opened again from the start.
  if (!cert && bio_load_info(&bio, text)) cert = PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!cert) return 0;
  X509_free(*out);
  *out = cert;
  return 1;
}

int load_certs(const char* const* texts, int count, int format, const char* unused,
               STACK_OF(X509)* stack) {
  if (!stack) return 0;
  for (int i = 0; texts && i < count; ++i) {
    X509* cert = nullptr;
    // The result is ignored on purpose of position: a failed load pushes null, which keeps entry i
    // matched to texts[i].
    load_cert(texts[i], format, unused, &cert);
    if (!sk_X509_push(stack, cert)) X509_free(cert);
  }
  return sk_X509_num(stack) > 0 ? 1 : 0;
}

int load_crl(const char* text, int format, X509_CRL** out) {
  // This branch comes before any ReadLock: the download path takes the write lock on the same
  // rwlock_crt to store a list, and would block on a read lock held here.
  if (format == kFormatCrlUrl) return load_crl_url(text, out);
  if (!out) return 0;
  BIO* bio = nullptr;
  X509_CRL* crl = nullptr;
  if (bio_load_info(&bio, text)) {
    ReadLock lock;
    crl = d2i_X509_CRL_bio(bio, nullptr);
  }
  if (!crl && bio_load_info(&bio, text)) {
    ReadLock lock;
    crl = PEM_read_bio_X509_CRL(bio, nullptr, nullptr, nullptr);
  }
  BIO_free(bio);
  if (!crl) return 0;
  X509_CRL_free(*out);
  *out = crl;
  return 1;
}

int load_crls(const char* const* texts, int count, int format, const char* /*unused*/,
              STACK_OF(X509_CRL)* stack) {
  if (!stack) return 0;
  for (int i = 0; texts && i < count; ++i) {
    X509_CRL* crl = nullptr;
    if (load_crl(texts[i], format, &crl) && !sk_X509_CRL_push(stack, crl)) X509_CRL_free(crl);
  }
  return sk_X509_CRL_num(stack) > 0 ? 1 : 0;
}

int X509_to_DER(X509* cert, unsigned char* out, int* len) {
  BIO* bio = BIO_new(BIO_s_mem());
  int result = bio && cert && i2d_X509_bio(bio, cert) == 1 ? copyOut(bio, out, len) : 0;
  BIO_free(bio);
  return result;
}

int X509_to_PEM(X509* cert, char* out, int* len) {
  BIO* bio = BIO_new(BIO_s_mem());
  // *len counts the PEM characters alone; no terminating zero is added to out.
  int result = bio && cert && PEM_write_bio_X509(bio, cert) == 1
                   ? copyOut(bio, reinterpret_cast<unsigned char*>(out), len)
                   : 0;
  BIO_free(bio);
  return result;
}

}  // namespace qzca
