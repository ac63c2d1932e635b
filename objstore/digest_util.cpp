/*
 * Computes MD5 and SHA-256 incrementally by feeding OpenSSL's EVP interface through one small
 * wrapper that both hash classes hold as a member. Data arrives through any number of Update
 * calls, and Final then closes the digest. The factory functions hand out heap objects as abstract
 * bases, whose virtual destructors let the destroy functions free the EVP context too.
 */
#include "objstore/digest_util.h"

#include <openssl/evp.h>

namespace tarvo::obx::cppsdk {

namespace {

// One EVP context per digest; OpenSSL 3 keeps MD5 behind EVP as well.
class EvpDigest {
 public:
  explicit EvpDigest(const EVP_MD* md) : _ctx(EVP_MD_CTX_new()) { EVP_DigestInit_ex(_ctx, md, nullptr); }
  ~EvpDigest() { EVP_MD_CTX_free(_ctx); }
  void update(const void* data, size_t length) { EVP_DigestUpdate(_ctx, data, length); }
  // Writes the whole digest, so out needs 16 bytes for MD5 and 32 for SHA-256. The context is
  // finished afterwards, with no re-initialisation here for a second message.
  void final(unsigned char* out) {
    unsigned int n = 0;
    EVP_DigestFinal_ex(_ctx, out, &n);
  }

 private:
  EVP_MD_CTX* _ctx;
};

class OpenSSLMD5Util final : public MD5Util {
 public:
  void Update(const void* data, size_t length) override { _digest.update(data, length); }
  void Final(unsigned char out[16]) override { _digest.final(out); }

 private:
  EvpDigest _digest{EVP_md5()};
};

class OpenSSLSHA256Util final : public SHA256Util {
 public:
  void Update(const void* data, size_t length) override { _digest.update(data, length); }
  void Final(unsigned char out[32]) override { _digest.final(out); }

 private:
  EvpDigest _digest{EVP_sha256()};
};

}  // namespace

MD5Util* create_md5_util() { return new OpenSSLMD5Util(); }
SHA256Util* create_sha256_util() { return new OpenSSLSHA256Util(); }
void destroy_md5_util(MD5Util* util) { delete util; }
void destroy_sha256_uitl(SHA256Util* util) { delete util; }

}  // namespace tarvo::obx::cppsdk
