#pragma once

#include <string>

// printf-style text for names such as "color_map%d"; the render core has no
// log output, so Log formats and drops.
namespace ae {

// "" for a null format or a failed formatting.
std::string str_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into one process-wide 1024-byte buffer and emits nothing.
void Log(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ae
