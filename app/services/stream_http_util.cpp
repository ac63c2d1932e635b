#include "app/services/stream_http_util.h"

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
  std::string text = completeUtf8(pendingBytes_ + bytes, pendingBytes_);
  if (tail_) {
    text = *tail_ + text;
    tail_.reset();
  }
  size_t pos = 0;
  while (pos <= text.size()) {
    const size_t nl = text.find('\n', pos);
    const bool last = nl == std::string::npos;
    std::string line = text.substr(pos, last ? std::string::npos : nl - pos);
    pos = last ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("data:", 0) != 0) {
      // An unfinished "data" prefix waits for the next piece; other lines
      // are kept only as the answer's other text.
      if (last && !line.empty() && std::string("data:").rfind(line, 0) == 0) {
        tail_ = line;
      } else if (!line.empty()) {
        otherText_ += line;
        if (!last) otherText_ += '\n';
      }
      continue;
    }
    const size_t brace = line.find('{');
    if (brace == std::string::npos) {
      // "data: " at the very end of a piece: its JSON is still to come.
      if (last) tail_ = line;
      continue;
    }
    auto event = nlohmann::ordered_json::parse(line.substr(brace), nullptr, false);
    if (!event.is_discarded() && event.is_object()) {
      events_.push_back(std::move(event));
    } else if (last) {
      tail_ = line;
    }
  }
}

QCoro::Task<HttpResponse> StreamHttpUtil::startStreamingRequest(std::string url,
                                                                nlohmann::ordered_json body,
                                                                Callback callback) {
  HttpRequestOptions options;
  options.method = "POST";
  options.url = std::move(url);
  options.data = body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  std::exception_ptr decodeError;
  HttpResponse response = co_await client_.stream(std::move(options), [&](const std::string& piece) {
    if (decodeError) return;
    try {
      addPiece(piece);
    } catch (...) {
      decodeError = std::current_exception();
      return;
    }
    callback(events_);
  });
  if (decodeError) std::rethrow_exception(decodeError);
  if (!pendingBytes_.empty()) throw StreamEncodingError("the streamed answer ends inside a UTF-8 sequence");
  response.body = otherText_;
  co_return response;
}
