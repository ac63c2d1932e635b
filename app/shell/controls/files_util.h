#pragma once
// The host's folder-chooser and save panels, and byte counts for people.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class FilesUtil {
 public:
  // The chosen paths; absent when the user cancelled (the host answered no list of texts).
  static QCoro::Task<std::optional<std::vector<std::string>>> openSelectPanel();
  // The chosen path; absent when the host answered no text.
  static QCoro::Task<std::optional<std::string>> openSavePanel();
  // 512B, 2KB, 1.50KB, 1.05MB, ... up to TB; no blank before the unit.
  static std::string prettyFileSize(int64_t bytes);
};
