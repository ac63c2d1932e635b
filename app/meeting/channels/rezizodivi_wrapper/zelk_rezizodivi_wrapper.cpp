/*
 * Runs the board's life cycle and puts a gate in front of most plugin calls. startRezizOdivi()
 * builds the configuration, creates the board, publishes its texture id in render and attaches the
 * transport; the observer's onContentLoaded() then opens the gate and attaches the window. From
 * there on, commands, modes and permissions go through invokeSDKOperation(), which refuses them
 * while no board is ongoing and limits the wait. Events come back through the observer, which
 * updates the wrapper's state and has it notify its listeners. Coroutines hold a shared pointer to
 * the wrapper, so it outlives their waits.
 */
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// LogUtil writes the outer brackets.
constexpr char kWrapperTag[] = "zelk_rezizodivi][wrapper";
// Covers the calls made through invokeSDKOperation(). Creating, destroying and attaching the
// transport call the plugin directly and set no limit here.
constexpr int64_t kGateTimeoutMs = 5000;

// Empty until the first use. The wrapper must be owned by a shared_ptr, because its methods call
// shared_from_this().
std::shared_ptr<ZelkRezizOdiviWrapper>& slot() {
  static std::shared_ptr<ZelkRezizOdiviWrapper> wrapper;
  return wrapper;
}

// For log texts: stream formatting gives 600 where std::to_string would give 600.000000, and keeps
// six significant digits, so 1234567 shows as 1.23457e+06.
std::string num(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

std::string text(const std::optional<int64_t>& v) { return teklText(v); }
std::string text(const std::optional<std::string>& v) { return v ? *v : "null"; }

// The names are indexed by the enum's value without a check, so they must follow its order, and a
// new mode needs its entry here.
const char* modeName(ZelkRezizOdiviMode mode) {
  static const char* const names[] = {"drawing", "erasing", "selecting", "panning",
                                      "deactivating"};
  return names[static_cast<int>(mode)];
}

RezizOdiviClipboard systemClipboard() {
  // Without a GUI application (a headless engine) there is no clipboard.
  auto board = []() -> QClipboard* {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
  };
  // Both functions look the clipboard up at each call, so the wrapper may be constructed before
  // the GUI application exists.
  return RezizOdiviClipboard{
      [board]() -> std::optional<std::string> {
        QClipboard* c = board();
        // A null text means that the clipboard has none, which is reported differently from a text
        // that is merely empty.
        if (!c || c->text().isNull()) return std::nullopt;
        return c->text().toStdString();
      },
      [board](const std::string& t) {
        if (QClipboard* c = board()) c->setText(QString::fromStdString(t));
      }};
}

}  // namespace

// An equal value notifies nobody, so setting the same state again causes no rebuild.
void ZelkRezizOdiviRender::setValue(const ZelkRezizOdiviValue& value) {
  if (value == value_) return;
  value_ = value;
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
  // A listener may add another one or set a value while it runs, which would change listeners_
  // under the loop, so the loop walks a copy. lock() keeps each listener alive during its call and
  // skips those that have gone in the meantime.
  const auto snapshot = listeners_;
  for (const auto& weak : snapshot) {
    if (auto l = weak.lock()) (*l)(value_);
  }
}

// Fields left unset in the changes keep their current value. All changes go into one setValue(),
// so a listener sees the finished combination once and not each field in turn.
void ZelkRezizOdiviRender::update(const Changes& c) {
  ZelkRezizOdiviValue next = value_;
  if (c.textureId) next.textureId = *c.textureId;
  if (c.allowDrawing) next.allowDrawing = *c.allowDrawing;
  if (c.isSponsor) next.isSponsor = *c.isSponsor;
  if (c.width) next.width = *c.width;
  if (c.height) next.height = *c.height;
  setValue(next);
}

