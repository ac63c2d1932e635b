/*
 * Turns typed board operations into named method calls with map arguments, and the plugin's calls
 * into observer methods. Outgoing operations pass through intCall() to call(), where failures
 * become exceptions and the reply's type is checked; getPages() uses call() directly because its
 * reply is text. Incoming calls reach handle(), which createRezizodivi() installs, so that
 * operation has to come first. The two observer pointers are the shared state: createRezizodivi()
 * sets the board's, attachWindow() sets the window's, and handle() chooses between them by method
 * name.
 */
#include "app/meeting/channels/rezizodivi_wrapper/zk_rtc_rezizodivi.h"

#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/method_invoke.h"
#include "platform/engine/uncaught_errors.h"

using channels::EncodableMap;
using channels::EncodableValue;
using namespace rtc_values;

namespace {

// Accepts a number sent as an integer as well as a double: an integer 12 becomes 12.0 here, while
// a double, a missing key or another type is left to readDouble().
double readNumber(const EncodableMap& map, const char* key) {
  const EncodableValue* v = map.find(EncodableValue(key));
  if (v && isInt(*v)) return static_cast<double>(v->longValue());
  return readDouble(map, key);
}

// A coroutine because the text may arrive after handle() has returned. Both parameters are taken
// by value: the frame owns the reply and keeps the observer alive across the co_await, even if
// windowObserver is replaced meanwhile.
QCoro::Task<void> answerClipboard(std::shared_ptr<RezizOdiviObserver> observer,
                                  std::unique_ptr<channels::MethodResult> result) {
  try {
    const std::string text = co_await observer->getClipboardTextFn();
    result->success(text);
  } catch (const std::exception& e) {
    result->error("callback-failed", std::string(e.what()));
  }
}

}  // namespace

// Created on first use and kept until the program exits, so the `this` captured by the call
// handler stays valid between operations.
ZKRtcRezizOdivi& ZKRtcRezizOdivi::frontCommSdk() {
  static ZKRtcRezizOdivi binding;
  return binding;
}

ZKRtcRezizOdivi::ZKRtcRezizOdivi() : channel_(&engine::followingMessenger(), kRezizOdiviChannel) {}

