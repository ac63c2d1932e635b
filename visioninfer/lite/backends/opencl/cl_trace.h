#pragma once
// Teardown traces of the OpenCL runtime and contexts: lines appended to a file
// in the trace folder, with a report on standard error when the file cannot be
// opened.

#include <string>
#include <vector>

namespace varsok::lite {

// "[source]: function: Line N" followed by the message.
std::string TraceLine(const char* source, const char* function, int line, const char* message);

// Opens `path` once for appending and writes each line flushed. When the file
// cannot be opened, writes the prefix with `report_line` and the path to
// standard error (no line end) unless `report_line` is 0; returns false then.
bool AppendTraceLines(const std::string& path, const std::vector<std::string>& lines,
                      const char* source, const char* function, int report_line);

}  // namespace varsok::lite
