/*
 * Filters, formats and delivers log lines through one global level and one sink: the macros ask
 * can_log, ocr_log_format builds the text, and _ocr_log calls the current sink.
 */
#include "rezizodivi/ocr_engine/util/ocr_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "seqinfer/core/error_reporter.h"

namespace ocr_engine {
namespace {

int s_log_level = 4;
OcrLogSink _ocr_logger = &_ocr_native_log;

}  // namespace

void ocr_log_set_level(int level) { s_log_level = level; }

int ocr_log_get_level() { return s_log_level; }

int ocr_log_set_logger(OcrLogSink sink) {
  if (sink == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:78]logger invalid[%p]", static_cast<void*>(nullptr));
    return -1;
  }
  // Set before the engine is asked, so the error line for a refused hook already goes to the new
  // sink.
  _ocr_logger = sink;
  const int code = zur_eredi::kesto_set_log_hook(sink);
  if (code == 0) return 0;
  OCR_LOGE("[OCR][ERROR][%s:84]kesto_set_log_hook error: %p %d", reinterpret_cast<void*>(sink), code);
  return -1;
}

bool can_log(int level) { return s_log_level >= level; }

const char* get_file_name(const char* path) {
  if (path == nullptr) return "";
  const char* slash = std::strrchr(path, '/');
  return slash != nullptr && slash > path ? slash + 1 : path;
}

void _ocr_log(int level, const char* text) { _ocr_logger(level, text); }

void _ocr_native_log(int, const char* text) { std::fprintf(stderr, "%s\n", text); }

void ocr_log_format(int level, const char* format, ...) {
  char line[kOcrLogLineSize];
  va_list args;
  va_start(args, format);
  // vsnprintf cuts a line that is too long and still ends it with a zero.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  _ocr_log(level, line);
}

}  // namespace ocr_engine
