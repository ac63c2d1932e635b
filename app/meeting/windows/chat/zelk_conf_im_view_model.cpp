/*
 * Keeps the chat window's state in step with the main engine and passes the page's requests back
 * to it. Calls from the parent arrive through the handler for id -1 and end in syncMessage or a
 * style change; events of the window itself arrive through a handler under its own id. A sync
 * rewrites messageList, publishes a fresh listState, then notifies listeners. The coroutines hold
 * a reference to the model and test disposed_ after their waits, since dispose() can run while
 * they are suspended.
 */
#include "app/meeting/windows/chat/zelk_conf_im_view_model.h"

#include <algorithm>

#include "app/meeting/model/data/model_errors.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "app/shell/multi_window_manager.h"
#include "app/shell/window_controller.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

// The channel may deliver the id as a 32-bit or a 64-bit integer, so both are widened to int64_t.
// Any other answer, null included, gives nullopt.
std::optional<int64_t> windowIdOf(const EncodableValue& answer) {
  if (const auto* v = answer.getIf<int32_t>()) return *v;
  if (const auto* v = answer.getIf<int64_t>()) return *v;
  return std::nullopt;
}

QCoro::Task<std::optional<int64_t>> ownWindowId() {
  co_return windowIdOf(co_await DesktopChannelManager::instance().sendMessage("get_window_id"));
}

void warn(const std::string& text) { LogUtil::waring(ZelkConfIMViewModel::kTag, text); }

// A call the parent window does not take fails as the engine's uncaught error.
QCoro::Task<void> callParent(std::string method, EncodableValue args = EncodableMap{}) {
  co_await MultiWindowManager::invokeParentWindowMethod(method, std::move(args));
}

EncodableValue minSize() {
  return EncodableMap{{"width", ZelkConfIMViewModel::kWindowWidth},
                      {"height", ZelkConfIMViewModel::kWindowHeight}};
}

// The separate window's options; the caller adds what differs.
EncodableMap separateWindowOptions(int64_t level) {
  return EncodableMap{{"minSize", minSize()},
                      {"mac", EncodableMap{{"level", level}}},
                      {"win", EncodableMap{{"windowOrder", int64_t{-1}}}},
                      {"hideWhenDeactive", false},
                      {"showMinBtn", true},
                      {"showCloseBtn", true},
                      {"resizable", true},
                      {"movable", true}};
}

EncodableMap levelOptions(int64_t level, int64_t windowOrder) {
  return EncodableMap{{"mac", EncodableMap{{"level", level}}},
                      {"win", EncodableMap{{"windowOrder", windowOrder}}}};
}

// Back to the popup: hidden on losing focus, no buttons, fixed.
EncodableMap popupOptions() {
  return EncodableMap{{"hideWhenDeactive", true},
                      {"showMinBtn", false},
                      {"showCloseBtn", false},
                      {"resizable", false},
                      {"movable", false}};
}

// A missing key or a value that is not a number, such as "12", reads as 0.
double numberAt(const Json& map, const char* key) {
  const auto it = map.find(key);
  return it != map.end() && it->is_number() ? it->get<double>() : 0;
}


// "hostScreenFrame" as a rectangle (missing numbers are 0) and "absolute".
std::pair<QRectF, bool> hostScreenFrameOf(const Json& args) {
  // find() on a value that is not an object returns end(), so arguments of the wrong shape give an
  // empty rectangle and false instead of throwing.
  const auto screen = args.find("hostScreenFrame");
  const Json frame = screen != args.end() && screen->is_object() ? *screen : Json::object();
  const auto absolute = args.find("absolute");
  return {QRectF(numberAt(frame, "left"), numberAt(frame, "top"), numberAt(frame, "width"),
                 numberAt(frame, "height")),
          absolute != args.end() && absolute->is_boolean() && absolute->get<bool>()};
}

// One message of the manager; one that does not read fails the sync.
std::shared_ptr<const ConferenceMessage> readMessage(const Json& map) {
  if (!map.is_object()) throw MeetingTypeError("sync_message: a message is not a map");
  return std::make_shared<const ConferenceMessage>(ConferenceMessage::fromJson(map));
}

}  // namespace

std::shared_ptr<ZelkConfIMViewModel> ZelkConfIMViewModel::create(ConfChatIMPageHooks* page) {
  std::shared_ptr<ZelkConfIMViewModel> model(new ZelkConfIMViewModel(page));
  // Started here and not in the constructor, because weak_from_this() works only once a shared_ptr
  // owns the object.
  engine::detach(model->_hookMethodEvent());
  return model;
}

ZelkConfIMViewModel::ZelkConfIMViewModel(ConfChatIMPageHooks* page) : page_(page) {}

ZelkConfIMViewModel::~ZelkConfIMViewModel() { dispose(); }

