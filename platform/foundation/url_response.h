#pragma once
// Responses as the URL session reports them: a plain one, and an HTTP one with
// its status, header fields and the HTTP version it arrived in.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/url.h"

namespace foundation {

class URLResponse {
 public:
  URLResponse() = default;
  URLResponse(std::optional<URL> url, std::string mimeType, int64_t expectedContentLength,
              std::string textEncodingName)
      : url_(std::move(url)),
        mimeType_(std::move(mimeType)),
        expectedContentLength_(expectedContentLength),
        textEncodingName_(std::move(textEncodingName)) {}
  virtual ~URLResponse() = default;

  const std::optional<URL>& url() const { return url_; }
  // Empty when unknown.
  const std::string& MIMEType() const { return mimeType_; }
  // -1 when unknown.
  int64_t expectedContentLength() const { return expectedContentLength_; }
  const std::string& textEncodingName() const { return textEncodingName_; }

 private:
  std::optional<URL> url_;
  std::string mimeType_;
  int64_t expectedContentLength_ = -1;
  std::string textEncodingName_;
};

class HTTPURLResponse : public URLResponse {
 public:
  // MIME type, length and text encoding come from the header fields, unless
  // given: a session that sniffed the type of a body without one names it.
  HTTPURLResponse(URL url, int statusCode, std::optional<std::string> httpVersion,
                  std::optional<HeaderFields> headerFields,
                  std::optional<std::string> mimeType = std::nullopt,
                  std::optional<std::string> textEncodingName = std::nullopt);

  int statusCode() const { return statusCode_; }
  // Nullopt when the response carried no header dictionary at all.
  const std::optional<HeaderFields>& allHeaderFields() const { return headers_; }
  const std::optional<std::string>& httpVersion() const { return httpVersion_; }

 private:
  int statusCode_;
  std::optional<std::string> httpVersion_;
  std::optional<HeaderFields> headers_;
};

}  // namespace foundation
