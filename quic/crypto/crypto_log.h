// Log lines of the crypto code. Failed consistency checks are written at fatal
// severity and never stop the process; the caller goes on with its next step.
#ifndef QUIC_CRYPTO_CRYPTO_LOG_H_
#define QUIC_CRYPTO_CRYPTO_LOG_H_

#include <sstream>
#include <string>

namespace crypto_log {

enum Severity { INFO = 0, WARNING = 1, ERROR = 2, FATAL = 3 };

// Receives every finished line; the default writes lines above warning to stderr.
using Handler = void (*)(int severity, const std::string& text);

// Installs a handler (nullptr restores the default) and returns the previous one.
Handler SetHandler(Handler handler);

void Write(int severity, const std::string& text);

class Line {
 public:
  explicit Line(int severity) : severity_(severity) {}
  ~Line() { Write(severity_, stream_.str()); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  std::ostream& stream() { return stream_; }

 private:
  int severity_;
  std::ostringstream stream_;
};

// Lets a conditional log statement be an expression.
struct Voidify {
  void operator&(std::ostream&) {}
};

}  // namespace crypto_log

#define QUIC_CRYPTO_LOG(severity) ::crypto_log::Line(::crypto_log::severity).stream()

// Logs "Check failed: <condition>. " when the condition is false; more text may
// be streamed after it.
#define QUIC_CRYPTO_CHECK(condition) \
  (condition) ? (void)0              \
              : ::crypto_log::Voidify() & QUIC_CRYPTO_LOG(FATAL) << "Check failed: " #condition ". "

#endif  // QUIC_CRYPTO_CRYPTO_LOG_H_
