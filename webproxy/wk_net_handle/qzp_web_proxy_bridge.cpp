#include "webproxy/wk_net_handle/qzp_web_proxy_bridge.h"

#include <new>

#include "platform/dispatch/queue.h"
#include "platform/foundation/http_cookie.h"
#include "platform/foundation/percent_coding.h"
#include "webproxy/vqasv_foundation/vqasv_safe_method.h"
#include "webproxy/wk_cookie_sync/wk_cookie_sync_manage.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

namespace webproxy {

const char* const kProxyMessageNames[7] = {
    "HSWebProxyBridge",
    "VQAWKWebViewNoBodyRequest",
    "VQAWKWebViewSyncCookieProtocol",
    "VQAWkWebViewJsRunError",
    "VQAWkWebViewNetWorkHandleSleep",
    "VQAWkWebViewNetWorkHandleOpen",
    "VQAWkWebViewNetWorkHandleClose",
};

namespace {

bool flag(const Dictionary& d, const char* key, bool* present = nullptr) {
  const Value* v = d.find(key);
  if (present) *present = v != nullptr;
  return v && v->boolValue();
}

}  // namespace

void QZPWebProxyBridge::userContentControllerDidReceiveScriptMessage(
    webkit::WKUserContentController&, const webkit::WKScriptMessage& message) {
  const std::string& name = message.name;
  // A message memory cannot hold fails alone (a body's request with it, where the body is
  // filed); the page and the process go on to the next one.
  try {
    if (name == kProxyMessageNames[0]) {
      dispatchScrpitMessage(message);
    } else if (name == kProxyMessageNames[2]) {
      if (!VQASVSafeMethod::checkValidDictionary(&message.body)) return;
      std::string host = message.frameInfo.requestURL ? message.frameInfo.requestURL->host() : "";
      auto body = *message.body.dictionary();
      dispatch::globalAsync(dispatch::GlobalPriority::kDefault,
                            [body = std::move(body), host = std::move(host)] {
                              // The bridge keeps no state, so none has to outlive it.
                              QZPWebProxyBridge().handleCookieScriptMessage(body, host);
                            });
    } else if (name == kProxyMessageNames[3]) {
      handleWkWebViewJsRunError(message);
    } else if (name == kProxyMessageNames[4]) {
      handleWkWebViewNetWorkHandleSleep(message);
    } else if (name == kProxyMessageNames[5]) {
      handleWkWebViewNetWorkHandleOpen(message);
    } else if (name == kProxyMessageNames[6]) {
      handleWkWebViewNetWorkHandleClose(message);
    }
  } catch (const std::bad_alloc&) {
  }
}

void QZPWebProxyBridge::handleCookieScriptMessage(const Dictionary& body,
                                                  const std::string& frameHost) const {
  const std::string* type = validStringForKey(body, "type");
  if (!type || *type != "wksSyncToNa") return;
  // A report memory cannot hold sets no cookie; the queue's thread, where this runs, goes on.
  try {
    WKCookieSyncManage::setCookieToNAWithDic(body, frameHost);
  } catch (const std::bad_alloc&) {
  }
}

// Status messages are accepted and change nothing.
void QZPWebProxyBridge::handleWkWebViewJsRunError(const webkit::WKScriptMessage&) const {}
void QZPWebProxyBridge::handleWkWebViewNetWorkHandleSleep(const webkit::WKScriptMessage&) const {}
void QZPWebProxyBridge::handleWkWebViewNetWorkHandleOpen(const webkit::WKScriptMessage&) const {}
void QZPWebProxyBridge::handleWkWebViewNetWorkHandleClose(const webkit::WKScriptMessage&) const {}

void QZPWebProxyBridge::dispatchScrpitMessage(const webkit::WKScriptMessage& message) const {
  auto& store = QZPWKPostDataManager::sharedInstance();
  if (!VQASVSafeMethod::checkValidDictionary(&message.body)) return;
  const Dictionary& body = *message.body.dictionary();
  const std::string* url = validStringForKey(body, "url");
  if (!url) return;
  // The store key is the request's URL, which the page sent percent-encoded;
  // text that does not decode names none.
  const std::optional<std::string> key = foundation::removingPercentEncoding(*url);
  if (!key) return;
  bool present = false;
  if (flag(body, "delay", &present) && present) {
    try {
      store.setDelayBodyForURL(message.body, *key);
    } catch (const std::bad_alloc&) {
      // Not parked, the task it announces would go out without its body: it fails instead.
      store.setBodyLostForURL(*key);
    }
    return;
  }
  if (validStringForKey(body, "error")) {
    // Files nothing; a request parked for the body it announced would wait for ever, so it fails.
    store.setAnnouncedBodyNotCapturedForURL(*key);
    return;
  }
  const bool slice = flag(body, "slice");
  if (slice) {
    bool completePresent = false;
    bool complete = flag(body, "requestDataComplete", &completePresent);
    if (completePresent && !complete) {
      try {
        store.setSliceDataForURL(message.body, *url);
      } catch (const std::bad_alloc&) {
        store.loseSliceDataWithURL(*url);
      }
      return;
    }
  }
  // A body memory cannot hold fails its request; the page and the process go on.
  try {
    fileBody(message, *key, slice);
  } catch (const std::bad_alloc&) {
    if (slice) store.deleteSliceDataWithURL(*key);
    store.setBodyLostForURL(*key);
  }
}

void QZPWebProxyBridge::fileBody(const webkit::WKScriptMessage& message, const std::string& key,
                                 bool slice) const {
  auto& store = QZPWKPostDataManager::sharedInstance();
  const Dictionary& body = *message.body.dictionary();
  Value data;
  if (slice) {
    bool lost = false;
    auto gathered = store.getSliceDataWithURL(key, &lost);
    store.deleteSliceDataWithURL(key);
    if (lost) {
      store.setBodyLostForURL(key);
      return;
    }
    if (gathered) data = Value(std::move(*gathered));
  } else if (const Value* d = body.find("data")) {
    data = *d;
  }
  Dictionary record = body;
  std::optional<std::string> bytes;
  const std::string* enctype = validStringForKey(body, "enctype");
  if (validStringForKey(body, "blob")) {
    bytes = buildBlobBodyData(data);
  } else if (enctype && *enctype == "multipart/form-data") {
    std::string boundary = generateUniqueBoundaryString();
    bytes = buildFormDataBodyBoundary(data, boundary);
    size_t length = bytes ? bytes->size() : 0;
    if (!bytes || bytes->empty()) bytes.reset();
    record.set("Content-Length", std::to_string(length));
    record.set("boundary", boundary);
  } else if (enctype && *enctype == "text/plain") {
    bytes = buildTextPlainBody(data);
  } else {
    bytes = buildCommonBodyDataEncodeType(data, body.find("encodeType"));
  }
  if (bytes)
    record.set("data", foundation::Bytes{std::move(*bytes)});
  else
    record.erase("data");
  if (record.empty()) return;
  // The Cookie head is the request's site's own: a frame of another site may hand over a body
  // (a form posted across sites), never cookies for it. The store compares the frame's site with
  // the request's own host when it writes the head; a message without a frame gives none.
  if (message.frameInfo.requestURL)
    record.set("mainDocURL", message.frameInfo.requestURL->absoluteString());
  else
    record.erase("cookie");
  if (const Value* type = body.find("requestType")) record.set("requestType", *type);
  store.setDictonaryForURL(Value(std::move(record)), key);
}

}  // namespace webproxy
