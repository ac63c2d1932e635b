#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace ae::utils {

// Comma-separated numbers, each field trimmed and read as with atof: a field
// without a leading number reads 0, a missing field leaves 0, extra fields are
// ignored. A null text gives the zero vector; nothing is reported.
glm::vec2 parse_vec2_from_str(const char* text);
glm::vec3 parse_vec3_from_str(const char* text);
glm::vec4 parse_vec4_from_str(const char* text);
// The first field; 0 for a null text.
float parse_float_from_str(const char* text);
int parse_int_from_str(const char* text);  // the field read as with atoi
// Fields in the order x, y, z, w; a null text or missing fields keep the
// identity's components (0, 0, 0, 1).
glm::quat parse_quat_from_str(const char* text);
// Writes field i to out[i] for up to max(count, 1) fields; entries without a
// field are left as they are.
void parse_float_array_from_str(const char* text, float* out, int count);

// "%f" components joined by ",".
std::string vec3_to_string(const glm::vec3& v);
// The 16 elements in "%f" form, row by row of the mathematical matrix.
std::string mat4_to_string(const glm::mat4& m);

// BKDR hash with seed 131 over the bytes read as signed chars; the top bit
// of the result is cleared. Null and "" give 0.
int bkdr_hash(const char* text);
// Trailing, then leading white space (the isspace set); returns s.
std::string& trim(std::string& s);
// Trimmed copies equal regardless of case; two nulls are equal, one is not.
bool strtrimcasecmp(const char* a, const char* b);
// Appends the non-empty tokens of text split at any of the separator
// characters; text is written to.
void split(char* text, const char* separators, std::vector<std::string>& out);
// When a tab or carriage return lies at or after start, every tab and
// carriage return of the string goes; otherwise it stays as it is.
std::string& trim_r_n(std::string& s, size_t start);
// The insertion placed before the last character of text that is in `set`;
// text unchanged when none is (or the set is empty).
std::string insert_sub_string(const std::string& text, const std::string& insertion,
                              const std::string& set);

// Paths use '/' only.
struct PathParts {
  std::string folder;  // with its trailing '/', "" without one
  std::string base;
  std::string extension;  // without the dot
};
// At the last '/': folder up to and including it, name the rest; without one
// name is the whole path and folder "".
void split_filename(const std::string& path, std::string& name, std::string& folder);
// At the last '.'; without one base is the whole name and extension "".
void split_base_filename(const std::string& name, std::string& base, std::string& extension);
PathParts split_file_info(const std::string& path);
// Up to and including the last '/', or the whole path without one.
void split_parent_dir(const std::string& path, std::string& folder);
// Pieces between separators, empty ones included: always one more piece than
// there are separators.
std::vector<std::string> split_string(const std::string& text, char separator);
// The part after the last '/', in place (unchanged without one).
void remove_prefix_filedir(std::string& path);
// The part after the last backslash, or the whole path without one.
std::string remove_prefix_filedir_windows(const std::string& path);

// The whole file, byte for byte, into *out; empty when the path is missing or
// the file cannot be read.
void file2string(const char* path, std::string* out);

}  // namespace ae::utils
