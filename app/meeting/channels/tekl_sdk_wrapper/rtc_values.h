#pragma once
// Typed reads of the values the RTC engine plugin sends: a missing key or a
// value of another kind is an RtcAnswerTypeError that names the key. An
// integer where a floating-point number is due counts as another kind.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"

// A value from the plugin is not of the kind the channel contract defines.
class RtcAnswerTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace rtc_values {

const channels::EncodableMap& asMap(const channels::EncodableValue& value, const std::string& what);
const channels::EncodableList& asList(const channels::EncodableValue& value,
                                      const std::string& what);
int64_t readInt(const channels::EncodableMap& map, const char* key);
double readDouble(const channels::EncodableMap& map, const char* key);
bool readBool(const channels::EncodableMap& map, const char* key);
std::string readText(const channels::EncodableMap& map, const char* key);
const channels::EncodableMap& readMap(const channels::EncodableMap& map, const char* key);
const channels::EncodableList& readList(const channels::EncodableMap& map, const char* key);
bool isInt(const channels::EncodableValue& value);

}  // namespace rtc_values