// The list holds only a weak reference: the caller must keep the returned pointer, and dropping it
// is how a listener is removed.
std::shared_ptr<ZelkRezizOdiviRender::Listener> ZelkRezizOdiviRender::addListener(
    Listener listener) {
  auto shared = std::make_shared<Listener>(std::move(listener));
  listeners_.push_back(shared);
  return shared;
}

ZelkRezizOdiviWrapper& ZelkRezizOdiviWrapper::instance() { return *shared(); }

std::shared_ptr<ZelkRezizOdiviWrapper> ZelkRezizOdiviWrapper::shared() {
  if (!slot()) resetInstance();
  return slot();
}

// Registration follows construction because it needs the shared pointer, which does not exist yet
// inside the constructor. A replaced wrapper lives on while a running coroutine still holds it.
void ZelkRezizOdiviWrapper::resetInstance() {
  slot() = std::make_shared<ZelkRezizOdiviWrapper>();
  ZelkTeklSdkWrapper::instance().registerListener(slot());
}

ZelkRezizOdiviWrapper::ZelkRezizOdiviWrapper()
    : rezizOdivi(ZKRtcRezizOdivi::frontCommSdk()),
      commandBuilder(ZKRtcRezizOdiviCommandBuilder::wbCommandBuilder()),
      observer(std::make_shared<ZelkRezizOdiviObserver>()),
      clipboard(systemClipboard()) {}

// A texture id alone is not enough: between creation and onContentLoaded() the gate stays shut.
// ongoingElsewhere opens it without a board of this wrapper's own.
bool ZelkRezizOdiviWrapper::isOngoning() const {
  return ongoingElsewhere || (contentLoaded && render.textureId().has_value());
}

// The caller can tell three outcomes apart: none when the gate refused or the time ran out, -1
// when the plugin reported failure, and otherwise the plugin's answer. Exceptions other than the
// timeout pass on to the caller.
template <typename T>
QCoro::Task<std::optional<T>> ZelkRezizOdiviWrapper::invokeSDKOperation(
    std::string description, std::function<QCoro::Task<T>()> operation) {
  auto self = shared_from_this();
  LogUtil::waring(kWrapperTag, "执行开始：" + description);
  if (!isOngoning()) {
    LogUtil::error(kWrapperTag, "执行失败：" + description + " sdk状态异常");
    co_return std::nullopt;
  }
  // If the operation is a coroutine lambda, its frame refers to captures stored in this function
  // object. After a timeout this method returns while the call may still be running, so the
  // completion callback, not this frame, keeps the object alive.
  auto body = std::make_shared<std::function<QCoro::Task<T>()>>(std::move(operation));
  const auto running = engine::toFuture((*body)());
  running.onComplete([body] {});
  T result;
  try {
    result = co_await engine::withTimeout(running, kGateTimeoutMs);
  } catch (const engine::TimeoutError&) {
    LogUtil::error(kWrapperTag, "执行失败：" + description + " 超时");
    co_return std::nullopt;
  }
  std::string shown;
  // Only integer replies have a failure value; a string reply is logged as it came.
  if constexpr (std::is_same_v<T, int64_t>) {
    shown = std::to_string(result);
    if (result == -1) {
      LogUtil::error(kWrapperTag, "执行失败：" + description);
      co_return result;
    }
  } else {
    shown = result;
  }
  LogUtil::waring(kWrapperTag, "执行完成：" + description + " result:" + shown);
  co_return result;
}

// The template is defined in this source file, so other sources can link only the result types
// instantiated here. A further type needs its own line.
template QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::invokeSDKOperation<int64_t>(
    std::string, std::function<QCoro::Task<int64_t>()>);
template QCoro::Task<std::optional<std::string>>
ZelkRezizOdiviWrapper::invokeSDKOperation<std::string>(std::string,
                                                       std::function<QCoro::Task<std::string>()>);

