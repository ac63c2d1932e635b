#pragma once
// The text form of a signalling reply or notify, as the service stores it
// inside other messages: a first line "super version type seq", "key:value"
// head lines, an empty line and the body.
#include <optional>
#include <string>

#include "app/services/host_api/host_api_records.h"

class BaseResponseUtil {
 public:
  // None for an empty text or a malformed first line. A head line is split
  // at its first colon; one without a colon is logged and skipped, as is
  // the field of a code or length that is no decimal number.
  static std::optional<BaseResponse> createResponse(const std::string& text);
};