// Safe to call twice: the destructor calls it again and returns at the flag. After it page_ is
// null, so the page may go away once this has run.
void ZelkConfIMViewModel::dispose() {
  if (disposed_) return;
  disposed_ = true;
  page_ = nullptr;
  listeners_.clear();
  for (engine::TimerId id : jumpTimers_) engine::Scheduler::current().cancel(id);
  jumpTimers_.clear();
  // Only the parent's handler goes; the own window's finds no state and answers nothing.
  MultiWindowManager::setMethodHandler(-1, nullptr);
}

void ZelkConfIMViewModel::notify() {
  if (!disposed_) listeners_.notify();
}

// The handlers capture a weak pointer, so being registered does not keep the model alive. After
// the first wait the coroutine touches just its locals and the pointer it locks again, as the
// model may be gone by then.
QCoro::Task<void> ZelkConfIMViewModel::_hookMethodEvent() {
  std::weak_ptr<ZelkConfIMViewModel> weak = weak_from_this();
  MultiWindowManager::setMethodHandler(
      -1, [weak](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->onParentCall(std::move(method), std::move(args));
      });
  // The parent handler has to be in place before this call, because the manager answers
  // window_ready with a fetch whose messages come back as sync_message. If the call throws, the
  // task ends here and _windowController stays null.
  co_await callParent("window_ready");
  const auto id = co_await ownWindowId();
  auto self = weak.lock();
  if (!self || self->disposed_ || !id || *id <= 0) co_return;
  self->_windowController = std::make_unique<WindowControllerImpl>(multiWindowChannel(), *id);
  MultiWindowManager::setMethodHandler(
      *id, [weak](std::string method, EncodableValue args) -> QCoro::Task<EncodableValue> {
        auto self = weak.lock();
        if (!self) co_return EncodableValue();
        co_return co_await self->onOwnWindowEvent(std::move(method), std::move(args));
      });
}

// Unknown methods get the same empty answer as handled ones. The reference taken first keeps the
// model alive while a style change waits on the window.
QCoro::Task<EncodableValue> ZelkConfIMViewModel::onParentCall(std::string method,
                                                             EncodableValue args) {
  const auto keep = shared_from_this();
  if (disposed_) co_return EncodableValue();
  const Json params = fromEncodable(args);
  if (method == "sync_message") {
    syncMessage(params);
  } else if (method == "window_independt") {
    // Only a boolean true picks the centred path; a missing "center", or a 1 in its place, leads
    // to changeToIndependent().
    const auto center = params.is_object() ? params.find("center") : params.end();
    if (center != params.end() && center->is_boolean() && center->get<bool>()) {
      co_await changeToCenter(params);
    } else {
      co_await changeToIndependent();
    }
  }
  co_return EncodableValue();
}

QCoro::Task<EncodableValue> ZelkConfIMViewModel::onOwnWindowEvent(std::string method,
                                                                 EncodableValue) {
  const auto keep = shared_from_this();
  if (disposed_) co_return EncodableValue();
  // Closing does not end the model: the window goes back to its popup style and can be shown
  // again.
  if (method == "window_close") {
    co_await onWindowClose();
  } else if (method == "window_show") {
    if (page_) page_->windowShow();
  }
  co_return EncodableValue();
}

void ZelkConfIMViewModel::syncMessage(const Json& args) {
  // "recv" appends its message; any other type, or none, replaces the list
  // with its "list". A message or list that does not read fails the sync.
  model_json::asMap(args, "sync_message");
  const Json* type = model_json::setValue(args, "type");
  const std::string kind = type && type->is_string() ? type->get<std::string>() : "";
  if (kind == "recv") {
    const Json* msg = model_json::setValue(args, "msg");
    // A missing "msg" becomes a null Json, which readMessage rejects before the counters or the
    // list have changed.
    auto message = readMessage(msg ? *msg : Json());
    // With the scroll control showing and a count of 2, another person's message makes it 3. One's
    // own message resets it to 0 and hides the control, which also allows the jump below.
    if (message->isSelfMsg) {
      newMessageCount = 0;
      showScrollToEnd = false;
    } else if (showScrollToEnd) {
      newMessageCount += 1;
    }
    messageList.push_back(std::move(message));
  } else {
    const Json* list = model_json::setValue(args, "list");
    if (!list) throw MeetingTypeError("sync_message: " + kind + " without a list");
    // Read into a separate list first, so an entry that throws leaves messageList as it was.
    ConfChatMessageList read;
    for (const Json& entry : model_json::asList(*list, "list")) read.push_back(readMessage(entry));
    messageList = std::move(read);
  }
  // The vector is copied but the messages are shared, which is why they are const.
  listState = std::make_shared<const ConfImListState>(ConfImListState{messageList});
  notify();
  if ((kind == "recv" || kind == "fetch") && !showScrollToEnd) {
    std::weak_ptr<ZelkConfIMViewModel> weak = weak_from_this();
    // The id is known only after singleShot returns, so the callback reads it through this shared
    // cell to remove itself from jumpTimers_.
    auto timer = std::make_shared<engine::TimerId>(0);
    *timer = engine::Scheduler::current().singleShot(kJumpDelayMs, [weak, timer] {
      auto self = weak.lock();
      if (!self) return;
      std::erase(self->jumpTimers_, *timer);
      // The user scrolled away meanwhile: no jump.
      if (!self->showScrollToEnd && self->page_) self->page_->_jumpToBottom();
    });
    jumpTimers_.push_back(*timer);
  }
  // Sent after notify(), so listeners have already been told of the longer list when the page ends
  // its pull.
  if (kind == "pull" && page_) page_->pullMoreEnd();
  if (kind == "fetch") reportReadAck();
}

