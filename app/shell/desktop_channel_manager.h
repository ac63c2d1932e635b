#pragma once
// Joins the engine's window to the host: first receiver of every host
// message of the engine (the shell's own events, the events of other
// modules, the rest to the general dispatcher), and the window's requests to
// the host (frames, float pages, tooltips, cursor, dragging, URLs, page ready).
#include <qcoro/qcorotask.h>

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/channels/encodable_value.h"

// An answer of the host that is not what the request defines.
class HostAnswerFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WindowFrameRequest {
  std::optional<double> left, top, width, height;
  std::optional<QSizeF> minSize;
  bool center = false;
  bool animate = false;
  std::string page;
  // Width and height go as whole numbers (integers), for pages that round them up.
  bool wholeSize = false;
};

struct FloatPageOptions {
  NativeEventHandler handler;
  bool keyWindow = false;
  std::optional<std::vector<std::string>> listenMethods;
  bool modal = false;
  bool show = true;
  int64_t windowLevel = 101;
};

class DesktopChannelManager {
 public:
  using Json = nlohmann::ordered_json;

  static DesktopChannelManager& instance();

  std::string lastClosedFloatPage = "blank";
  int64_t lastLossFocusTime = 0;
  std::string floatPageTag;
  // The float page this engine opened last.
  std::string lastShownFloatPage = "blank";

  // Makes onDeskEventReceiver the receiver of the engine's host messages.
  void init();
  channels::EncodableValue onDeskEventReceiver(const NA2FrontMessage& message);

  // Straight to Api2Host::toHostMessage, without a message type (not counted
  // by the traffic monitor): sendHostEvent.
  QCoro::Task<channels::EncodableValue> sendMessage(std::string event,
                                                    std::optional<std::string> params = {});
  QCoro::Task<channels::EncodableValue> sendMessage(std::string event, Json params);

  QCoro::Task<QRectF> getViewFrameOnScreen();
  QCoro::Task<QRectF> getWindowFrameOnScreen();
  QCoro::Task<QRectF> getFrameOfScreen();
  QCoro::Task<QRectF> getVisibleFrameOfScreen();
  QCoro::Task<void> setWindowFrameOnScreen(WindowFrameRequest request);
  QCoro::Task<channels::EncodableValue> showGlobalFloatPage(std::string page, Json param,
                                                            QRectF rect,
                                                            FloatPageOptions options = {});
  QCoro::Task<channels::EncodableValue> closeGlobalFloatPage();
  QCoro::Task<channels::EncodableValue> callFloatPageParentMethod(std::string method, Json param);
  QCoro::Task<channels::EncodableValue> callGlobalFloatPageMethod(std::string method, Json param);
  QCoro::Task<channels::EncodableValue> activeGlobalFloatPage();
  void showToolTip(const std::string& tips, const QRectF& rect);
  void hideToolTip();
  void floatWidgetHitTest(const std::string& tag, bool add, const Json& rect);
  void startDragWindow();
  void showCursor();
  void hideCursor();
  void activeCurrentApp();
  void closeWindow();
  QCoro::Task<void> openURL(std::string url);
  // "page_ready" with the current page path; every call sends one.
  QCoro::Task<void> sendPageReady();
  QCoro::Task<QPointF> getMouseLocation();
  QCoro::Task<int64_t> getWindowScreenId();
  QCoro::Task<bool> isAppOnline();

  void updateSelectionStatus(const std::string& tag, const std::string& page);

  // Sends a request that does not wait: its answer and the host's failure
  // are lost; any other failure is the engine's uncaught error.
  void fireAndForget(const std::string& event, std::optional<std::string> params = {});

  // The handler of the casting module, which joins the engine later; a
  // message while it is empty fails as the engine's uncaught error.
  std::function<void(const std::string& castCode)> waveCastInfoHandler;
  // The conference service's AIGC data; empty outside the main meeting engine.
  std::function<channels::EncodableValue()> allAigcDataProvider;

  // The build information answered to "get_build_info", in its key order.
  static Json buildInfo();

 private:
  DesktopChannelManager() = default;
  void onGlobalFloatPageClose(const std::string& page);
};

// A rectangle as the host writes it: {"left", "top", "width", "height"}.
nlohmann::ordered_json rectToMap(const QRectF& rect);
// Fails on a map whose four values are not numbers.
QRectF rectFromMap(const nlohmann::ordered_json& map);
