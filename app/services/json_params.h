#pragma once
// Reading the JSON parameters of host messages: stated types are checked,
// and a value of another type is an error rather than a silent default.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/channels/encodable_value.h"

// Parameters that are not what the message defines.
class HostMessageFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Absent parameters read as the empty text, which is not JSON: both fail.
nlohmann::ordered_json parseParams(const std::optional<std::string>& params);
// The parameters as an object (HostMessageFormatError otherwise).
nlohmann::ordered_json parseObjectParams(const std::optional<std::string>& params);

// Absent or null give the default (or nullopt); another type is an error.
int64_t intOr(const nlohmann::ordered_json& object, const char* key, int64_t defaultValue);
std::optional<int64_t> optInt(const nlohmann::ordered_json& object, const char* key);
// The value as an integer; a value of another kind (a real, also one no integer holds, or a
// text) fails with HostMessageFormatError naming `what`.
int64_t integerOf(const nlohmann::ordered_json& value, const char* what);
std::string textOr(const nlohmann::ordered_json& object, const char* key,
                   const std::string& defaultValue);
std::optional<std::string> optText(const nlohmann::ordered_json& object, const char* key);
std::optional<bool> optBool(const nlohmann::ordered_json& object, const char* key);
// A list of texts; an element of another type is an error.
std::optional<std::vector<std::string>> optTextList(const nlohmann::ordered_json& object,
                                                    const char* key);
// A list whose elements must all be objects.
std::vector<nlohmann::ordered_json> objectList(const nlohmann::ordered_json& value,
                                               const char* what);

// A JSON value as a codec value (integers as int64, maps in their order).
channels::EncodableValue toEncodable(const nlohmann::ordered_json& value);
// A codec value as JSON; a map key that is not a text, or a record, is a
// HostMessageFormatError.
nlohmann::ordered_json fromEncodable(const channels::EncodableValue& value);
