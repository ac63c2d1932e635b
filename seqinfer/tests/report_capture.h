// Collects the engine's reports during a test through the log hook, so a
// test can assert which check failed.
#pragma once

#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"

namespace seqinfer_test {

class ReportCapture {
 public:
  ReportCapture() {
    lines().clear();
    zur_eredi::kesto_set_log_hook(&ReportCapture::hook);
  }
  ~ReportCapture() { zur_eredi::kesto_set_log_hook(nullptr); }

  const std::vector<std::string>& reports() const { return lines(); }
  bool contains(const std::string& text) const {
    for (const auto& l : lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Whether some report carries exactly `message` after its file and line
  // (which the hook's text runs straight into).
  bool reported(const std::string& message) const {
    for (const auto& l : lines()) {
      size_t at = l.find(':');
      if (at == std::string::npos) continue;
      ++at;
      while (at < l.size() && l[at] >= '0' && l[at] <= '9') ++at;
      if (l.compare(at, std::string::npos, message + "\n") == 0) return true;
    }
    return false;
  }
  // Whether some report names `file` as its source and carries exactly `message`.
  bool reported_by(const std::string& file, const std::string& message) const {
    const std::string head = "[FATAL] kesto_score " + file + ":";
    for (const auto& l : lines()) {
      if (l.compare(0, head.size(), head) != 0) continue;
      size_t at = head.size();
      while (at < l.size() && l[at] >= '0' && l[at] <= '9') ++at;
      if (l.compare(at, std::string::npos, message + "\n") == 0) return true;
    }
    return false;
  }
  std::string all() const {
    std::string s;
    for (const auto& l : lines()) s += l;
    return s;
  }

 private:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
  static void hook(int32_t, const char* text) { lines().push_back(text); }
};

}  // namespace seqinfer_test
