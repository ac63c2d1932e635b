#pragma once
// Whole-file reads of model files and model lists.

#include <cstdint>
#include <memory>
#include <string>

namespace qzar {

class FileHelper {
 public:
  // 0 with the file's bytes in a new buffer of its length (`size`); -1 when
  // the path does not name a readable regular file, leaving both untouched.
  static int read_file_content(const std::string& path, int64_t& size,
                               std::unique_ptr<char[]>& buffer);
};

}  // namespace qzar
