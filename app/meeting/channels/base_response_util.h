#pragma once
// The text form of a signalling reply or notify, as the service stores it
// inside other messages: a first line "super version type seq", "key:value"
// head lines, an empty line and the body.
#include <optional>
#include <string>

#include "app/services/host_api/host_api_records.h"

class BaseResponseUtil {
 public:
  // None for an empty text or a malformed first line. A head line other
  // than one "key:value" pair is logged and skipped. A sequence number,
  // code or content length that is no decimal integer throws
  // SignallingFormatError.
  static std::optional<BaseResponse> createResponse(const std::string& text);
};
