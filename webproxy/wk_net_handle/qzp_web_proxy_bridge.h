#pragma once
// The script message bridge's body encoders: they turn the "data" of a body
// message (a text, a list of texts or a dictionary of texts) into the bytes
// the page would have sent. They keep no state and run on any thread.
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/value.h"
#include "platform/webkit/web_view.h"

namespace webproxy {

// The message names the page script posts under, in registration order.
extern const char* const kProxyMessageNames[7];

// One per registration; serves all seven names. Messages arrive on the main
// thread. The encoders below turn a body message's "data" into bytes.
class QZPWebProxyBridge : public webkit::WKScriptMessageHandler {
 public:
  void userContentControllerDidReceiveScriptMessage(webkit::WKUserContentController& controller,
                                                    const webkit::WKScriptMessage& message) override;
  // Files a captured body with the request body store.
  void dispatchScrpitMessage(const webkit::WKScriptMessage& message) const;
  // `frameHost`: the host of the frame that reported the cookie.
  void handleCookieScriptMessage(const foundation::Dictionary& body, const std::string& frameHost) const;
  void handleWkWebViewJsRunError(const webkit::WKScriptMessage& message) const;
  void handleWkWebViewNetWorkHandleSleep(const webkit::WKScriptMessage& message) const;
  void handleWkWebViewNetWorkHandleOpen(const webkit::WKScriptMessage& message) const;
  void handleWkWebViewNetWorkHandleClose(const webkit::WKScriptMessage& message) const;

  // URL-encoded form body; `encodeType` "GBK" re-escapes a list body in
  // GB 18030. Nothing for a value of another kind.
  std::optional<std::string> buildCommonBodyDataEncodeType(const foundation::Value& data,
                                                 const foundation::Value* encodeType) const;
  // The same shapes joined by "\r\n".
  std::optional<std::string> buildTextPlainBody(const foundation::Value& data) const;
  // Base64 of a text, or of a list's first element; characters outside the
  // alphabet are skipped. Nothing for empty or undecodable text.
  std::optional<std::string> buildBlobBodyData(const foundation::Value& data) const;
  // Nothing unless `data` is a non-empty list.
  std::optional<std::string> buildFormDataBodyBoundary(const foundation::Value& data,
                                               std::string_view boundary) const;
  // "----WebKitFormBoundary" and 16 characters from the system's random source.
  std::string generateUniqueBoundaryString() const;
  std::string addBoundaryToMultiPartHeaderLast(std::string_view boundary, bool last) const;
  // "a=1&b=2" into a dictionary; a later key overwrites an earlier one.
  foundation::Dictionary paramsWithURLArguments(std::string_view text) const;

 private:
  // Builds a whole body (or the one the slices gathered) and files its record.
  void fileBody(const webkit::WKScriptMessage& message, const std::string& key, bool slice) const;
};

}  // namespace webproxy
