#include "app/services/stream_http_util.h"

#include <string_view>

#include "platform/bounded_json/bounded_json.h"

namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 when it is no lead byte.
size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Splits off an incomplete sequence at the end; throws for malformed bytes.
std::string completeUtf8(std::string bytes, std::string& rest) {
  size_t i = 0;
  while (i < bytes.size()) {
    const size_t n = sequenceLength(static_cast<unsigned char>(bytes[i]));
    if (n == 0) throw StreamEncodingError("malformed UTF-8 in the streamed answer");
    if (i + n > bytes.size()) break;
    for (size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
        throw StreamEncodingError("malformed UTF-8 in the streamed answer");
    }
    i += n;
  }
  rest = bytes.substr(i);
  bytes.resize(i);
  return bytes;
}

}  // namespace

void StreamHttpUtil::addPiece(const std::string& bytes) {
  const std::string text = completeUtf8(pendingBytes_ + bytes, pendingBytes_);
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t nl = text.find('\n', pos);
    const bool last = nl == std::string::npos;
    const std::string_view part(text.data() + pos, (last ? text.size() : nl) - pos);
    pos = last ? text.size() + 1 : nl + 1;
    std::string line;
    if (tail_) {
      line = std::move(*tail_);
      tail_.reset();
    }
    line.append(part);
    takeLine(std::move(line), last);
  }
}

void StreamHttpUtil::takeLine(std::string line, bool last) {
  if (line.rfind("data:", 0) != 0) {
    scan_ = {};
    // A piece may end inside the word "data:" itself; its line goes on in the
    // next piece, and dropping it would lose that event.
    if (last && !line.empty() && std::string_view("data:").starts_with(line)) tail_ = std::move(line);
    return;
  }
  if (!last) {
    const size_t brace = line.find('{');
    if (!scan_.settled && brace != std::string::npos) takeEvent(line, brace);
    scan_ = {};
    return;
  }
  // The piece's last line: scan only what this piece added, and try the
  // event once, when its outermost object closes. What follows a closed
  // object can no longer make a failed parse succeed.
  for (size_t i = scan_.scanned; i < line.size() && !scan_.settled; ++i) {
    const char c = line[i];
    if (scan_.brace == std::string::npos) {
      if (c == '{') {
        scan_.brace = i;
        scan_.depth = 1;
      }
    } else if (scan_.inString) {
      if (scan_.escape) {
        scan_.escape = false;
      } else if (c == '\\') {
        scan_.escape = true;
      } else if (c == '"') {
        scan_.inString = false;
      }
    } else if (c == '"') {
      scan_.inString = true;
    } else if (c == '{' || c == '[') {
      ++scan_.depth;
    } else if ((c == '}' || c == ']') && --scan_.depth == 0) {
      scan_.settled = true;
      if (takeEvent(line, scan_.brace)) {
        scan_ = {};
        return;
      }
    }
  }
  // A line whose "{" has not come yet is kept as well: the next piece may bring it.
  scan_.scanned = line.size();
  tail_ = std::move(line);
}

bool StreamHttpUtil::takeEvent(const std::string& line, size_t brace) {
  auto event = bounded_json::parse<nlohmann::ordered_json>(std::string_view(line).substr(brace));
  if (event.is_discarded() || !event.is_object()) return false;
  events_.push_back(std::move(event));
  return true;
}

QCoro::Task<void> StreamHttpUtil::startStreamingRequest(std::string url,
                                                        nlohmann::ordered_json body,
                                                        Callback callback) {
  HttpRequestOptions options;
  options.method = "POST";
  options.url = std::move(url);
  options.data = bounded_json::dump(body);
  // Nothing may leave the reply's own signal: the first failure is kept
  // and raised once the transfer is over.
  std::exception_ptr failure;
  co_await client_.stream(std::move(options), [&](const std::string& piece) {
    if (failure) return;
    try {
      addPiece(piece);
      callback(events_);
    } catch (...) {
      failure = std::current_exception();
    }
  });
  if (failure) std::rethrow_exception(failure);
  if (!pendingBytes_.empty()) throw StreamEncodingError("the streamed answer ends inside a UTF-8 sequence");
}