QCoro::Task<void> ZelkRezizOdiviWrapper::startRezizOdivi(std::string rtcInfo, bool annotate,
                                                         bool isSponsor,
                                                         std::string displayName) {
  auto self = shared_from_this();
  if (isSponsor) {
    LogUtil::error(kWrapperTag, "startRezizOdivi faild isSponsor " + teklText(isSponsor));
    co_return;
  }
  if (isOngoning()) {
    LogUtil::error(kWrapperTag, "startRezizOdivi faild isOngoning " + rtcInfo);
    // The earlier board is taken down before the builders are reset and a new one is created.
    co_await closeRezizOdivi();
  }
  // Fresh builders, so that graph attributes and permissions set for an earlier board do not carry
  // over.
  configBuilder = ZKRtcRezizOdiviConfigBuilder();
  graphBuilder = ZKRtcRezizOdiviGraphBuilder();
  permissionBuilder = ZKRtcRezizOdiviPermissionBuilder();
  boardSize = {600, 600};
  if (annotate) {
    if (const auto share = ZelkTeklSdkWrapper::instance().shareRenderView) {
      // An annotation board takes the shape of the shared picture at a fixed height: an aspect
      // ratio of 1.5 gives 900 by 600. Without a share view it stays square.
      boardSize.width = 600 * share->aspectRatio();
    }
  }
  // Throws RezizOdiviConfigError on a missing key or an empty name. That happens before the plugin
  // is called, so no board is created then.
  const std::string config = configBuilder.config(rtcInfo, displayName, annotate);
  LogUtil::waring(kWrapperTag, "startRezizOdivi start:" + config);
  auto pending1 = rezizOdivi.createRezizodivi(config, observer);
  const int64_t textureId = co_await std::move(pending1);
  // A negative id means that no board was created; render is left alone and nothing is registered.
  if (textureId < 0) {
    LogUtil::error(kWrapperTag, "createRezizodivi faild wbTextureId " + std::to_string(textureId));
    co_return;
  }
  LogUtil::waring(kWrapperTag, "startRezizOdivi success textureId:" + std::to_string(textureId));
  // One update for all fields, so the widgets build once, with the texture and its size together.
  // The board starts for viewing only.
  render.update({.textureId = std::optional<int64_t>(textureId),
                 .allowDrawing = false,
                 .isSponsor = isSponsor,
                 .width = boardSize.width,
                 .height = boardSize.height});
  DNSManager::instance().registerListener(shared_from_this());
  // Forced, because the content may not have loaded yet and the ongoing check would then refuse
  // the first attachment.
  co_await attachTransport(true);
}

// Attaches the transport at an address derived from the signalling url or, failing that, from the
// DNS record. With force false it does nothing unless a board is ongoing, which lets the network
// callbacks call it at any time.
QCoro::Task<void> ZelkRezizOdiviWrapper::attachTransport(bool force) {
  auto self = shared_from_this();
  auto pending2 = DNSManager::instance().fetchServcieWith(DNSBizType::voipV2);
  const std::optional<DNSServerData> data = co_await std::move(pending2);
  const auto dataText = [&] {
    return data ? bounded_json::dump(data->toJson()) : std::string("null");
  };
  // The texture is checked after the wait because the board may have been closed during the
  // lookup. A record is required even when the signalling url is used in the end.
  if (!data || !render.textureId()) {
    LogUtil::error(kWrapperTag,
                   "attachTransport data:" + dataText() + " textureId:" + text(render.textureId()));
    co_return;
  }
  if (!force && !isOngoning()) {
    LogUtil::error(kWrapperTag, "attachTransport is not ongoing}");
    co_return;
  }
  const std::string signal = ZelkTeklSdkWrapper::instance().signalStatus.url.value_or("");
  std::string url;
  if (signal.empty()) {
    // Only the fallback needs a host and its port from the record.
    if (data->hosts.empty() || data->ports.empty() || data->ports.front().empty()) {
      LogUtil::error(kWrapperTag, "attachTransport data:" + dataText() +
                                      " textureId:" + text(render.textureId()));
      co_return;
    }
    url = "qzqu://" + data->hosts.front() + ":" + data->ports.front().front() + "/mqz";
  } else if (const auto at = signal.find("comm"); at != std::string::npos) {
    // Everything from the first "comm" on is replaced: "h/comm/1" becomes "h/mqz". A url without
    // it is used unchanged.
    url = signal.substr(0, at) + "mqz";
  } else {
    url = signal;
  }
  auto pending3 = rezizOdivi.attachTransport(url);
  const int64_t reply = co_await std::move(pending3);
  // The result is only logged; the caller does not learn whether the attachment worked.
  LogUtil::waring(kWrapperTag, "attachTransport url:" + url + " result:" + std::to_string(reply));
}

