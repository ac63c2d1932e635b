// A script message from a page: the first line is the handler name, the rest
// a JSON body. It goes through the bridge, then a task starts on its URL and
// takes whatever body was filed.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/percent_coding.h"
#include "webproxy/wk_net_handle/qzp_web_proxy_bridge.h"
#include "webproxy/test_tools/json_value.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

namespace {

using foundation::Value;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string name(in.substr(0, nl));
  std::string_view json = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
  auto parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded()) return 0;
  Value body = proxy_test::toValue(parsed);

  auto& store = webproxy::QZPWKPostDataManager::sharedInstance();
  webkit::WKUserContentController controller;
  webproxy::QZPWebProxyBridge bridge;
  webkit::WKScriptMessage message{name, body, {true, foundation::URL::fromString("http://h/page")}};
  bridge.userContentControllerDidReceiveScriptMessage(controller, message);

  const foundation::Dictionary* d = body.dictionary();
  const Value* url = d ? d->find("url") : nullptr;
  if (url && url->text()) {
    auto decoded = foundation::removingPercentEncoding(*url->text());
    if (decoded) {
      foundation::URLRequest request(foundation::URL::fromString(*decoded));
      request.setHTTPMethod("POST");
      store.buildPostRequestBodyForRequest(request);
      const std::string* length = request.valueForHTTPHeaderField("Content-Length");
      // Outside multipart the declared length is the body's.
      const std::string* type = request.valueForHTTPHeaderField("Content-Type");
      bool multipart = type && type->rfind("multipart/form-data", 0) == 0;
      if (length && !multipart &&
          *length != std::to_string(request.HTTPBody() ? request.HTTPBody()->size() : 0))
        abort();
    }
  }
  store.resetForTesting();
  return 0;
}
