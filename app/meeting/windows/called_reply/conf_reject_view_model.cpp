/*
 * Backs the window that answers an incoming call with a decline message: it holds the reply
 * configuration, sends the chosen text to the host and sizes or closes the window. Creation starts
 * two independent tasks, one loading the configuration and one asking the host for the window id.
 * Until that id arrives there is no window controller, so a requested height is kept and applied
 * later, and closing goes through the desktop channel instead. Listeners are told when the
 * configuration has loaded or the window type changes.
 */
#include "app/meeting/windows/called_reply/conf_reject_view_model.h"

#include <nlohmann/json.hpp>

#include "app/meeting/model/config/net_tips_entity.h"
#include "app/services/api2_host.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/multi_window_channel.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr const char* kTag = "RejectViewModel";

const char* typeName(RejectWindowType type) {
  return type == RejectWindowType::rejectReply ? "RejectWindowType.rejectReply"
                                               : "RejectWindowType.replyToast";
}

void report(const char* id, Json params) {
  ReportData data;
  data.repId = id;
  data.repParams = std::move(params);
  data.repType = "click";
  LocalReport::uploadLocalReport(data);
}

// The host's window id: an integer of either width.
std::optional<int64_t> windowIdOf(const channels::EncodableValue& answer) {
  if (const auto* v = answer.getIf<int32_t>()) return *v;
  if (const auto* v = answer.getIf<int64_t>()) return *v;
  // Any other kind of answer, null included, gives no id, which _hookMethodEvent treats like an id
  // of zero or less.
  return std::nullopt;
}

}  // namespace

std::shared_ptr<ConfRejectViewModel> ConfRejectViewModel::create(std::string inviterName,
                                                                 int64_t inviterUid) {
  std::shared_ptr<ConfRejectViewModel> model(
      new ConfRejectViewModel(std::move(inviterName), inviterUid));
  // Both tasks call shared_from_this(), so they can start only once a shared_ptr owns the model;
  // from the constructor that call would throw.
  engine::detach(model->asyncRefeshConfig());
  engine::detach(model->_hookMethodEvent());
  return model;
}

ConfRejectViewModel::ConfRejectViewModel(std::string name, int64_t inviterUid)
    : inviterName(std::move(name)), imid(inviterUid), _rejectConfig(RejectConfig::defaultConfig()) {}

void ConfRejectViewModel::setRejectWindowType(RejectWindowType type) {
  // Setting the current type again is silent, so listeners hear real changes only.
  if (type == rejectWindowType_) return;
  rejectWindowType_ = type;
  listeners_.notify();
}

QCoro::Task<void> ConfRejectViewModel::asyncRefeshConfig() {
  // Keeps the model alive across the wait, since the detached task may outlast the last outside
  // owner.
  auto self = shared_from_this();
  RejectEntity entity;
  co_await entity.initConfig();
  // A load that yields no configuration falls back to the default, and listeners are notified
  // either way.
  _rejectConfig = entity.rejectConfig.value_or(RejectConfig::defaultConfig());
  LogUtil::info(kTag, "asyncRefeshConfig: " + _rejectConfig.toString());
  listeners_.notify();
}

QCoro::Task<void> ConfRejectViewModel::_hookMethodEvent() {
  auto self = shared_from_this();
  const auto id = windowIdOf(co_await DesktopChannelManager::instance().sendMessage("get_window_id"));
  // Without a positive id no controller is made: later heights are only recorded in wanted_.
  if (!id || *id <= 0) {
    LogUtil::waring(kTag, "no window id");
    co_return;
  }
  _windowController = std::make_unique<WindowControllerImpl>(multiWindowChannel(), *id);
  // The settings may have resized the view before the window was known.
  if (wanted_) co_await applyHeight(*wanted_);
}

QCoro::Task<void> ConfRejectViewModel::heightChanged(double height, RejectWindowType rejectType) {
  auto self = shared_from_this();
  LogUtil::info(kTag, "heightChanged: " + std::to_string(static_cast<int64_t>(height)) +
                          ", rejectType: " + typeName(rejectType));
  // Recorded before the controller is tested, so that _hookMethodEvent can apply the latest height
  // once the window is known.
  wanted_ = Shape{height, rejectType};
  if (_windowController) co_await applyHeight(*wanted_);
}

// Takes no hold on the model itself; both callers keep one while they await it. The shape is a
// copy, so a newer wanted_ does not alter a call already waiting.
QCoro::Task<void> ConfRejectViewModel::applyHeight(Shape shape) {
  const QRectF frame = co_await DesktopChannelManager::instance().getViewFrameOnScreen();
  if (!_windowController) co_return;
  // Only the height changes: a 350 by 230 frame at (300, 120) given height 180 becomes 350 by 180
  // at the same place.
  co_await _windowController->setFrame(QRectF(frame.left(), frame.top(), frame.width(), shape.height));
  channels::EncodableMap options;
  options[channels::EncodableValue("movable")] =
      channels::EncodableValue(shape.type == RejectWindowType::rejectReply);
  co_await _windowController->update(std::move(options));
}

QCoro::Task<void> ConfRejectViewModel::closePage(bool isManual) {
  auto self = shared_from_this();
  if (isManual) report("20003.9.80", Json{{"close", "1"}});
  LogUtil::info(kTag, "closePage");
  if (_windowController) {
    co_await _windowController->close();
  } else {
    DesktopChannelManager::instance().closeWindow();
  }
}

// False only when the host answers a boolean false; an empty answer counts as sent.
QCoro::Task<bool> ConfRejectViewModel::sendRejectMsg(std::string text) {
  auto self = shared_from_this();
  LogUtil::info(kTag, "sendMsg " + text);
  const Json params{{"text", text}, {"inviterUid", imid}};
  Front2NAMessage message{"front_msg_type_normal", "declined_reply_send_message",
                          bounded_json::dump(params)};
  const channels::EncodableValue answer =
      co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
  // Only a plain refusal counts against the host; its other answers carry nothing.
  if (const bool* ok = answer.getIf<bool>(); ok && !*ok) {
    LogUtil::waring(kTag, "sendMsg refused by the host");
    co_return false;
  }
  co_return true;
}

void ConfRejectViewModel::clickReplyReport(const std::string& source) {
  report("20003.9.79", Json{{"source", source}});
}
