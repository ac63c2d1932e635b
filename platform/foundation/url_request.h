#pragma once
// A URL request as the web view hands it over and the URL session sends it:
// URL, method, header fields, body, and the main document it belongs to.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/http_cookie.h"
#include "platform/foundation/input_stream.h"
#include "platform/foundation/url.h"

namespace foundation {

class URLRequest {
 public:
  URLRequest() = default;
  explicit URLRequest(std::optional<URL> url) : url_(std::move(url)) {}

  const std::optional<URL>& url() const { return url_; }
  void setURL(std::optional<URL> url) { url_ = std::move(url); }
  // "GET" unless set.
  const std::string& HTTPMethod() const { return method_; }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }
  const HeaderFields& allHTTPHeaderFields() const { return headers_; }
  // Field names compare without case.
  const std::string* valueForHTTPHeaderField(std::string_view name) const;
  // Replaces the field; nullopt removes it.
  void setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view name);
  // Appends to a present field after a comma, as HTTP lists are joined.
  void addValueForHTTPHeaderField(const std::string& value, std::string_view name);
  // A request carries its body as bytes or as a stream, never both: setting
  // either drops the other.
  const std::optional<std::string>& HTTPBody() const { return body_; }
  void setHTTPBody(std::optional<std::string> body) {
    body_ = std::move(body);
    bodyStream_.reset();
  }
  const std::shared_ptr<InputStream>& HTTPBodyStream() const { return bodyStream_; }
  void setHTTPBodyStream(std::shared_ptr<InputStream> stream) {
    bodyStream_ = std::move(stream);
    body_.reset();
  }
  const std::optional<URL>& mainDocumentURL() const { return mainDocumentURL_; }
  void setMainDocumentURL(std::optional<URL> url) { mainDocumentURL_ = std::move(url); }

 private:
  std::optional<URL> url_;
  std::string method_ = "GET";
  HeaderFields headers_;
  std::optional<std::string> body_;
  std::shared_ptr<InputStream> bodyStream_;
  std::optional<URL> mainDocumentURL_;
};

}  // namespace foundation
