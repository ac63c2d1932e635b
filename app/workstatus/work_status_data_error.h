#pragma once
// Work-status data from the host or the service that is not what it should
// be: the handling of that message or route stops, and the error goes where
// the engine's uncaught errors go.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

class WorkStatusDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A whole decimal integer with an optional leading minus; none otherwise
// (blanks, signs in the middle, fractions, overflow).
std::optional<int64_t> decimalInteger(std::string_view text);
