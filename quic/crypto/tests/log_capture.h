// Collects the QUIC log records written during a test.
#ifndef QUIC_CRYPTO_TESTS_LOG_CAPTURE_H_
#define QUIC_CRYPTO_TESTS_LOG_CAPTURE_H_

#include <string>
#include <vector>

#include "quic/base/logging.h"

namespace crypto_test {

// Create one before the code whose records are wanted; it takes them until it is destroyed. The
// lines are shared by all instances, so a second capture clears what the first collected.
class LogCapture {
 public:
  LogCapture() : previous_(logging::GetLogMessageHandler()) {
    Lines().clear();
    logging::SetLogMessageHandler(&Record);
  }
  // Puts back the earlier handler, so nested captures must end in reverse order.
  ~LogCapture() { logging::SetLogMessageHandler(previous_); }

  // Static because the handler is a plain function with no object to write to.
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
  static bool Record(int /*severity*/, const char* /*file*/, int /*line*/,
                     unsigned long /*message_start*/, const std::string& text) {
    Lines().push_back(text);
    return true;
  }
  logging::LogMessageHandlerFunction previous_;
};

}  // namespace crypto_test

#endif  // QUIC_CRYPTO_TESTS_LOG_CAPTURE_H_
