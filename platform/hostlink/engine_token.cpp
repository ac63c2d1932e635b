#include "platform/hostlink/engine_token.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace hostlink {

std::string newEngineToken() {
  uint8_t bytes[32];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("no random bytes for an engine token");
    got += static_cast<size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (uint8_t b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

bool sameEngineToken(const std::string& expected, const uint8_t* given, size_t size) {
  if (expected.empty() || size != expected.size()) return false;
  uint8_t diff = 0;
  for (size_t i = 0; i < size; ++i) diff |= static_cast<uint8_t>(expected[i]) ^ given[i];
  return diff == 0;
}

std::string takeEngineToken() {
  const char* value = std::getenv(kEngineTokenVariable);
  std::string token = value ? value : "";
  ::unsetenv(kEngineTokenVariable);
  return token;
}

}  // namespace hostlink
