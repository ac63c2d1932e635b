#pragma once
// The scheme handler that re-issues a web view's http and https loads through
// the shared URL session. What is here so far: rebuilding a response into a
// form the web view accepts, which the earlier-system handler shares.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/url_response.h"

namespace webproxy {

class QZPWKURLSESchemeHandler {
 public:
  // A new response: HEIC content is announced as JPEG (the data is passed on
  // as it came), and a missing content type is rebuilt from MIME type and
  // text encoding. Null in, null out.
  static std::shared_ptr<const foundation::URLResponse> reConfigurationResponse(
      const foundation::URLResponse* response);
  // "type; charset=enc", "type", "charset=enc", or nothing.
  static std::optional<std::string> getContentTypeFromResponse(const foundation::URLResponse& response);
  // The HTTP version the response arrived in, through the platform's private
  // entry point; nothing when that is absent.
  static std::optional<std::string> getHTTPVersion(const foundation::HTTPURLResponse& response);
  // The entry point's name, kept as Base64 text and decoded once.
  static const std::string& wkGetHttpResponse();
};

// The private entry point getHTTPVersion calls: the version text of a
// response's message, or null. Registered under wkGetHttpResponse()'s name.
using HTTPVersionFunction = const char* (*)(const foundation::HTTPURLResponse&);

}  // namespace webproxy
