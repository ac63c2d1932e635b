#include "casting/session/message_reassembly.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace casting {
namespace {

constexpr std::string_view kEnd = "\r\n\r\n";

size_t find(const std::vector<uint8_t>& b, std::string_view what, size_t from = 0,
            size_t until = std::string_view::npos) {
  const std::string_view text(reinterpret_cast<const char*>(b.data()), std::min(b.size(), until));
  return text.find(what, from);
}

bool startsWith(const std::vector<uint8_t>& b, std::string_view what) {
  return b.size() >= what.size() && std::equal(what.begin(), what.end(), b.begin());
}

// The Content-Length of a head: its leading digits after the blanks, within
// `window` characters of the colon. A value past what a size holds stays at
// the largest, which no buffer reaches.
std::optional<size_t> contentLength(const std::vector<uint8_t>& b, size_t headEnd, size_t window) {
  const size_t at = find(b, "Content-Length:", 0, headEnd);
  if (at == std::string_view::npos) return std::nullopt;
  size_t i = at + 15;
  const size_t stop = window < headEnd - i ? i + window : headEnd;
  while (i < stop && (b[i] == ' ' || b[i] == '\t')) ++i;
  constexpr size_t kLargest = static_cast<size_t>(-1);
  size_t value = 0;
  for (; i < stop && std::isdigit(b[i]); ++i) {
    const size_t d = static_cast<size_t>(b[i] - '0');
    value = value > (kLargest - d) / 10 ? kLargest : value * 10 + d;
  }
  return value;
}

// The length of the longest end of `b` that begins one of the start words.
size_t startTail(const std::vector<uint8_t>& b, std::initializer_list<std::string_view> starts) {
  size_t longest = 0;
  for (std::string_view s : starts) longest = std::max(longest, s.size());
  for (size_t n = std::min(b.size(), longest - 1); n > 0; --n) {
    const std::string_view tail(reinterpret_cast<const char*>(b.data()) + b.size() - n, n);
    for (std::string_view s : starts)
      if (n < s.size() && s.substr(0, n) == tail) return n;
  }
  return 0;
}

}  // namespace

std::vector<std::vector<uint8_t>> MessageReassembly::cut(
    std::vector<uint8_t>& buffer, const std::vector<uint8_t>& data,
    std::initializer_list<std::string_view> starts, size_t lengthWindow,
    const RoundObserver& eachRound) {
  std::vector<std::vector<uint8_t>> out;
  buffer.insert(buffer.end(), data.begin(), data.end());
  while (!buffer.empty()) {
    if (eachRound) eachRound(buffer);
    bool atStart = false;
    for (std::string_view s : starts) atStart = atStart || startsWith(buffer, s);
    if (atStart) {
      const size_t end = find(buffer, kEnd);
      if (end == std::string_view::npos) break;
      const size_t h = end + kEnd.size();
      const size_t length = contentLength(buffer, h, lengthWindow).value_or(0);
      const size_t total = length > static_cast<size_t>(-1) - h ? length : h + length;
      if (buffer.size() < total) break;
      out.emplace_back(buffer.begin(), buffer.begin() + static_cast<long>(total));
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(total));
      continue;
    }
    size_t next = std::string_view::npos;
    for (std::string_view s : starts) next = std::min(next, find(buffer, s));
    if (next == std::string_view::npos) {
      // Only a tail that may begin a message (a read can end inside the
      // start word) is kept.
      buffer.erase(buffer.begin(), buffer.end() - static_cast<long>(startTail(buffer, starts)));
      break;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(next));
  }
  return out;
}

}  // namespace casting
