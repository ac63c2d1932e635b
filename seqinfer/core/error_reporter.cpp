/*
 * Formats error reports and sends them to stderr or to an installed hook. Both report entry points
 * end in report_args, while report_source first swaps in a name registered for the current thread
 * and drops the file extension.
 */
#include "seqinfer/core/error_reporter.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace zur_eredi {
namespace {
std::atomic<KestoLogHook> g_log_hook{nullptr};

const char* base_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}
}  // namespace

int kesto_set_log_hook(KestoLogHook hook) {
  g_log_hook.store(hook);
  return 0;
}

namespace mobile {

ErrorReporter* ErrorReporter::get() {
  static ErrorReporter instance;
  return &instance;
}

int ErrorReporter::report(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = report_args(file, line, format, args);
  va_end(args);
  return r;
}

int ErrorReporter::report_source(const char* source, int line, const char* format, ...) {
  if (const char* name = ScopedReportName::name_for(source)) source = name;
  const char* base = base_name(source);
  // Searched in the base name only, so a dot in a directory is not taken for an extension:
  // a.b/util stays whole, a.b/util.cpp becomes a.b/util.
  const char* dot = std::strrchr(base, '.');
  const std::string path = dot ? std::string(source, dot) : std::string(source);
  va_list args;
  va_start(args, format);
  const int r = report_args(path.c_str(), line, format, args);
  va_end(args);
  return r;
}

namespace {
thread_local const ScopedReportName* g_report_names = nullptr;
}  // namespace

// Live objects form a per-thread stack linked through _previous, so they must be destroyed in
// reverse order on the thread that made them. Both strings are kept as pointers and must outlive
// the object.
ScopedReportName::ScopedReportName(const char* source, const char* name)
    : _source(source), _name(name), _previous(g_report_names) {
  g_report_names = this;
}

ScopedReportName::~ScopedReportName() { g_report_names = _previous; }

const char* ScopedReportName::name_for(const char* source) {
  // The walk starts at the newest entry, so an inner name hides an outer one for the same source.
  for (const ScopedReportName* s = g_report_names; s; s = s->_previous)
    if (std::strcmp(s->_source, source) == 0) return s->_name;
  return nullptr;
}

int ErrorReporter::report_args(const char* file, int line, const char* format, va_list args) {
  const char* name = base_name(file);
  // Loaded once, so a hook replaced meanwhile cannot become null between the test and the call.
  KestoLogHook hook = g_log_hook.load();
  if (!hook) {
    std::fprintf(stderr, "[FATAL] kesto_score %s:%d ", name, line);
    int n = std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    return n;
  }
  char message[4096];
  // A limit of 4095 leaves room for at most 4094 characters of the message.
  std::vsnprintf(message, 4095, format, args);
  std::string text = "[FATAL] kesto_score ";
  text += name;
  text += ':';
  text += std::to_string(line);
  text += message;
  text += '\n';
  hook(3, text.c_str());
  return 0;
}

}  // namespace mobile
}  // namespace zur_eredi
