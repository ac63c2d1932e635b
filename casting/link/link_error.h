#pragma once
// The error objects of the link: a domain, a negative code and the message
// under "errorInfo". They travel to delegates; nothing here is thrown.
#include <cstdint>
#include <string>

#include "casting/session/cast_error.h"

namespace casting {

inline constexpr const char* kMVTolmConnectionErrorDomain = "MVTolmConnectionErrorDomain";
inline constexpr const char* kMVTolmPassthErrorDomain = "MVTolmPassthErrorDomain";
inline constexpr const char* kMVTolmPlayerErrorDomain = "MVTolmPlayerErrorDomain";

inline LinkError connectionError(int64_t code, std::string info) {
  return {kMVTolmConnectionErrorDomain, code, std::move(info)};
}
inline LinkError passthError(int64_t code, std::string info) {
  return {kMVTolmPassthErrorDomain, code, std::move(info)};
}

}  // namespace casting
