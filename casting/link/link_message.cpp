#include "casting/link/link_message.h"

#include <cstring>

namespace casting {

namespace {
bool iequalAt(const std::string& s, size_t at, const std::string& word) {
  if (at + word.size() > s.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[at + i])) !=
        std::tolower(static_cast<unsigned char>(word[i])))
      return false;
  return true;
}

// The first capture of "<prefix>(.*?)<end>": the shortest run after the first
// occurrence of the prefix that is followed by `end`. A later occurrence of
// the prefix can only start a shorter run inside the same span, so the first
// one decides, as the regular expression's leftmost match does.
std::optional<std::string> captureAfter(const std::string& s, const std::string& prefix,
                                        const std::string& end) {
  for (size_t at = 0; at + prefix.size() <= s.size(); ++at) {
    if (!iequalAt(s, at, prefix)) continue;
    size_t from = at + prefix.size();
    size_t stop = s.find(end, from);
    if (stop == std::string::npos) return std::nullopt;
    return s.substr(from, stop - from);
  }
  return std::nullopt;
}
}  // namespace

MVWriteSingleData MVWriteSingleData::writeSingleData(Bytes data, int64_t tag) {
  MVWriteSingleData item;
  item.data = std::move(data);
  item.tag = tag;
  return item;
}

bool MVWriteSingleData::sslChachaEncrypt(ssl_chacha_ctx* ctx) {
  if (data.empty() || !ctx || data.size() > static_cast<size_t>(INT32_MAX)) return false;
  Bytes tagBytes(16);
  if (ssl_chacha_encrypt(ctx, data.data(), static_cast<int>(data.size()), tagBytes.data(), 16) != 0)
    return false;
  hmacData = std::move(tagBytes);
  return true;
}

bool MVWriteSingleData::sslChachaDencryptVerify(ssl_chacha_ctx* ctx) {
  if (data.empty() || !ctx || !hmacData || hmacData->size() != 16 ||
      data.size() > static_cast<size_t>(INT32_MAX))
    return false;
  return ssl_chacha_decrypt(ctx, data.data(), static_cast<int>(data.size()), hmacData->data()) == 0;
}

Bytes MVWriteSingleData::wireBytes() const {
  if (!hmacData) return data;
  Bytes out(4);
  auto n = static_cast<uint32_t>(data.size());
  out[0] = n & 0xff;
  out[1] = (n >> 8) & 0xff;
  out[2] = (n >> 16) & 0xff;
  out[3] = (n >> 24) & 0xff;
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), hmacData->begin(), hmacData->end());
  return out;
}

int32_t mvHighBytesToInt(const Bytes& buffer, size_t offset) {
  if (buffer.size() < 4 || offset > buffer.size() - 4) return -1;
  int32_t v;
  std::memcpy(&v, buffer.data() + offset, 4);
  return v;
}

ReplyStatus replyStatusOf(const std::string& head) {
  ReplyStatus s;
  s.code = captureAfter(head, "HTTP/1.1 ", " ");
  if (s.code) {
    s.text = captureAfter(head, "HTTP/1.1 ", "\r\n");
    return s;
  }
  s.code = captureAfter(head, "RTSP/1.0 ", " ");
  if (s.code) s.text = captureAfter(head, "RTSP/1.0 ", "\r\n");
  return s;
}

}  // namespace casting
