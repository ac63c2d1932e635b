#include "platform/foundation/private_functions.h"
#include "webproxy/vqasv_base64/vqasv_base64.h"
#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

namespace webproxy {
namespace {

using foundation::HeaderFields;

// The content type under "Content-Type", else under "content-type".
const std::string* contentType(const HeaderFields& h) {
  auto it = h.find("Content-Type");
  if (it == h.end()) it = h.find("content-type");
  return it == h.end() ? nullptr : &it->second;
}

}  // namespace

const std::string& QZPWKSchemeHandlerBase::wkGetHttpResponse() {
  // "_CFHTTPMessageCopyVersionOfResponse", kept encoded like the other private names.
  static const std::string name =
      VQASVBase64::decodeString("X0NGSFRUUE1lc3NhZ2VDb3B5VmVyc2lvbk9mUmVzcG9uc2U=").value_or("");
  return name;
}

std::optional<std::string> QZPWKSchemeHandlerBase::getContentTypeFromResponse(
    const foundation::URLResponse& response) {
  const std::string& mime = response.MIMEType();
  const std::string& encoding = response.textEncodingName();
  if (!mime.empty() && !encoding.empty()) return mime + "; charset=" + encoding;
  if (!mime.empty()) return mime;
  if (!encoding.empty()) return "charset=" + encoding;
  return std::nullopt;
}

std::optional<std::string> QZPWKSchemeHandlerBase::getHTTPVersion(
    const foundation::HTTPURLResponse& response) {
  auto fn = reinterpret_cast<HTTPVersionFunction>(foundation::lookupPrivateFunction(wkGetHttpResponse()));
  if (!fn) return std::nullopt;
  const char* version = fn(response);
  if (!version || !*version) return std::nullopt;
  return std::string(version);
}

std::shared_ptr<const foundation::URLResponse> QZPWKSchemeHandlerBase::reConfigurationResponse(
    const foundation::URLResponse* response) {
  if (!response) return nullptr;
  const auto* http = dynamic_cast<const foundation::HTTPURLResponse*>(response);
  if (!http) {
    return std::make_shared<foundation::URLResponse>(response->url(), response->MIMEType(),
                                                     response->expectedContentLength(),
                                                     response->textEncodingName());
  }
  if (!http->allHeaderFields() || !http->url())
    return std::make_shared<foundation::HTTPURLResponse>(*http);
  HeaderFields headers = *http->allHeaderFields();
  const std::string* type = contentType(headers);
  if (type && type->find("image/heic") != std::string::npos) {
    headers["Content-Type"] = "image/jpeg";
  } else if (!http->MIMEType().empty() && (!type || type->empty())) {
    if (auto rebuilt = getContentTypeFromResponse(*http)) headers["Content-Type"] = *rebuilt;
  }
  return std::make_shared<foundation::HTTPURLResponse>(*http->url(), http->statusCode(),
                                                       getHTTPVersion(*http), std::move(headers));
}

}  // namespace webproxy
