#pragma once
// Replies and notifies as the protocol processors read them, with the small
// parsers their entities use.
#include <QDomDocument>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/services/host_api/host_api_records.h"

// A body or content that is not well-formed XML.
class XmlParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class BaseWrapperResponse : public BaseResponse {
 public:
  explicit BaseWrapperResponse(const BaseResponse& response) : BaseResponse(response) {}
  // 0 for null or empty, else the integer (FormatError otherwise).
  static int64_t stringToInt(const std::optional<std::string>& text);
  // The default for null or empty, else whether the integer is at least 1.
  static bool stringToBool(const std::optional<std::string>& text, bool defaultValue = false);
};

class BaseWrapperNotifyResponse : public BaseResponse {
 public:
  explicit BaseWrapperNotifyResponse(const BaseResponse& response) : BaseResponse(response) {}
  // The body as an XML document; null for a null or empty body.
  std::optional<QDomDocument> parse() const;
  static std::optional<QDomDocument> parseContent(const std::string& text);
  int64_t getHeadIntValue(const std::string& key, int64_t defaultValue = 0) const;
  static int64_t stringToInt(const std::optional<std::string>& text, int64_t defaultValue = 0);
  // True only for a non-empty text whose integer is above 0.
  static bool stringToBool(const std::optional<std::string>& text);
  // "superCommand:command".
  std::string key() const;
};
