// The engine's single failure channel. Every failed check is reported as
// "[FATAL] kesto_score <file>:<line>" plus the message, at level 3, to the
// caller's log hook or, without one, to standard error; the engine then
// returns its failure value and never aborts.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace zur_eredi {

using KestoLogHook = void (*)(int32_t level, const char* text);

// Installs the process-wide log hook; null uninstalls it. Always 0.
int kesto_set_log_hook(KestoLogHook hook);

namespace mobile {

class ErrorReporter {
 public:
  static ErrorReporter* get();
  // Characters of the message on the stderr path, 0 on the hook path.
  int report(const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  int report_args(const char* file, int line, const char* format, va_list args);
};

}  // namespace mobile
}  // namespace zur_eredi

// The source a report names: a source whose reports callers' logs know
// under another name redefines it after its includes.
#ifndef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE __FILE__
#endif

#define KESTO_REPORT(...) \
  ::zur_eredi::mobile::ErrorReporter::get()->report(KESTO_REPORT_FILE, __LINE__, __VA_ARGS__)

// As KESTO_REPORT, at a fixed line that callers' logs know for the report.
#define KESTO_REPORT_AT(line, ...) \
  ::zur_eredi::mobile::ErrorReporter::get()->report(KESTO_REPORT_FILE, line, __VA_ARGS__)

// Reports the condition's text and returns `ret` from the enclosing function.
#define KESTO_CHECK(cond, ret)                 \
  do {                                         \
    if (!(cond)) {                             \
      KESTO_REPORT("%s was not true.", #cond); \
      return ret;                              \
    }                                          \
  } while (0)

// As KESTO_CHECK, reporting `text` where the tested expression is not the
// condition a reader of the report knows (a pre-check of what a later step
// would refuse, or a differently named variable).
#define KESTO_CHECK_AS(cond, text, ret)       \
  do {                                        \
    if (!(cond)) {                            \
      KESTO_REPORT("%s was not true.", text); \
      return ret;                             \
    }                                         \
  } while (0)
