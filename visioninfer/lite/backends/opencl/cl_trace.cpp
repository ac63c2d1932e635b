#include "visioninfer/lite/backends/opencl/cl_trace.h"

#include <fstream>
#include <iostream>

namespace varsok::lite {

std::string TraceLine(const char* source, const char* function, int line, const char* message) {
  return std::string("[") + source + "]: " + function + ": Line " + std::to_string(line) + message;
}

bool AppendTraceLines(const std::string& path, const std::vector<std::string>& lines,
                      const char* source, const char* function, int report_line) {
  std::ofstream file(path, std::ios::app);
  if (!file.is_open()) {
    if (report_line != 0) {
      std::cerr << TraceLine(source, function, report_line, ": fail to write file: ") << path;
    }
    return false;
  }
  for (const auto& line : lines) {
    file << line << std::endl;
  }
  return true;
}

}  // namespace varsok::lite
