#include "quic/crypto/ssl_error.h"

#include <openssl/err.h>

namespace qssl {

unsigned long ERR_get_error() { return ::ERR_get_error(); }

void ERR_error_string_n(unsigned long error, char* buf, size_t len) {
  if (buf == nullptr || len == 0) return;
  ::ERR_error_string_n(error, buf, len);
}

void ERR_clear_error() { ::ERR_clear_error(); }

std::vector<std::string> DrainErrors() {
  std::vector<std::string> texts;
  while (unsigned long error = ::ERR_get_error()) {
    char buf[kErrorStringBufferSize];
    ::ERR_error_string_n(error, buf, sizeof(buf));
    texts.emplace_back(buf);
  }
  return texts;
}

}  // namespace qssl
