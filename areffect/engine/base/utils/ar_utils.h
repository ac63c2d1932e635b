#pragma once

#include <string>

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

// The whole file, byte for byte, into *out; empty when the path is missing or
// the file cannot be read.
void file2string(const char* path, std::string* out);

}  // namespace ae::utils