// Goes through the gate, so contentLoaded must be set before the call.
QCoro::Task<void> ZelkRezizOdiviWrapper::attachWindow() {
  auto self = shared_from_this();
  const double w = boardSize.width, h = boardSize.height;
  auto pending4 = invokeSDKOperation<int64_t>(
      "attachWindow", [self, w, h] { return self->rezizOdivi.attachWindow(self->observer, w, h); });
  const auto answer = co_await std::move(pending4);
  // Only 0 counts as success. A refusal or a timeout gives none, which does not equal 0, so
  // listeners hear nothing.
  if (answer == 0) wbSDKStartSuccess();
}

QCoro::Task<void> ZelkRezizOdiviWrapper::closeRezizOdivi() {
  auto self = shared_from_this();
  // Unregistered before the early return, so server changes stop reaching this wrapper even when
  // there is no board to destroy.
  DNSManager::instance().unregisterListener(shared_from_this());
  // ongoingElsewhere alone does not get past this: with no texture and loaded content of its own,
  // the wrapper neither destroys anything nor reports a close.
  if (!(isOngoning() && contentLoaded && render.textureId())) co_return;
  LogUtil::waring(kWrapperTag, "closeRezizOdivi texureId:" + text(render.textureId()));
  // Reset before the plugin destroys the board, so the widgets stop showing the texture first.
  // Without a texture id, gated calls are refused during the wait as well, unless ongoingElsewhere
  // is set.
  render.setValue(ZelkRezizOdiviValue{});
  co_await rezizOdivi.destroyRezizodivi();
  wbSDKCosedSuccess();
}

QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::executeCommand(std::string json) {
  auto self = shared_from_this();
  auto pending5 = invokeSDKOperation<int64_t>(
      "executeCommand command:" + json, [self, json] { return self->rezizOdivi.command(json); });
  co_return co_await std::move(pending5);
}

QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::executeDrawing(std::string json) {
  auto self = shared_from_this();
  auto pending6 = invokeSDKOperation<int64_t>(
      "executeDrawing graphAttrs:" + json, [self, json] { return self->rezizOdivi.drawing(json); });
  co_return co_await std::move(pending6);
}

// Drawing mode sends the attributes graphBuilder holds when the operation runs, so they must be
// set before this call.
QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::updateBoardMode(
    ZelkRezizOdiviMode mode) {
  auto self = shared_from_this();
  auto pending7 = invokeSDKOperation<int64_t>(
      std::string("updateBoardMode boardModel:ZelkRezizOdiviMode.") + modeName(mode),
      [self, mode]() -> QCoro::Task<int64_t> {
        ZKRtcRezizOdivi& b = self->rezizOdivi;
        switch (mode) {
          case ZelkRezizOdiviMode::drawing: return b.drawing(self->graphBuilder.toJsonString());
          case ZelkRezizOdiviMode::erasing: return b.erasing();
          case ZelkRezizOdiviMode::selecting: return b.selecting();
          case ZelkRezizOdiviMode::panning: return b.panning();
          case ZelkRezizOdiviMode::deactivating: break;
        }
        // Outside the switch, so that every path returns a task.
        return b.deactivating();
      });
  co_return co_await std::move(pending7);
}

QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::updatePermission() {
  auto self = shared_from_this();
  // Built once, so the logged text and the one sent are the same even if the builder changes
  // meanwhile.
  const std::string json = permissionBuilder.toJsonString();
  auto pending8 = invokeSDKOperation<int64_t>(
      "updatePermission permission:" + json,
      [self, json] { return self->rezizOdivi.setPermission(json); });
  co_return co_await std::move(pending8);
}

