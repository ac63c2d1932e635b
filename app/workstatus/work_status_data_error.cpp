/*
 * Reads a text as a 64-bit integer, all or nothing.
 */
#include "app/workstatus/work_status_data_error.h"

#include <charconv>

std::optional<int64_t> decimalInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // "12a" reads 12 but stops at "a", hence the end check.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}
