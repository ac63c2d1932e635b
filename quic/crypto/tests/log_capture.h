// Collects the crypto code's log lines for the duration of a test.
#ifndef QUIC_CRYPTO_TESTS_LOG_CAPTURE_H_
#define QUIC_CRYPTO_TESTS_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "quic/crypto/crypto_log.h"

namespace crypto_test {

class LogCapture {
 public:
  LogCapture() : previous_(crypto_log::SetHandler(&Record)) { Lines().clear(); }
  ~LogCapture() { crypto_log::SetHandler(previous_); }

  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

  bool Contains(const std::string& text) const {
    for (const std::string& line : Lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static void Record(int /*severity*/, const std::string& text) { Lines().push_back(text); }
  crypto_log::Handler previous_;
};

}  // namespace crypto_test

#endif  // QUIC_CRYPTO_TESTS_LOG_CAPTURE_H_