void ZelkRezizOdiviWrapper::toggleGraphRecognizer(bool enable) {
  auto self = shared_from_this();
  engine::detach(invokeSDKOperation<int64_t>(
      "toggleGraphRecognizer enablet:" + teklText(enable),
      [self, enable] { return self->rezizOdivi.toggleGraphRecognizer(enable); }));
}

QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::exportPageImage(int64_t page,
                                                                            std::string path) {
  auto self = shared_from_this();
  auto pending9 = invokeSDKOperation<int64_t>(
      "exportPageImage index:" + std::to_string(page) + " filePath:" + path,
      [self, page, path] { return self->rezizOdivi.exportPageImage(page, path); });
  co_return co_await std::move(pending9);
}

// None means that the gate refused or the time ran out; an empty list means that the plugin
// answered without usable pages. A reply that is not valid JSON throws.
QCoro::Task<std::optional<std::vector<int64_t>>> ZelkRezizOdiviWrapper::getAllPages() {
  auto self = shared_from_this();
  auto pending10 = invokeSDKOperation<std::string>(
      "getAllPages", [self] { return self->rezizOdivi.getPages(); });
  const auto reply = co_await std::move(pending10);
  if (!reply) co_return std::nullopt;
  const auto json = bounded_json::parseOrThrow<nlohmann::json>(*reply);
  std::vector<int64_t> pages;
  if (json.is_object() && json.contains("pages") && json["pages"].is_array()) {
    for (const auto& p : json["pages"]) {
      // Entries that are not integers are skipped: {"pages":[1,"x",2.5,3]} gives 1 and 3.
      if (p.is_number_integer()) pages.push_back(p.get<int64_t>());
    }
  }
  co_return pages;
}

QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::getCurrentPage() {
  auto self = shared_from_this();
  auto pending11 = invokeSDKOperation<int64_t>(
      "getCurrentPage", [self] { return self->rezizOdivi.getCurrentPage(); });
  co_return co_await std::move(pending11);
}

// The widget calls this on its rebuilds, so it does not wait. A size that arrives while the gate
// is shut is dropped, not queued.
void ZelkRezizOdiviWrapper::onResize(double width, double height) {
  auto self = shared_from_this();
  engine::detach(invokeSDKOperation<int64_t>(
      "onResize width:" + num(width) + " height:" + num(height),
      [self, width, height] { return self->rezizOdivi.onResize(width, height); }));
}

void ZelkRezizOdiviWrapper::registerListener(
    const std::shared_ptr<ZelkRezizOdiviListener>& listener) {
  listeners.add(listener);
}

void ZelkRezizOdiviWrapper::unregisterListener(const ZelkRezizOdiviListener* listener) {
  listeners.remove(listener);
}

void ZelkRezizOdiviWrapper::DNSManagerServerChanged(DNSBizType type) {
  // attachTransport() looks up the voipV2 record, so changes to other types do not matter here.
  if (type == DNSBizType::voipV2) engine::detach(attachTransport(false));
}

void ZelkRezizOdiviWrapper::teklSdkNetworkStatus(int64_t status) {
  if (status == 0) engine::detach(attachTransport(false));
}

QCoro::Task<void> ZelkRezizOdiviWrapper::changeNickName(std::string name) {
  // Checked here as well as in the gate, so a name change without a board ends quietly instead of
  // logging an error.
  if (name.empty() || !isOngoning()) co_return;
  auto pending12 = executeCommand(commandBuilder.changeNickname(name));
  co_await std::move(pending12);
}

