#pragma once
// The web view the host creates instead of a plain one when its URL protocol
// classes are to see every request: its http and https loads go through one
// scheme handler over the app's URL session, and the page script with its
// message bridge brings back the request bodies the engine leaves out.
#include <memory>
#include <string>

#include "platform/webkit/web_view.h"
#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

namespace webproxy {

struct CGRect {
  double x = 0, y = 0, width = 0, height = 0;
};

class QZPBASEWKWebView : public webkit::WKWebView {
 public:
  // Null when the platform's initialiser fails. An empty class list gives a
  // web view that loads through the engine's own stack. Main thread.
  static std::shared_ptr<QZPBASEWKWebView> initWithFrameConfigurationForNetHandleUrlProtocolClassArray(
      CGRect frame, webkit::WKWebViewConfiguration& configuration, const ProtocolClassArray& urlProtocolClassArray);

  // Class set-up, once per process: the engine no longer claims http and
  // https, so a handler can be set for them.
  static void initialize();
  // The body "handlesURLScheme:" runs after the set-up.
  static bool HS_handlesURLScheme(const std::string& scheme);
  // The engine class the set-up configures, decoded once.
  static const std::string& getWebView();

  QZPBASEWKWebView(CGRect frame, const webkit::WKWebViewConfiguration& configuration)
      : webkit::WKWebView(configuration), frame_(frame) {}
  const CGRect& frame() const { return frame_; }

 private:
  CGRect frame_;
};

}  // namespace webproxy
