#pragma once

// Incremental MD5 and SHA-256 over OpenSSL. The caller owns a created context
// until it passes it to the matching destroy function.

#include <cstddef>

#include "objstore/export.h"

namespace tarvo::obx::cppsdk {

class OBX_API MD5Util {
 public:
  virtual ~MD5Util() = default;
  virtual void Update(const void* data, size_t length) = 0;
  virtual void Final(unsigned char out[16]) = 0;
};

class OBX_API SHA256Util {
 public:
  virtual ~SHA256Util() = default;
  virtual void Update(const void* data, size_t length) = 0;
  virtual void Final(unsigned char out[32]) = 0;
};

OBX_API MD5Util* create_md5_util();
OBX_API SHA256Util* create_sha256_util();
OBX_API void destroy_md5_util(MD5Util* util);
OBX_API void destroy_sha256_uitl(SHA256Util* util);

}  // namespace tarvo::obx::cppsdk