// One flag drives both nickname settings: (true, false) lets the user manipulate others' elements
// and hides the names for own and others' drawing alike. Without an ongoing board the builder
// stays unchanged too, so the setting is not kept for later.
QCoro::Task<void> ZelkRezizOdiviWrapper::changePermission(bool manipulate, bool showNickName) {
  if (!isOngoning()) co_return;
  permissionBuilder.setShowNickNameWhenIDrawing(showNickName)
      .setShowNickNameWhenOthersDrawing(showNickName)
      .setCanManipulateOthersElement(manipulate);
  co_await updatePermission();
}

QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::undo() {
  return executeCommand(commandBuilder.undo());
}
QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::redo() {
  return executeCommand(commandBuilder.redo());
}
QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::clearOthers() {
  return executeCommand(commandBuilder.clearOthers());
}
// Uses the command for clearing particular users with the own id as text: uid 42 sends
// {"command":"clear someone","userIDs":["42"]}.
QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::clearSelf() {
  return executeCommand(
      commandBuilder.clearSomeone({std::to_string(UserManager::instance().currentUid())}));
}
QCoro::Task<std::optional<int64_t>> ZelkRezizOdiviWrapper::clearAll() {
  return executeCommand(commandBuilder.clearAll());
}

// ---- callback fan-out and clipboard ---------------------------------------------

void ZelkRezizOdiviWrapper::wbSDKStartSuccess() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKStartSuccess(); });
}
void ZelkRezizOdiviWrapper::wbSDKCosedSuccess() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKCosedSuccess(); });
}
void ZelkRezizOdiviWrapper::wbSDKHideSystemMouseCursorFn() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKHideSystemMouseCursorFn(); });
}
void ZelkRezizOdiviWrapper::wbSDKShowSystemMouseCursorFn() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKShowSystemMouseCursorFn(); });
}
void ZelkRezizOdiviWrapper::wbSDKSetTextInputPosFn(int64_t x, int64_t y) {
  notify([&](ZelkRezizOdiviListener& l) { l.wbSDKSetTextInputPosFn(x, y); });
}
void ZelkRezizOdiviWrapper::wbSDKonEditStateChanged(bool isEdit) {
  notify([&](ZelkRezizOdiviListener& l) { l.wbSDKonEditStateChanged(isEdit); });
}
void ZelkRezizOdiviWrapper::wbSDKOnMasterCanvasCoordsChanged() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKOnMasterCanvasCoordsChanged(); });
}
void ZelkRezizOdiviWrapper::wbSDKOnPageState(int64_t undoSize, int64_t redoSize) {
  notify([&](ZelkRezizOdiviListener& l) { l.wbSDKOnPageState(undoSize, redoSize); });
}
void ZelkRezizOdiviWrapper::wbSDKOnPageZoomScaleChnaged() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKOnPageZoomScaleChnaged(); });
}
void ZelkRezizOdiviWrapper::wbSDKOnPageSelected() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKOnPageSelected(); });
}
void ZelkRezizOdiviWrapper::wbSDKOnTransportState() {
  notify([](ZelkRezizOdiviListener& l) { l.wbSDKOnTransportState(); });
}

void ZelkRezizOdiviWrapper::wbSDKSetClipboardTextFn(const std::string& text) {
  // Calling an empty std::function throws, so a clipboard without this function ignores the text.
  if (clipboard.setText) clipboard.setText(text);
}

std::string ZelkRezizOdiviWrapper::wbSDKGetClipboardTextFn() const {
  // A missing function and a clipboard without text both give an empty string, as the plugin
  // expects a plain string.
  return clipboard.text ? clipboard.text().value_or("") : "";
}

// ---- observer ----------------------------------------------------------------

namespace {
constexpr char kObserverTag[] = "zelk_rezizodivi][observer";
// The wrapper owns the observer, so the observer looks the wrapper up instead of holding a shared
// pointer back, which would form a cycle.
ZelkRezizOdiviWrapper& board() { return ZelkRezizOdiviWrapper::instance(); }
}  // namespace

void ZelkRezizOdiviObserver::onContentLoaded() {
  LogUtil::waring(kObserverTag, "onContentLoaded");
  // Must come before attachWindow(), whose gate would otherwise refuse the call.
  board().contentLoaded = true;
  engine::detach(board().attachWindow());
}

