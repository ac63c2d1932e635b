#pragma once
// A model kept in memory as its two parts, program and parameters; both hold
// raw bytes and may contain zero bytes.

#include <cstddef>
#include <string>

namespace varsok::lite_api {

class CxxModelBuffer {
 public:
  CxxModelBuffer() = default;
  CxxModelBuffer(const char* program_buffer, size_t program_buffer_size, const char* params_buffer,
                 size_t params_buffer_size);
  CxxModelBuffer(std::string&& program_buffer, std::string&& params_buffer);

  // Each throws std::exception when its part is empty.
  const std::string& get_program() const;
  const std::string& get_params() const;
  // true when both parts are empty; throws when exactly one is.
  bool is_empty() const;

 private:
  std::string program_;
  std::string params_;
};

}  // namespace varsok::lite_api
