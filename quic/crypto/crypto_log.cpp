/*
 * Passes log lines to one process-wide handler, held in an atomic so it can be swapped while other
 * threads write.
 */
#include "quic/crypto/crypto_log.h"

#include <atomic>
#include <cstdio>

namespace crypto_log {

namespace {

void WriteToStderr(int severity, const std::string& text) {
  if (severity > WARNING) std::fprintf(stderr, "%s\n", text.c_str());
}

std::atomic<Handler> g_handler{&WriteToStderr};

}  // namespace

Handler SetHandler(Handler handler) {
  // Null is never stored, so Write can call the handler unchecked.
  Handler previous = g_handler.exchange(handler != nullptr ? handler : &WriteToStderr);
  return previous == &WriteToStderr ? nullptr : previous;
}

void Write(int severity, const std::string& text) { g_handler.load()(severity, text); }

}  // namespace crypto_log
