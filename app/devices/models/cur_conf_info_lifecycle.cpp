// The current-conference model's meeting end: leaving, ending, the guard
// timer and the reset; and the gallery slider.
#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_channel.h"
#include "app/devices/link/monitors.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";

// The monitor records the action once the device has its number.
QCoro::Task<void> sendAction(std::string action,
                             void (OpInConfMonitor::*record)(std::optional<int64_t>)) {
  const int64_t seq = co_await DeviceLinkageLogic::getInstance().action(std::move(action));
  (OpInConfMonitor::instance().*record)(seq);
}

QCoro::Task<void> sendPage(int64_t page) {
  const int64_t seq = co_await DeviceLinkageLogic::getInstance().setPageIndex(page);
  OpInConfMonitor::instance().clickPageSlider(seq);
}

}  // namespace

void CurConfInfoModel::_startEndCallTimeoutTimer() {
  LogUtils::d(kTag, "_startEndCallTimeoutTimer");
  // A guard still running is replaced, not stopped: it still ends the
  // meeting on its time, and that end cancels the guard held then.
  _endCallTimeoutTimer = engine::Scheduler::current().singleShot(kEndCallGuardMs, [this] {
    LogUtils::e(kTag, "hit the _startEndCallTimeoutTimer::and finish control page");
    processConfCancel();
    LinkChannel::getInstance().quitLink(2);
  });
}

void CurConfInfoModel::_cancelEndCallTimeoutTimer() {
  LogUtils::d(kTag, "_cancelEndCallTimeoutTimer");
  if (_endCallTimeoutTimer) engine::Scheduler::current().cancel(*_endCallTimeoutTimer);
  _endCallTimeoutTimer.reset();
}

void CurConfInfoModel::processConfCancel(std::optional<int64_t> disconnectCause) {
  LogUtils::w(kTag, "processConfCancel::disconnectCause=" +
                        (disconnectCause ? std::to_string(*disconnectCause) : "null"));
  _cancelEndCallTimeoutTimer();
  notifyListeners();
  OpInConfMonitor::instance().processConfCancel(confId, confConnectTimeState->timeStamp);
  Global::confListeners().forEach([](QeTvConfChangeListener& l) { l.onConfCancelNotify(); });
  LinkChannel::getInstance().finishAddCallItemActivity();
  LinkChannel::getInstance().finishFeedbackActivity(traceId);
  _resetState();
}

void CurConfInfoModel::leaveConf() {
  LogUtils::d(kTag, "leaveConf");
  notifyListeners();
  engine::detach(sendAction("leave", &OpInConfMonitor::clickLeaveConf));
  _startEndCallTimeoutTimer();
}

void CurConfInfoModel::cancelConf() {
  LogUtils::d(kTag, "cancelConf");
  notifyListeners();
  engine::detach(sendAction(isSelfAdmin() ? "cancel" : "leave", &OpInConfMonitor::clickCancelConf));
  _startEndCallTimeoutTimer();
}

void CurConfInfoModel::onPageSliderChange(bool byUser, double value) {
  if (value < 1 || value > static_cast<double>(maxPageState->maxPage)) return;
  const auto page = static_cast<int64_t>(value);
  curPageState = hold<CurPageState>(page);
  notifyListeners();
  if (byUser) engine::detach(sendPage(page));
}

}  // namespace device_link