// Nothing is added to messageList here; the text appears once the parent syncs it back.
void ZelkConfIMViewModel::sendMsg(const std::string& text) {
  LogUtil::waring(kTag, "sendMsg " + text);
  engine::detach(callParent("send_message", EncodableMap{{"msg", text}}));
}

void ZelkConfIMViewModel::pullToLoadMsg() {
  LogUtil::info(kTag, "pullToLoadMsg");
  engine::detach(callParent("pull_load_msg"));
}

void ZelkConfIMViewModel::reportReadAck() {
  LogUtil::info(kTag, "reportReadAck");
  engine::detach(callParent("report_read_ack"));
}

// Hiding the control means the end of the list is in view, so the count of unseen messages starts
// again from 0.
void ZelkConfIMViewModel::setScrollToEndBtnVisible(bool visible) {
  if (visible == showScrollToEnd) return;
  showScrollToEnd = visible;
  if (!visible) newMessageCount = 0;
  notify();
}

void ZelkConfIMViewModel::setTopMost(bool value) {
  topMost = value;
  notify();
  if (!_windowController) return;
  // True sends level 24 with windowOrder -1, false sends 0 with -2. These are the pairs the
  // manager creates its separate and popup windows with, so keep both sides equal.
  engine::detach(_windowController->update(levelOptions(value ? 24 : 0, value ? -1 : -2)));
}

// The parent call sets the manager's independentMode_, which decides how its next show() treats
// this window.
void ZelkConfIMViewModel::_setIndependent(bool value) {
  independent = value;
  notify();
  engine::detach(DesktopChannelManager::instance().sendMessage("hide_tooltip"));
  engine::detach(callParent("window_style_change", EncodableMap{{"independent", value}}));
}

QCoro::Task<void> ZelkConfIMViewModel::changeToIndependent() {
  const auto keep = shared_from_this();
  auto& desktop = DesktopChannelManager::instance();
  const QRectF frame = co_await desktop.getViewFrameOnScreen();
  // Only the position is filled in: a window at top 400 glides to 300 and keeps its left edge.
  WindowFrameRequest move;
  move.left = frame.left();
  move.top = frame.top() - 100;
  move.animate = true;
  co_await desktop.setWindowFrameOnScreen(move);
  if (disposed_) co_return;
  if (!_windowController || _windowController->windowId() < 1) {
    warn("_windowController is not init");
  } else {
    EncodableMap options = separateWindowOptions(24);
    // Replaces the whole "win" entry, so windowOrder has to be repeated next to toolWin.
    options["win"] = EncodableMap{{"windowOrder", int64_t{-1}}, {"toolWin", false}};
    co_await _windowController->update(std::move(options));
    if (disposed_) co_return;
  }
  // Reached without a controller too, so the page and the manager still learn of the new mode.
  _setIndependent(true);
  setTopMost(true);
}

// Asks for the window id afresh, since the manager can make this call before _hookMethodEvent has
// set _windowController.
QCoro::Task<void> ZelkConfIMViewModel::changeToCenter(Json args) {
  const auto keep = shared_from_this();
  const auto id = co_await ownWindowId();
  if (disposed_) co_return;
  if (!id || *id < 1) {
    warn("tempController is not init");
    co_return;
  }
  const WindowControllerImpl window(multiWindowChannel(), *id);
  // Set directly, without setTopMost(), whose level 24 update could compete with the 102 sent
  // below; _setIndependent() does the notifying.
  topMost = true;
  co_await window.update(separateWindowOptions(24));
  if (disposed_) co_return;
  _setIndependent(true);
  co_await window.update(levelOptions(102, -1));
  const std::pair<QRectF, bool> frame = hostScreenFrameOf(args);
  // The manager creates a separate window hidden, so it gets its frame before show() and appears
  // in place.
  co_await window.setFrame(frame.first, frame.second);
  co_await window.show();
  notify();
}

// Undoes the separate style in the window, then reports it: the manager's independentMode_ becomes
// false, and its next show() can place the window as a popup again.
QCoro::Task<void> ZelkConfIMViewModel::onWindowClose() {
  const auto keep = shared_from_this();
  if (_windowController) {
    co_await _windowController->update(popupOptions());
    if (disposed_) co_return;
  }
  _setIndependent(false);
  setTopMost(false);
}
