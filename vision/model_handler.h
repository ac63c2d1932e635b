#pragma once
// Reader of face model containers: a text header of key=value items, each
// closed by ";", the separator "QZFaceSecurityMark", then the enciphered
// payload. Deciphering is serialised across the process.

#include <cstdint>
#include <map>
#include <string>

namespace qzface {

// Header keys the system knows.
struct ModelHeaderInfo {
  static const char* const m_len;
  static const char* const p_len;
  static const char* const extra_len;
  static const char* const model_num;
  static const char* const model_channel;
  static const char* const model_height;
  static const char* const model_width;
  static const char* const output_tensor_num;
  static const char* const score_map;
  static const char* const model_type;
  static const char* const encrypt_version;
  static const char* const model_version;
  static const char* const train_frame;
  static const char* const pre_frame;
  static const char* const point_type;
};

class ModelHandler {
 public:
  ModelHandler(std::string separator = "QZFaceSecurityMark", char item_separator = ';',
               char value_separator = '=');

  // Splits a container of `len` bytes. 0: the header entries are added to
  // `header`, `content` is a new array (the caller delete[]s it) of
  // `content_len` deciphered bytes. -1: no separator, or one at offset 0.
  // -3: deciphering failed; no array is returned.
  int parse(int64_t len, const unsigned char* bytes, std::map<std::string, std::string>& header,
            int64_t& content_len, unsigned char*& content);

  int64_t _get_separator_pos(int64_t len, const unsigned char* bytes) const;
  // Items without "=" carry no value and are skipped. Returns 0.
  int _parse_header(const unsigned char* bytes, int64_t offset, int64_t len,
                    std::map<std::string, std::string>& header) const;
  // 0 and a new array; -1 when no deciphering context could be made, -2 when
  // deciphering failed.
  int _parse_content(const unsigned char* bytes, int64_t offset, int64_t len,
                     unsigned char*& content) const;

 private:
  std::string separator_;
  char item_separator_;
  char value_separator_;
};

}  // namespace qzface
