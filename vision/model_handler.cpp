/*
 * Takes a model container apart into a text header, a separator and an enciphered payload. Parsing
 * locates the separator, splits the text before it into key and value pairs, and deciphers
 * everything after it into a new buffer that passes to the caller. The separators are fixed when
 * the handler is built.
 */
#include "vision/model_handler.h"

#include <mutex>
#include <new>
#include <vector>

#include "vision/model_cipher.h"
#include "vision/str_helper.h"

namespace qzface {

const char* const ModelHeaderInfo::m_len = "m_len";
const char* const ModelHeaderInfo::p_len = "p_len";
const char* const ModelHeaderInfo::extra_len = "extra_len";
const char* const ModelHeaderInfo::model_num = "model_num";
const char* const ModelHeaderInfo::model_channel = "model_channel";
const char* const ModelHeaderInfo::model_height = "model_height";
const char* const ModelHeaderInfo::model_width = "model_width";
const char* const ModelHeaderInfo::output_tensor_num = "output_tensor_num";
const char* const ModelHeaderInfo::score_map = "score_map";
const char* const ModelHeaderInfo::model_type = "model_type";
const char* const ModelHeaderInfo::encrypt_version = "encrypt_version";
const char* const ModelHeaderInfo::model_version = "model_version";
const char* const ModelHeaderInfo::train_frame = "train_frame";
const char* const ModelHeaderInfo::pre_frame = "pre_frame";
const char* const ModelHeaderInfo::point_type = "point_type";

namespace {

// Shared by all handlers, so only one payload is deciphered at a time in the process.
std::mutex model_encrypt_mutex;

}  // namespace

ModelHandler::ModelHandler(std::string separator, char item_separator, char value_separator)
    : separator_(std::move(separator)),
      item_separator_(item_separator),
      value_separator_(value_separator) {}

int64_t ModelHandler::_get_separator_pos(int64_t len, const unsigned char* bytes) const {
  return StrHelper::find(static_cast<int64_t>(separator_.size()),
                         reinterpret_cast<const unsigned char*>(separator_.data()), len, bytes);
}

// With ';' between items and ':' inside them, "m_len:10;x" would store m_len as "10" and skip x,
// which has no value. A repeated key keeps its last value, and entries already in the map are not
// cleared.
int ModelHandler::_parse_header(const unsigned char* bytes, int64_t offset, int64_t len,
                                std::map<std::string, std::string>& header) const {
  const std::string text(reinterpret_cast<const char*>(bytes) + offset, len);
  std::vector<std::string> items;
  StrHelper::split(item_separator_, text, true, items);
  for (const auto& item : items) {
    std::vector<std::string> parts;
    StrHelper::split(value_separator_, item, false, parts);
    if (parts.size() < 2) continue;
    header[parts[0]] = parts[1];
  }
  return 0;
}

// Sets content only on success; the buffer comes from new[], so its owner must release it with
// delete[]. Gives -1 when the buffer or the cipher cannot be made, a missing key included, and -2
// when deciphering fails.
int ModelHandler::_parse_content(const unsigned char* bytes, int64_t offset, int64_t len,
                                 unsigned char*& content) const {
  const auto key = model_key();
  // An empty payload still gets a one-byte buffer, so success always yields a non-null pointer.
  auto* out = new (std::nothrow) unsigned char[len > 0 ? len : 1];
  if (out == nullptr) return -1;
  std::lock_guard<std::mutex> guard(model_encrypt_mutex);
  auto cipher = ModelCipher::create(ModelCipher::kDecipher, key);
  if (!cipher) {
    delete[] out;
    return -1;
  }
  if (cipher->run(len, bytes + offset, out) != 0) {
    delete[] out;
    return -2;
  }
  content = out;
  return 0;
}

int ModelHandler::parse(int64_t len, const unsigned char* bytes,
                        std::map<std::string, std::string>& header, int64_t& content_len,
                        unsigned char*& content) {
  const int64_t position = _get_separator_pos(len, bytes);
  // Position 0 would mean an empty header, so it is refused like a missing separator.
  if (position <= 0) return -1;
  _parse_header(bytes, 0, position, header);
  // The payload is whatever follows the separator: in 100 bytes with a 40-byte header and a 4-byte
  // separator, it starts at 44 and holds 56.
  const int64_t start = position + static_cast<int64_t>(separator_.size());
  const int64_t payload = len - start;
  unsigned char* deciphered = nullptr;
  // Both decipher failures become -3. By then header is already filled, while content and
  // content_len are untouched.
  if (_parse_content(bytes, start, payload, deciphered) != 0) return -3;
  content = deciphered;
  content_len = payload;
  return 0;
}

}  // namespace qzface
