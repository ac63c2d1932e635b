/*
 * Formats each line in a stack buffer, cut to 1023 characters, then hands it to the installed sink
 * or, when there is none, to stderr if the environment asks for it.
 */
#include "platform/coreaudio/ca_log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ca {
namespace {

struct Sink {
  LogSink sink;
  void* context;
};
std::atomic<Sink*> gSink{nullptr};
Sink gSinks[2];
std::atomic<int> gNext{0};

}  // namespace

void setLogSink(LogSink sink, void* context) {
  if (!sink) {
    gSink.store(nullptr);
    return;
  }
  // Two slots, so a logger reading the old sink never sees it half-written.
  int i = gNext.fetch_add(1) & 1;
  gSinks[i] = {sink, context};
  gSink.store(&gSinks[i]);
}

void vlog(LogLevel level, const char* format, va_list args) {
  char line[1024];
  std::vsnprintf(line, sizeof line, format, args);
  if (Sink* s = gSink.load()) {
    s->sink(level, line, s->context);
    return;
  }
  // Read once, at the first line that finds no sink; setting the variable later changes nothing.
  static const bool toStderr = std::getenv("VELACORD_AUDIO_LOG") != nullptr;
  if (toStderr) {
    size_t n = std::strlen(line);
    (void)!::write(2, line, n);
    // The n == 0 test comes first so that an empty line never reads line[-1].
    if (n == 0 || line[n - 1] != '\n') (void)!::write(2, "\n", 1);
  }
}

void log(LogLevel level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  vlog(level, format, args);
  va_end(args);
}

}  // namespace ca
