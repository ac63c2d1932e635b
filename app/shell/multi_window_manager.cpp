/*
 * Opens windows through the plugin channel and routes calls between windows to the handler
 * registered for a window id. Outgoing calls pack their parts into a map and wait for the plugin's
 * answer. Incoming ones enter through one channel handler, installed with the first non-empty
 * registration, and run as detached tasks: serve awaits handleCall, which picks the window's
 * handler, and turns the outcome into a success or error reply. The handler map and the installed
 * flag are static and shared by all callers.
 */
#include "app/shell/multi_window_manager.h"

#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/log_util.h"
#include "app/shell/multi_window_channel.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using channels::EncodableMap;
using channels::EncodableValue;

namespace {

std::map<int64_t, MultiWindowHandler>& handlers() {
  static std::map<int64_t, MultiWindowHandler> map;
  return map;
}

// Independent of the map's content: removing the last handler leaves the channel handler
// installed, and later calls are then answered with null.
bool& handlerInstalled() {
  static bool installed = false;
  return installed;
}

// Integers may be held in 32 or 64 bits, so both are accepted and widened. A double or a text
// gives nothing, even if it spells a whole number.
std::optional<int64_t> integer(const EncodableValue& value) {
  if (value.is<int32_t>() || value.is<int64_t>()) return value.longValue();
  return std::nullopt;
}

// The answer may be a map or JSON text: a map with windowId 3 and the text {"windowId":3} both
// give 3. The text 3 alone raises, since it is not an object, and so does {"windowId":3.0}, whose
// number is not an integer.
int64_t windowIdOf(const EncodableValue& answer) {
  if (const auto* map = answer.getIf<EncodableMap>()) {
    const EncodableValue* id = map->find(EncodableValue("windowId"));
    if (id) {
      if (auto n = integer(*id)) return *n;
    }
    throw WindowCreationError("create_window answered without an integer windowId");
  }
  if (const auto* text = answer.getIf<std::string>()) {
    const auto json = bounded_json::parse<nlohmann::json>(*text);
    if (json.is_object()) {
      auto id = json.find("windowId");
      if (id != json.end() && id->is_number_integer()) return id->get<int64_t>();
    }
    throw WindowCreationError("create_window answered without an integer windowId: " + *text);
  }
  throw WindowCreationError("create_window answered with a " + hostValueTypeName(answer));
}

// Answers the plugin's call once the handler has; nothing escapes into the
// messenger.
QCoro::Task<void> serve(channels::MethodCall call, std::shared_ptr<channels::MethodResult> result) {
  try {
    EncodableValue value =
        co_await MultiWindowManager::handleCall(std::move(call.method), std::move(call.arguments));
    result->success(value);
  } catch (const WindowPluginError& e) {
    // Must stand before the std::exception branch, as WindowPluginError derives from it. A plugin
    // error raised by a nested window call thus keeps its code and details on the way to the
    // calling window.
    result->error(e.code, e.message, e.details);
  } catch (const std::exception& e) {
    result->error("error", std::string(e.what()));
  } catch (...) {
    result->error("error", std::string("unknown failure"));
  }
}

void installChannelHandler() {
  multiWindowChannel().setMethodCallHandler(
      [](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        // The callback returns before the answer is ready, so the detached task takes its own copy
        // of the call and ownership of the reply object.
        engine::detach(serve(call, std::shared_ptr<channels::MethodResult>(std::move(result))));
      });
  handlerInstalled() = true;
}

}  // namespace

QCoro::Task<WindowControllerImpl> MultiWindowManager::createWindow(EncodableMap params) {
  const channels::MethodChannel& channel = multiWindowChannel();
  EncodableValue answer = co_await invokeMultiWindow(channel, "create_window", std::move(params));
  co_return WindowControllerImpl(channel, windowIdOf(answer));
}

QCoro::Task<WindowControllerImpl> MultiWindowManager::createWindowWithParam(
    MultiWindowParam param) {
  co_return co_await createWindow(param.toJson());
}

QCoro::Task<EncodableValue> MultiWindowManager::invokeSubWindowMethod(int64_t windowId,
                                                                      std::string method,
                                                                      EncodableValue args) {
  // "args" is sent even when the caller gave none; it is then null.
  EncodableMap arguments{
      {"windowId", windowId}, {"method", std::move(method)}, {"args", std::move(args)}};
  co_return co_await invokeMultiWindow(multiWindowChannel(), "invoke_sub_window_method",
                                       std::move(arguments));
}

QCoro::Task<EncodableValue> MultiWindowManager::invokeParentWindowMethod(std::string method,
                                                                         EncodableValue args) {
  EncodableMap arguments{{"method", std::move(method)}, {"args", std::move(args)}};
  co_return co_await invokeMultiWindow(multiWindowChannel(), "invoke_parent_window_method",
                                       std::move(arguments));
}

void MultiWindowManager::setMethodHandler(int64_t windowId, MultiWindowHandler handler) {
  if (!handler) {
    handlers().erase(windowId);
    return;
  }
  handlers()[windowId] = std::move(handler);
  // Comes after the entry is stored, so the first call delivered already finds its handler.
  if (!handlerInstalled()) installChannelHandler();
}

const std::map<int64_t, MultiWindowHandler>& MultiWindowManager::multiWndEventMap() {
  return handlers();
}

bool MultiWindowManager::isChannelHandlerInstalled() { return handlerInstalled(); }

void MultiWindowManager::resetForTesting() {
  handlers().clear();
  // With the flag down, the next non-empty registration installs the channel handler again. The
  // channel object itself is not touched here.
  handlerInstalled() = false;
}

QCoro::Task<EncodableValue> MultiWindowManager::handleCall(std::string method,
                                                           EncodableValue arguments) {
  LogUtil::info("MultiWindowChannel", method + ", " + hostValueText(arguments));
  const auto* map = arguments.getIf<EncodableMap>();
  if (!map) throw WindowCallFormatError(method + ": the arguments are not a map");
  const EncodableValue* id = map->find(EncodableValue("windowId"));
  // A missing id and one that is not an integer are both format errors, whereas a valid id without
  // a handler is answered with null.
  std::optional<int64_t> windowId = id ? integer(*id) : std::nullopt;
  if (!windowId) throw WindowCallFormatError(method + ": windowId is not an integer");
  const EncodableValue* found = map->find(EncodableValue("args"));
  EncodableValue args = found ? *found : EncodableValue();

  auto it = handlers().find(*windowId);
  if (it == handlers().end()) co_return EncodableValue();
  // A copy: the handler may replace or remove itself while it runs.
  MultiWindowHandler handler = it->second;
  // A lambda coroutine reads its captures from the function object, so the local copy has to live
  // until the handler's task ends. Awaiting here keeps it in this frame; handing the task back
  // unawaited would destroy it too early.
  co_return co_await handler(std::move(method), std::move(args));
}
