#pragma once
// Creating native windows and calling between a parent window and its
// children, over the multi-window plugin. A child reaches its parent under
// the window id −1.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "app/shell/multi_window_param.h"
#include "app/shell/window_controller.h"
#include "platform/channels/encodable_value.h"

// The answer to "create_window" named no integer "windowId".
class WindowCreationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A call from another window that is not what the plugin sends.
class WindowCallFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Answers a call from another window: (method name, arguments) to any value.
using MultiWindowHandler = std::function<QCoro::Task<channels::EncodableValue>(
    std::string method, channels::EncodableValue args)>;

class MultiWindowManager {
 public:
  MultiWindowManager() = delete;

  static QCoro::Task<WindowControllerImpl> createWindow(channels::EncodableMap params);
  static QCoro::Task<WindowControllerImpl> createWindowWithParam(MultiWindowParam param);
  // The child handler's result.
  static QCoro::Task<channels::EncodableValue> invokeSubWindowMethod(
      int64_t windowId, std::string method, channels::EncodableValue args = {});
  static QCoro::Task<channels::EncodableValue> invokeParentWindowMethod(
      std::string method, channels::EncodableValue args = {});
  // An empty handler removes the id's entry; another replaces it.
  static void setMethodHandler(int64_t windowId, MultiWindowHandler handler);

  // The handlers by window id.
  static const std::map<int64_t, MultiWindowHandler>& multiWndEventMap();
  static bool isChannelHandlerInstalled();
  // Forgets the handlers and the installation, as a new engine starts; for tests.
  static void resetForTesting();

  // Serves one call from the plugin: the stored handler's result for its
  // "windowId", or null when there is none.
  static QCoro::Task<channels::EncodableValue> handleCall(std::string method,
                                                          channels::EncodableValue arguments);
};