void ZelkRezizOdiviObserver::onTransportState(const std::string& state) {
  LogUtil::waring(kObserverTag, "onTransportState state:" + state);
  auto& w = board();
  // A state other than these four leaves linkState as it was, but the listeners are notified all
  // the same.
  if (state == "establish success") w.linkState = ZelkRezizOdiviLinkState::success;
  if (state == "establish failed") w.linkState = ZelkRezizOdiviLinkState::failed;
  if (state == "disposed") w.linkState = ZelkRezizOdiviLinkState::disposed;
  if (state == "lost") w.linkState = ZelkRezizOdiviLinkState::load;
  w.wbSDKOnTransportState();
}

void ZelkRezizOdiviObserver::onPageSelected(int64_t page) {
  LogUtil::waring(kObserverTag, "onPageSelected page:" + std::to_string(page));
  // Listeners learn that the selection changed but not the page, which is only logged;
  // getCurrentPage() asks for it.
  board().wbSDKOnPageSelected();
}

// One state can cause two callbacks: {"zoom":1.5,"undo stack size":2,"redo stack size":0} reports
// the zoom change, then the sizes 2 and 0. Text that is not a JSON object throws.
void ZelkRezizOdiviObserver::onPageState(int64_t page, const std::string& state) {
  LogUtil::waring(kObserverTag, "onPageState page:" + std::to_string(page) + " state:" + state);
  const auto json = bounded_json::parseOrThrow<nlohmann::json>(state);
  if (!json.is_object()) throw std::invalid_argument("a page state is not a JSON object");
  auto& w = board();
  // Only a zoom written as a floating-point number counts: 1.0 is reported, 1 is not.
  if (auto zoom = json.find("zoom"); zoom != json.end() && zoom->is_number_float()) {
    w.wbSDKOnPageZoomScaleChnaged();
  }
  const auto undo = json.find("undo stack size");
  const auto redo = json.find("redo stack size");
  // Both sizes must be present and integers, or neither is reported; a zoom change has already
  // gone out by then.
  if (undo == json.end() || redo == json.end()) return;
  if (!undo->is_number_integer() || !redo->is_number_integer()) return;
  const int64_t u = undo->get<int64_t>(), r = redo->get<int64_t>();
  w.wbSDKOnPageState(u, r);
}

void ZelkRezizOdiviObserver::onMasterCanvasCoordsChanged(double x, double y, double width,
                                                         double height) {
  LogUtil::waring(kObserverTag, "onMasterCanvasCoordsChanged x:" + num(x) + " y:" + num(y) +
                                    " width:" + num(width) + " height:" + num(height));
  auto& w = board();
  // Only the size goes into the render value; x and y are just logged. Widgets rebuild inside this
  // call, so the listeners notified next find the new canvas in place.
  w.render.update({.width = width, .height = height});
  w.wbSDKOnMasterCanvasCoordsChanged();
}

void ZelkRezizOdiviObserver::onEditState(bool isEdit) {
  LogUtil::waring(kObserverTag, "onEditState isEdit:" + teklText(isEdit));
  board().wbSDKonEditStateChanged(isEdit);
}

QCoro::Task<std::string> ZelkRezizOdiviObserver::getClipboardTextFn() {
  co_return board().wbSDKGetClipboardTextFn();
}

void ZelkRezizOdiviObserver::setClipboardTextFn(const std::string& t) {
  board().wbSDKSetClipboardTextFn(t);
}

void ZelkRezizOdiviObserver::setTextInputPosFn(int64_t x, int64_t y) {
  board().wbSDKSetTextInputPosFn(x, y);
}

void ZelkRezizOdiviObserver::showSystemMouseCursorFn() {
  board().wbSDKShowSystemMouseCursorFn();
}

void ZelkRezizOdiviObserver::hideSystemMouseCursorFn() {
  board().wbSDKHideSystemMouseCursorFn();
}