// The parameters are taken by value because the coroutine can outlive the caller's strings;
// `method` is still needed after the co_await to name the failure.
QCoro::Task<EncodableValue> ZKRtcRezizOdivi::call(std::string method, EncodableValue args) {
  engine::MethodOutcome outcome = co_await engine::invokeMethod(channel_, method, std::move(args));
  // The plugin's own error is tested first, so an outcome with neither error nor result is what
  // counts as a missing plugin.
  if (outcome.error) throw RtcEngineError(method, *outcome.error);
  if (!outcome.result) throw RtcEngineMissing(method);
  co_return std::move(*outcome.result);
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::intCall(std::string method, EncodableValue args) {
  const EncodableValue reply = co_await call(method, std::move(args));
  // Only the type is checked: a negative integer is returned like any other and is the caller's to
  // judge, while a text or an empty value throws.
  if (!isInt(reply)) throw RtcAnswerTypeError(method + " answered no integer");
  co_return reply.longValue();
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::createRezizodivi(
    std::string config, std::shared_ptr<RezizOdiviObserver> observer) {
  // Installing again replaces the handler with the same one; it also covers
  // a messenger that was replaced since the first rezizodivi.
  channel_.setMethodCallHandler(
      [this](const channels::MethodCall& c, std::unique_ptr<channels::MethodResult> r) {
        handle(c, std::move(r));
      });
  // Stored before the call goes out, since the plugin may call back before its reply arrives, and
  // handle() drops board calls while this pointer is empty.
  rezizOdiviObserver = std::move(observer);
  return intCall("createRezizodivi", EncodableMap{{"config", config}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::attachTransport(std::string url) {
  return intCall("attachTransport", EncodableMap{{"url", url}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::attachWindow(
    std::shared_ptr<RezizOdiviObserver> observer, double width, double height) {
  // Set before the call for the same reason as in createRezizodivi(). The call handler is not
  // installed here, so window calls arrive only if createRezizodivi() ran earlier.
  windowObserver = std::move(observer);
  return intCall("attachWindow", EncodableMap{{"width", width}, {"height", height}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::destroyRezizodivi() {
  // The call handler and both observers stay in place, so a late call from the plugin still
  // reaches them, and this object keeps sharing ownership of the observers until the pointers
  // change.
  return intCall("destroyRezizodivi");
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::command(std::string json) {
  return intCall("command", EncodableMap{{"json", json}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::drawing(std::string json) {
  return intCall("drawing", EncodableMap{{"json", json}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::erasing() { return intCall("erasing"); }
ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::selecting() { return intCall("selecting"); }
ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::panning() { return intCall("panning"); }
ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::deactivating() { return intCall("deactivating"); }

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::setPermission(std::string permission) {
  return intCall("setPermission", EncodableMap{{"permission", permission}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::toggleGraphRecognizer(bool enable) {
  // The delay goes out as 800 whether the recognizer is switched on or off.
  return intCall("toggleGraphRecognizer",
                 EncodableMap{{"enable", enable}, {"delay", int64_t{800}}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::exportPageImage(int64_t page, std::string path) {
  // The page travels as "index" and the path as "filename"; the two view flags are fixed, so
  // callers cannot vary them.
  return intCall("exportPageImage", EncodableMap{{"index", page},
                                                 {"filename", path},
                                                 {"keepViewSize", true},
                                                 {"keepPanZoom", false}});
}

// Bypasses intCall(), which would reject a text reply. The text is returned unparsed, so its
// format is the caller's to check.
QCoro::Task<std::string> ZKRtcRezizOdivi::getPages() {
  auto task = call("getPages", EncodableValue());
  const EncodableValue reply = co_await std::move(task);
  if (!reply.is<std::string>()) throw RtcAnswerTypeError("getPages answered no text");
  co_return reply.as<std::string>();
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::getCurrentPage() { return intCall("getCurrentPage"); }

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onResize(double width, double height) {
  return intCall("onResize", EncodableMap{{"width", width}, {"height", height}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onMouseMotion(double x, double y) {
  // Motion, button and wheel calls send a fixed modifierKey of 0; only onKey() takes one from the
  // caller.
  return intCall("onMouseMotion", EncodableMap{{"x", x}, {"y", y}, {"modifierKey", int64_t{0}}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onMouseButton(MouseButtonEvent e) {
  return intCall("onMouseButton", EncodableMap{{"x", e.x},
                                               {"y", e.y},
                                               {"button", e.button},
                                               {"state", e.state},
                                               {"clicks", e.clicks},
                                               {"modifierKey", int64_t{0}}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onMouseWheel(MouseWheelEvent e) {
  return intCall("onMouseWheel", EncodableMap{{"x", e.x},
                                              {"y", e.y},
                                              {"dx", e.dx},
                                              {"dy", e.dy},
                                              {"modifierKey", int64_t{0}}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onMouseEnter() { return intCall("onMouseEnter"); }
ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onMouseLeave() { return intCall("onMouseLeave"); }

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onKey(int64_t key, int64_t modifier) {
  return intCall("onKey", EncodableMap{{"key", key}, {"modifierKey", modifier}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onTextInput(std::string text) {
  return intCall("onTextInput", EncodableMap{{"text", text}});
}

ZKRtcRezizOdivi::IntReply ZKRtcRezizOdivi::onTextEdit(std::string text, int64_t start,
                                                      int64_t length) {
  return intCall("onTextEdit",
                 EncodableMap{{"text", text}, {"start", start}, {"length", length}});
}

void ZKRtcRezizOdivi::handle(const channels::MethodCall& call,
                             std::unique_ptr<channels::MethodResult> result) {
  const std::string& m = call.method;
  // These two lists decide which observer serves a call. A method added to the chain below must be
  // named in one of them too, or it is answered before its branch is reached.
  const bool boardCall = m == "onContentLoaded" || m == "onTransportState" ||
                         m == "onPageSelected" || m == "onPageState" ||
                         m == "onMasterCanvasCoordsChanged" || m == "onEditState";
  const bool windowCall = m == "getClipboardTextFn" || m == "setClipboardTextFn" ||
                          m == "setTextInputPosFn" || m == "showSystemMouseCursorFn" ||
                          m == "hideSystemMouseCursorFn";
  // The local copy keeps the observer alive if a callback replaces the member while it runs.
  std::shared_ptr<RezizOdiviObserver> observer =
      boardCall ? rezizOdiviObserver : windowCall ? windowObserver : nullptr;
  // Covers an unknown method and a known one whose observer is not set, such as
  // "getClipboardTextFn" before attachWindow(): the plugin gets an empty success, not an error.
  if (!observer) {
    result->success();
    return;
  }
  try {
    // Evaluated only in the branches that need arguments, so "onContentLoaded" or a cursor call
    // without a map does not fail in asMap().
    auto args = [&]() -> const EncodableMap& { return asMap(call.arguments, m + " arguments"); };
    if (m == "onContentLoaded") {
      observer->onContentLoaded();
    } else if (m == "onTransportState") {
      observer->onTransportState(readText(args(), "state"));
    } else if (m == "onPageSelected") {
      observer->onPageSelected(readInt(args(), "page"));
    } else if (m == "onPageState") {
      const auto& a = args();
      // Read into a local first because C++ leaves the evaluation order of call arguments open;
      // this way the page is always read before the state.
      const int64_t page = readInt(a, "page");
      observer->onPageState(page, readText(a, "state"));
    } else if (m == "onMasterCanvasCoordsChanged") {
      const auto& a = args();
      observer->onMasterCanvasCoordsChanged(readNumber(a, "x"), readNumber(a, "y"),
                                            readNumber(a, "width"), readNumber(a, "height"));
    } else if (m == "onEditState") {
      observer->onEditState(readBool(args(), "isEdit"));
    } else if (m == "getClipboardTextFn") {
      // The reply now belongs to the coroutine, so this branch must return: falling through would
      // call success() on an emptied pointer.
      engine::detach(answerClipboard(observer, std::move(result)));
      return;
    } else if (m == "setClipboardTextFn") {
      observer->setClipboardTextFn(readText(args(), "text"));
    } else if (m == "setTextInputPosFn") {
      const auto& a = args();
      const int64_t x = readInt(a, "x");
      observer->setTextInputPosFn(x, readInt(a, "y"));
    } else if (m == "showSystemMouseCursorFn") {
      observer->showSystemMouseCursorFn();
    } else if (m == "hideSystemMouseCursorFn") {
      observer->hideSystemMouseCursorFn();
    }
  } catch (const std::exception& e) {
    // Answers failures in reading the arguments and in the observer alike; the return keeps the
    // reply from being answered a second time.
    result->error("callback-failed", std::string(e.what()));
    return;
  }
  result->success();
}
