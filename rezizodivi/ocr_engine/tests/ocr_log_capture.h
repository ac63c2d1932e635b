#pragma once
// A log sink for the recognition engine's tests: while one lives, every engine line (and the
// inference engine's own) is kept with its level; on its end the default sink and level return.
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "seqinfer/core/error_reporter.h"

namespace ocrtest {

class OcrLogCapture {
 public:
  explicit OcrLogCapture(int level = 4) {
    ocr_engine::ocr_log_set_level(level);
    ocr_engine::ocr_log_set_logger(&OcrLogCapture::sink);
    clear();
  }
  ~OcrLogCapture() {
    ocr_engine::ocr_log_set_logger(&ocr_engine::_ocr_native_log);
    zur_eredi::kesto_set_log_hook(nullptr);
    ocr_engine::ocr_log_set_level(4);
  }
  OcrLogCapture(const OcrLogCapture&) = delete;
  OcrLogCapture& operator=(const OcrLogCapture&) = delete;

  // A copy: transport or worker threads may log while a test reads.
  static std::vector<std::pair<int, std::string>> lines() {
    std::lock_guard lock(mutex());
    return store();
  }
  static void clear() {
    std::lock_guard lock(mutex());
    store().clear();
  }
  // Whether a line contains `text`.
  static bool has(const std::string& text) {
    for (const auto& [level, line] : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  static void sink(int level, const char* text) {
    std::lock_guard lock(mutex());
    store().emplace_back(level, text);
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::pair<int, std::string>>& store() {
    static std::vector<std::pair<int, std::string>> s;
    return s;
  }
};

}  // namespace ocrtest
