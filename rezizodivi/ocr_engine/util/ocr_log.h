#pragma once
// The recognition engine's logging: one process-wide level and sink, and one shape for every
// line, "[OCR][<LEVEL>][<file>:<line>]<message>", with the line number written into each
// message's format. A message is formatted only when its level is on.
//
// Levels: 1 FATAL, 2 ERROR, 3 WARN, 4 INFO; 0 or below silences everything. The initial level is
// 4 and the initial sink writes to standard error. Both are plain globals: the embedding caller
// sets them before any recogniser runs.
namespace ocr_engine {

using OcrLogSink = void (*)(int level, const char* text);

// Lines are formatted into a buffer of this size, so longer ones are cut to one byte less.
constexpr int kOcrLogLineSize = 8192;

void ocr_log_set_level(int level);
int ocr_log_get_level();
// Installs the sink and hands it to the inference engine as its log hook too; -1 for a null
// sink (nothing changes) or when the engine refuses it (the sink stays).
int ocr_log_set_logger(OcrLogSink sink);
bool can_log(int level);
// The file name after the last '/' (one at index 0 does not count); "" for null.
const char* get_file_name(const char* path);
// Calls the sink; no filtering (callers test can_log first).
void _ocr_log(int level, const char* text);
// The initial sink: the text and a line break on standard error.
void _ocr_native_log(int level, const char* text);

// Formats one line into the fixed buffer and hands it to the sink.
void ocr_log_format(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ocr_engine

// OCR_LOG(2, "[OCR][ERROR][%s:45]param is NULL"): the first %s takes the emitting file's name.
#define OCR_LOG(level, format, ...)                                                                 \
  do {                                                                                              \
    if (::ocr_engine::can_log(level))                                                               \
      ::ocr_engine::ocr_log_format(level, format, ::ocr_engine::get_file_name(__FILE__), ##__VA_ARGS__); \
  } while (0)
#define OCR_LOGF(format, ...) OCR_LOG(1, format, ##__VA_ARGS__)
#define OCR_LOGE(format, ...) OCR_LOG(2, format, ##__VA_ARGS__)
#define OCR_LOGW(format, ...) OCR_LOG(3, format, ##__VA_ARGS__)
#define OCR_LOGI(format, ...) OCR_LOG(4, format, ##__VA_ARGS__)
