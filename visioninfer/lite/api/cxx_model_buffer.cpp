/*
 * Holds the program and parameter bytes of a model as two owned strings and checks them when they
 * are read, not when they are stored.
 */
#include "visioninfer/lite/api/cxx_model_buffer.h"

#include "visioninfer/lite/core/place.h"

namespace varsok::lite_api {

// The explicit lengths copy zero bytes too, where a plain C string would end at the first.
CxxModelBuffer::CxxModelBuffer(const char* program_buffer, size_t program_buffer_size,
                               const char* params_buffer, size_t params_buffer_size)
    : program_(program_buffer, program_buffer_size), params_(params_buffer, params_buffer_size) {}

// Takes over the given strings by move.
CxxModelBuffer::CxxModelBuffer(std::string&& program_buffer, std::string&& params_buffer)
    : program_(std::move(program_buffer)), params_(std::move(params_buffer)) {}

const std::string& CxxModelBuffer::get_program() const {
  lite::Check(!program_.empty());
  return program_;
}

const std::string& CxxModelBuffer::get_params() const {
  lite::Check(!params_.empty());
  return params_;
}

bool CxxModelBuffer::is_empty() const {
  lite::Check(program_.empty() == params_.empty());
  return program_.empty();
}

}  // namespace varsok::lite_api
