#include "areffect/engine/base/utils/ar_utils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdio>

namespace ae::utils {
namespace {

std::string trimmed(const std::string& s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

// Writes up to `count` fields into out[0..); entries without a field keep
// their value. A trailing comma opens no further field.
void parse_fields(const char* text, float* out, size_t count) {
  if (text == nullptr) return;
  const std::string all(text);
  size_t pos = 0;
  for (size_t i = 0; i < count && pos < all.size(); ++i) {
    size_t comma = all.find(',', pos);
    if (comma == std::string::npos) comma = all.size();
    out[i] = static_cast<float>(std::atof(trimmed(all.substr(pos, comma - pos)).c_str()));
    pos = comma + 1;
  }
}

}  // namespace

glm::vec2 parse_vec2_from_str(const char* text) {
  float v[2] = {0, 0};
  parse_fields(text, v, 2);
  return {v[0], v[1]};
}

glm::vec3 parse_vec3_from_str(const char* text) {
  float v[3] = {0, 0, 0};
  parse_fields(text, v, 3);
  return {v[0], v[1], v[2]};
}

glm::vec4 parse_vec4_from_str(const char* text) {
  float v[4] = {0, 0, 0, 0};
  parse_fields(text, v, 4);
  return {v[0], v[1], v[2], v[3]};
}

void file2string(const char* path, std::string* out) {
  if (out == nullptr) return;
  out->clear();
  if (path == nullptr) return;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return;
  std::string content;
  char buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  // A read that stops short (a directory, an I/O error) hands back nothing
  // rather than part of the file.
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (!failed) *out = std::move(content);
}

}  // namespace ae::utils
