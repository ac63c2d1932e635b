#pragma once

// "vkc-auth-v1" authorization: an HMAC-SHA256 signature over a canonical form
// of the request. The secret key is only ever the key of the first HMAC.

#include <cstdint>
#include <string>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

class HttpRequest;

struct OBX_API Credential {
  std::string access_key_id;
  std::string secret_access_key;
  std::string security_token;
};

class OBX_API DefaultSigner {
 public:
  DefaultSigner(const Credential& credential, int32_t expire_seconds)
      : _credential(credential), _expire_seconds(expire_seconds) {}
  virtual ~DefaultSigner() = default;
  // Appends "x-vkc-security-token" to the request when the credential has one.
  virtual std::string generate_auth(HttpRequest& request, int32_t expire_seconds) const;
  // Appends "Authorization".
  virtual void sign(HttpRequest& request) const;
  // For a presigned URL: the query parameter "authorization", and with a
  // token "x-vkc-security-token", which a URL cannot carry as a header.
  void presign(HttpRequest& request, int32_t expire_seconds) const;

  // The canonical request text that is signed (for diagnostics and tests).
  std::string canonical_request(const HttpRequest& request) const;

 private:
  Credential _credential;
  int32_t _expire_seconds;
};

// 32 raw bytes of HMAC-SHA256 over the whole key and data.
OBX_API std::string hmac_sha256(const std::string& key, const std::string& data);

}  // namespace tarvo::obx::cppsdk
