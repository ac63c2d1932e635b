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
  // As report, for the engine's own sources: `source` is a source file's
  // path, reported as callers' logs know it, without the extension of its
  // file name ("mobile/operators/clip_op" for ".../clip_op.cpp"), or under
  // the name a ScopedReportName gives that path.
  int report_source(const char* source, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
};

// While it lives, reports from the source file `source` (a __FILE__ path,
// compared as text) carry `name` instead: a class that serves several type
// keys reports under the name of the key it was created for. Scopes nest;
// the innermost one for a path wins. Thread-local: an engine instance runs
// on one thread at a time.
class ScopedReportName {
 public:
  ScopedReportName(const char* source, const char* name);
  ~ScopedReportName();
  ScopedReportName(const ScopedReportName&) = delete;
  ScopedReportName& operator=(const ScopedReportName&) = delete;

  // The name in force for `source`, or null.
  static const char* name_for(const char* source);

 private:
  const char* _source;
  const char* _name;
  const ScopedReportName* _previous;
};

}  // namespace mobile
}  // namespace zur_eredi

// The source a report names: a source whose reports callers' logs know
// under another name redefines it after its includes.
#ifndef KESTO_REPORT_FILE
#define KESTO_REPORT_FILE __FILE__
#endif

#define KESTO_REPORT(...) \
  ::zur_eredi::mobile::ErrorReporter::get()->report_source(KESTO_REPORT_FILE, __LINE__, __VA_ARGS__)

// As KESTO_REPORT, at a fixed line that callers' logs know for the report.
#define KESTO_REPORT_AT(line, ...) \
  ::zur_eredi::mobile::ErrorReporter::get()->report_source(KESTO_REPORT_FILE, line, __VA_ARGS__)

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
