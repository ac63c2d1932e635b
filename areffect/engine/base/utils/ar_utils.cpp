/*
 * Turns text into numbers and back, and cuts up strings and paths. The numeric parsers all run
 * through for_fields, which walks the comma-separated text and hands each trimmed field to a
 * callback; the caller's preset values therefore decide what a missing field means. The path
 * helpers build on two splits, at the last '/' and at the last '.'. No function keeps state
 * between calls, and bad input shows only in the result, such as zeros or an empty string.
 */
#include "areffect/engine/base/utils/ar_utils.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <strings.h>

namespace ae::utils {
namespace {

std::string trimmed(const std::string& s) {
  size_t begin = 0;
  size_t end = s.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
  return s.substr(begin, end - begin);
}

// Calls store(i, trimmed field) for up to `count` fields. A trailing comma
// opens no further field.
template <class Store>
void for_fields(const char* text, size_t count, Store store) {
  if (text == nullptr) return;
  const std::string all(text);
  size_t pos = 0;
  // An empty field in the middle still counts: "1,,3" stores "1", "" and "3", which parse_fields
  // turns into 1, 0 and 3. After "1," pos equals the size and the walk ends.
  for (size_t i = 0; i < count && pos < all.size(); ++i) {
    size_t comma = all.find(',', pos);
    if (comma == std::string::npos) comma = all.size();
    store(i, trimmed(all.substr(pos, comma - pos)));
    pos = comma + 1;
  }
}

// Writes up to `count` fields into out[0..); entries without a field keep
// their value.
void parse_fields(const char* text, float* out, size_t count) {
  for_fields(text, count, [out](size_t i, const std::string& field) {
    out[i] = static_cast<float>(std::atof(field.c_str()));
  });
}

std::string float_text(float v) {
  // Large enough for any finite float: the longest has a sign, 39 digits, the point and 6
  // decimals, 47 characters in all.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
  return buf;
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

float parse_float_from_str(const char* text) {
  float v = 0;
  parse_fields(text, &v, 1);
  return v;
}

int parse_int_from_str(const char* text) {
  int v = 0;
  for_fields(text, 1, [&v](size_t, const std::string& field) { v = std::atoi(field.c_str()); });
  return v;
}

glm::quat parse_quat_from_str(const char* text) {
  float v[4] = {0, 0, 0, 1};
  parse_fields(text, v, 4);
  return glm::quat(v[3], v[0], v[1], v[2]);  // glm takes w first
}

void parse_float_array_from_str(const char* text, float* out, int count) {
  if (out == nullptr) return;
  // A count below 1 still writes one field, so out must have room for at least one float.
  parse_fields(text, out, static_cast<size_t>(count < 1 ? 1 : count));
}

std::string vec3_to_string(const glm::vec3& v) {
  return float_text(v.x) + "," + float_text(v.y) + "," + float_text(v.z);
}

std::string mat4_to_string(const glm::mat4& m) {
  std::string out;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      if (!out.empty()) out += ',';
      // glm indexes the column first, so the swapped indices are what makes the output run along
      // the rows.
      out += float_text(m[col][row]);
    }
  }
  return out;
}

int bkdr_hash(const char* text) {
  uint32_t h = 0;
  if (text != nullptr) {
    for (const char* p = text; *p != 0; ++p) {
      // Going through signed char gives the same hash on platforms where plain char is unsigned.
      // Unsigned arithmetic makes the overflow wrap in a defined way. For "ab" the steps are 97,
      // then 97 * 131 + 98 = 12805.
      h = h * 131u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    }
  }
  return static_cast<int>(h & 0x7FFFFFFFu);
}

std::string& trim(std::string& s) {
  s = trimmed(s);
  return s;
}

bool strtrimcasecmp(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == nullptr && b == nullptr;
  return strcasecmp(trimmed(a).c_str(), trimmed(b).c_str()) == 0;
}

void split(char* text, const char* separators, std::vector<std::string>& out) {
  if (text == nullptr || separators == nullptr) return;
  char* state = nullptr;
  // strtok_r overwrites the separators in text with zeros and skips runs of them: "a,,b" gives "a"
  // and "b", where split_string also returns the empty piece between.
  for (char* token = strtok_r(text, separators, &state); token != nullptr;
       token = strtok_r(nullptr, separators, &state)) {
    out.emplace_back(token);
  }
}

std::string& trim_r_n(std::string& s, size_t start) {
  while (start < s.size()) {
    const size_t at = s.find_first_of("\t\r", start);
    if (at == std::string::npos) break;
    s.erase(at, 1);
    // The first hit opens the whole string to the search, including the part before start.
    start = 0;
  }
  return s;
}

std::string insert_sub_string(const std::string& text, const std::string& insertion,
                              const std::string& set) {
  if (set.empty()) return text;
  // `set` is a set of characters, not a substring: inserting "_2x" into "res/a.png" with the set
  // "." gives "res/a_2x.png".
  const size_t at = text.find_last_of(set);
  if (at == std::string::npos) return text;
  std::string out = text;
  out.insert(at, insertion);
  return out;
}

void split_filename(const std::string& path, std::string& name, std::string& folder) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    name = path;
    folder.clear();
    return;
  }
  // folder is written before path is read for the last time, so the two must not be the same
  // string.
  folder = path.substr(0, slash + 1);
  name = path.substr(slash + 1);
}

void split_base_filename(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    base = name;
    extension.clear();
    return;
  }
  // Only the last dot counts: "a.tar.gz" gives "a.tar" and "gz", and ".cfg" gives an empty base
  // with the extension "cfg".
  base = name.substr(0, dot);
  extension = name.substr(dot + 1);
}

PathParts split_file_info(const std::string& path) {
  PathParts parts;
  std::string name;
  // Taking the folder off first keeps its dots out of the extension: "v1.2/readme" has the base
  // "readme" and no extension.
  split_filename(path, name, parts.folder);
  split_base_filename(name, parts.base, parts.extension);
  return parts;
}

void split_parent_dir(const std::string& path, std::string& folder) {
  const size_t slash = path.rfind('/');
  // A path that already ends in '/' comes back unchanged, so repeated calls do not climb the tree.
  folder = slash == std::string::npos ? path : path.substr(0, slash + 1);
}

std::vector<std::string> split_string(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t pos = 0;
  for (;;) {
    const size_t at = text.find(separator, pos);
    if (at == std::string::npos) break;
    pieces.push_back(text.substr(pos, at - pos));
    pos = at + 1;
  }
  pieces.push_back(text.substr(pos));
  return pieces;
}

void remove_prefix_filedir(std::string& path) {
  std::string name;
  std::string folder;
  split_filename(path, name, folder);
  path = name;
}

std::string remove_prefix_filedir_windows(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}

void file2string(const char* path, std::string* out) {
  if (out == nullptr) return;
  out->clear();
  if (path == nullptr) return;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return;
  // Collected apart from *out, which stays empty unless the whole read succeeds.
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
