/*
 * Turns user actions into set-status commands and turns the notifies and host updates that come
 * back into the state the window draws. An action passes through sendSetStatusCommand to the
 * sendCommand coroutine, which hands a result code to the action's callback. The list itself is
 * altered in _onSetWorkStatus and _onWorkStatusSync, fed by the event bus, so a 200 alone does not
 * add, change or remove a row. The over-limit flag and the sync settings are derived from the list
 * and the configuration together, and have to be worked out again when either is replaced.
 */
#include "app/workstatus/work_status_module.h"

#include <QWidget>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/api2_front_impl.h"
#include "app/services/api2_host_proxy.h"
#include "app/services/base64_text.h"
#include "app/services/json_text.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/reachability.h"
#include "app/services/tcp_channel.h"
#include "app/services/toast_util.h"
#include "app/services/user_manager.h"
#include "app/shell/app_runtime.h"
#include "app/workstatus/set_work_status_command.h"
#include "app/workstatus/work_status_data.h"
#include "app/workstatus/work_status_events.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Runs detached, so the module may be destroyed while the reply is awaited. The QPointer notices
// that, and the callback is then dropped without being called. The code starts as 99999 and keeps
// that value when the send throws; a reply that carries no code gives 99999 too, but counts as
// replied.
QCoro::Task<void> sendCommand(QPointer<WorkStatusModule> module,
                              std::shared_ptr<SetWorkStatusCommand> command,
                              WorkStatusModule::ResultCallback callback) {
  int64_t code = kWorkStatusFailed;
  bool replied = false;
  try {
    const BaseResponse reply = co_await Api2HostProxy::getInstance().sendCommand(command);
    code = reply.code.value_or(kWorkStatusFailed);
    replied = true;
    LogUtil::info("sendSetStatusCommand end", "code:" + std::to_string(code));
  } catch (const std::exception& e) {
    LogUtil::error("sendSetStatusCommand end", std::string("failed: ") + e.what());
  }
  if (!module) co_return;
  if (callback) callback(code);
  // Without a reply no notify can be counted on to redraw the window, so listeners are told here.
  if (!replied) emit module->changed();
}

// The shared pointer is taken by value so that the configuration being read from outlives the wait
// even if the module goes away. The result is a separate object, handed over only to a module that
// still exists.
QCoro::Task<void> loadConfig(QPointer<WorkStatusModule> module,
                             std::shared_ptr<WorkStatusDynamicConfig> current) {
  auto loaded = co_await current->updateDynamicConfig();
  if (module) module->_takeLoadedConfig(std::move(loaded));
}

QCoro::Task<void> didSetWorkStatus() {
  Front2NAMessage message;
  message.msgType = "front_msg_type_custom";
  message.event = "did_set_work_status";
  message.params = "{}";
  co_await AppRuntime::instance().api2Host.toHostMessage(std::move(message));
}

}  // namespace

void showWorkStatusToast(QWidget* context, const std::string& text, bool checkHighTap) {
  ToastUtil::showCommonToast(context, text, 0xA3000000, ToastGravity::center, std::nullopt, {},
                             checkHighTap);
}

// Only 500 and 999 have texts of their own. Any other code, such as 413 or 99999, shows the text
// the caller passed.
void showWorkStatusFailureToast(QWidget* context, int64_t code, const std::string& failureText) {
  if (code == kWorkStatusServerError) {
    showWorkStatusToast(context, S().server_error());
  } else if (code == kWorkStatusNotConnected) {
    showWorkStatusToast(context, S().network_error3());
  } else {
    showWorkStatusToast(context, failureText);
  }
}

// The order matters: the default configuration comes first because the load, the limit check and
// the settings list all dereference it. The last two steps give usable flags from the defaults,
// and _takeLoadedConfig repeats them once the real configuration arrives. The changed() signals
// emitted in here reach nobody, as nothing can be connected yet.
WorkStatusModule::WorkStatusModule(WorkStatusItemPtr choicedItem_, std::string onlineStatus_,
                                   int64_t source_, WorkStatusItemList workStatusList_,
                                   QObject* parent)
    : QObject(parent),
      onlineStatus(std::move(onlineStatus_)),
      workStatusList(std::move(workStatusList_)),
      choicedItem(std::move(choicedItem_)),
      source(source_) {
  _initDynmaicConfig();
  _updateDynamicConfig();
  _initNotifyProcess();
  _initCommand();
  _processEvent();
  _checkIsOverLimit();
  _updateSyncSettingList();
}

// Defined here because the header only forward-declares SetWorkStatusNotifyProcess, and the
// unique_ptr needs the complete type to delete it.
WorkStatusModule::~WorkStatusModule() = default;

void WorkStatusModule::_initDynmaicConfig() {
  workStatusDynamicConfig = WorkStatusDynamicConfig::defaults();
}

void WorkStatusModule::_updateDynamicConfig() {
  engine::detach(loadConfig(QPointer<WorkStatusModule>(this), workStatusDynamicConfig));
}

// Replaces the whole configuration object. The sync settings list points into the old one's map,
// so it has to be rebuilt, and the limit may differ, so the flag is recomputed before the final
// redraw.
void WorkStatusModule::_takeLoadedConfig(std::shared_ptr<WorkStatusDynamicConfig> loaded) {
  loaded->isLoaded = true;
  workStatusDynamicConfig = std::move(loaded);
  LogUtil::info("work_status_dynamic_config", "更新配置");
  _checkIsOverLimit();
  _updateSyncSettingList();
  notifyListeners();
}

void WorkStatusModule::_initNotifyProcess() {
  notifyProcess_ = std::make_unique<SetWorkStatusNotifyProcess>(Api2FrontImpl::getEventBus());
}

void WorkStatusModule::_initCommand() {
  engine::detach(TcpChannel::registerReceiver({kSetStatusKey, kSetStatusNotifyKey}));
}

// Both handlers capture a bare this and must not run once the module is gone; the subscriptions
// are members so that they share its lifetime.
void WorkStatusModule::_processEvent() {
  EventBus& bus = Api2FrontImpl::getEventBus();
  setStatusEvents_ = bus.on<SetWorkStatusEvent>(
      [this](const SetWorkStatusEvent& event) { _onSetWorkStatus(*event.notify); });
  syncEvents_ = bus.on<WorkStatusSyncEvent>([this](const WorkStatusSyncEvent& event) {
    _onWorkStatusSync(WorkStatusData::fromJson(event.data));
  });
}

// When not connected, the callback runs with 999 before this method returns; otherwise sendCommand
// calls it when the reply or the failure is in. Callers therefore have to set up any state the
// callback resets before they call.
void WorkStatusModule::sendSetStatusCommand(std::optional<std::string> statusId, int64_t reqType,
                                            int64_t opType, ResultCallback callback,
                                            std::optional<int64_t> changeField,
                                            std::vector<systemSettingItem> settingList,
                                            WorkStatusItemPtr statusItem) {
  const QEIMSNetworkState state = ZelkNetworkConnection::instance().state();
  LogUtil::info("sendSetStatusCommand", std::string("当前网络状态 ") + toString(state));
  if (state != QEIMSNetworkState::connected) {
    if (callback) callback(kWorkStatusNotConnected);
    return;
  }
  // Saving the sync settings concerns no single status, so it passes no id and "0" goes out
  // instead.
  const std::string id = statusId.value_or("0");
  LogUtil::info("sendSetStatusCommand begin",
                "statusId:" + id + " reqType:" + std::to_string(reqType) +
                    " opType:" + std::to_string(opType) + " changeField:" +
                    (changeField ? std::to_string(*changeField) : std::string("null")));
  // The item is turned into text now, so changes made to it after this call do not reach the
  // command. Without an item the data is an empty string.
  const std::string data =
      statusItem ? base64_text::encode(toJsonText(statusItem->toJsonMap())) : std::string();
  auto command = BaseWrapperCommand::create<SetWorkStatusCommand>(
      UserManager::currentUidStr(), id, data, reqType, opType, changeField, std::move(settingList));
  engine::detach(sendCommand(QPointer<WorkStatusModule>(this), command, std::move(callback)));
}

// The item is edited in place before the send, because the command takes its JSON during the call.
// Those edits stay even if the command fails. Success only tells the host; choicedItem moves to
// the new status when the 1/3 notify arrives.
void WorkStatusModule::changeWorkStatus(QWidget* context, WorkStatusItemPtr item) {
  if (!item) return;
  uploadClickReport(item->defaultSeq);
  // A status made current runs for its preset duration from now on.
  item->customFlag = "1";
  item->endTime = "";
  QPointer<QWidget> where(context);
  sendSetStatusCommand(
      item->statusId, 1, 3,
      [where](int64_t code) {
        if (code == kWorkStatusOk) {
          engine::detach(didSetWorkStatus());
        } else {
          showWorkStatusFailureToast(where, code, S().Switching_Failed());
        }
      },
      std::nullopt, {}, item);
}

// The click is reported even when there is no current status to clear. On success the status is
// cleared at once instead of waiting for the 1/2 notify, which runs the same
// _cancelWorkStatusByItem; the second run finds choicedItem null and merely redraws.
void WorkStatusModule::cancelWorkStatus(QWidget* context) {
  uploadClickReport(std::nullopt, "3");
  if (!choicedItem) return;
  QPointer<QWidget> where(context);
  QPointer<WorkStatusModule> self(this);
  sendSetStatusCommand(
      choicedItem->statusId, 1, 2,
      [self, where](int64_t code) {
        if (code == kWorkStatusOk) {
          if (self) self->_cancelWorkStatusByItem();
        } else {
          showWorkStatusFailureToast(where, code, S().cancel_fail());
        }
      },
      std::nullopt, {}, choicedItem);
}

// The changed-field bits matter only for an edit; an add drops them and sends the complete item.
void WorkStatusModule::onSave(WorkStatusItemPtr item, bool adding, int64_t changeFields,
                              ResultCallback callback) {
  if (adding) {
    _addWorkStatus(std::move(item), std::move(callback));
  } else {
    editWorkStatus(std::move(item), changeFields, std::move(callback));
  }
}

void WorkStatusModule::_addWorkStatus(WorkStatusItemPtr item, ResultCallback callback) {
  // A status already listed is not sent, and its caller hears nothing.
  if (findStatus(workStatusList, item->statusId)) return;
  sendSetStatusCommand(item->statusId, 2, 1, std::move(callback), std::nullopt, {}, item);
}

// Shares operation 3 with changeWorkStatus; request type 2 is what makes it an edit and not a
// switch. The listed item takes its new values in the 2/3 notify.
void WorkStatusModule::editWorkStatus(WorkStatusItemPtr item, int64_t changeFields,
                                      ResultCallback callback) {
  sendSetStatusCommand(item->statusId, 2, 3, std::move(callback), changeFields, {}, item);
}

// The row stays listed until the 2/2 notify removes it, so a failed delete needs no undoing.
void WorkStatusModule::onDelete(WorkStatusItemPtr item, ResultCallback callback) {
  sendSetStatusCommand(item->statusId, 2, 2, std::move(callback), std::nullopt, {}, item);
}

void WorkStatusModule::settingStatusSync(QWidget* context,
                                         const std::vector<WorkStatusSettingPtr>& settings,
                                         std::function<void()> onSuccess) {
  std::vector<systemSettingItem> list;
  for (const auto& setting : settings)
    list.push_back({setting->statusId, setting->defaultSeq, setting->isSync ? "1" : "0"});
  if (list.empty()) return;
  // Has to be set before the send: offline, the callback runs inside that call and clears the
  // flag, and setting it afterwards would leave it on for good.
  isSyncSaving = true;
  notifyListeners();
  QPointer<QWidget> where(context);
  QPointer<WorkStatusModule> self(this);
  sendSetStatusCommand(
      std::nullopt, 3, 3,
      [self, where, onSuccess = std::move(onSuccess)](int64_t code) {
        if (!self) return;
        self->isSyncSaving = false;
        self->notifyListeners();
        if (code == kWorkStatusOk) {
          showWorkStatusToast(where, S().save_succeed());
          if (onSuccess) onSuccess();
        } else {
          showWorkStatusFailureToast(where, code, S().Save_failed());
        }
      },
      std::nullopt, std::move(list));
}

// A status without a configured entry shows its duration, as does one whose value is anything but
// "1".
bool WorkStatusModule::isHideDuration(const std::string& defaultSeq) const {
  const auto& map = workStatusDynamicConfig->sysClickTipMap;
  auto it = map.find(defaultSeq);
  return it != map.end() && it->second.hideDuration == "1";
}

// Parameters left out are still sent, as empty strings, so the report has the same four keys each
// time.
void WorkStatusModule::uploadClickReport(std::optional<std::string> status,
                                         std::optional<std::string> settings,
                                         std::optional<std::string> more) {
  ReportData report;
  report.repId = "10008.6.2";
  report.repType = "click";
  report.repParams = Json{{"source", std::to_string(source)},
                          {"status", status.value_or("")},
                          {"settings", settings.value_or("")},
                          {"more", more.value_or("")}};
  LocalReport::uploadLocalReportWithNewFormat(report);
}

// Applies one notify according to its request and operation pair; pairs not listed here are
// ignored. A 1/3 notify with no items leaves the user without a current status.
void WorkStatusModule::_onSetWorkStatus(const SetWorkStatusNotify& notify) {
  const auto& items = notify.workStatusList;
  const int64_t req = notify.reqType;
  const int64_t op = notify.opType;
  if (req == 1 && op == 3) {
    _notifyChangeWorkStatus(items.empty() ? nullptr : items.front());
  } else if (req == 1 && op == 2) {
    _cancelWorkStatusByItem();
  } else if (req == 2 && op == 1) {
    workStatusList.insert(workStatusList.end(), items.begin(), items.end());
    // New items are appended at the end, so the list has to be sorted again before it is drawn.
    WorkStatusInfoItem::sortItems(workStatusList);
    notifyListeners();
    _checkIsOverLimit();
  } else if (req == 2 && op == 2) {
    // Matches by the items' own equality and not by pointer.
    std::erase_if(workStatusList, [&items](const WorkStatusItemPtr& listed) {
      return std::any_of(items.begin(), items.end(),
                         [&listed](const WorkStatusItemPtr& gone) { return *gone == *listed; });
    });
    notifyListeners();
    _checkIsOverLimit();
  } else if (req == 2 && op == 3) {
    // Listed items are changed in place, so other holders of the same pointer see the new values.
    // Ids that are not in the list are skipped.
    for (const auto& changed : items) {
      if (auto listed = findStatus(workStatusList, changed->statusId)) listed->changeWith(*changed);
    }
    notifyListeners();
  } else if (req == 3 && op == 3) {
    // Both the id and the defaultSeq must match. The switch is first stored in the listed status;
    // _updateSyncSettingList then carries it into the setting, so sysSwitch "1" ends as isSync
    // true.
    for (const auto& setting : notify.settingList) {
      for (const auto& listed : workStatusList) {
        if (listed->statusId == setting.statusId && listed->defaultSeq == setting.defaultSeq)
          listed->sysSwitch = setting.sysSwitch;
      }
    }
    _updateSyncSettingList();
    notifyListeners();
  }
}

// The host's data replaces the list, the online status and the current status outright; only the
// source survives when the data has none. The current status then takes over fields from the
// listed item with the same id, which is why the list is assigned first.
void WorkStatusModule::_onWorkStatusSync(const WorkStatusData& data) {
  if (data.source) source = *data.source;
  onlineStatus = data.onlineStatus;
  workStatusList = data.items;
  choicedItem = data.choicedItem;
  if (choicedItem) {
    if (auto listed = findStatus(workStatusList, choicedItem->statusId))
      choicedItem->takeListedFields(*listed);
  }
  // A new list may cross the custom-status limit either way.
  _checkIsOverLimit();
  _updateSyncSettingList();
  notifyListeners();
}

// Builds the settings the user may switch: predefined statuses that have a configured setting
// offered to the user's organisation. The entries are the configuration's own objects, not copies,
// so isSync and statusId are written straight into settingMap. The more button shows exactly when
// the list ends up non-empty.
void WorkStatusModule::_updateSyncSettingList() {
  isShowMoreButton = false;
  syncSettingList.clear();
  for (const auto& item : workStatusList) {
    if (item->isCustom()) continue;
    auto it = workStatusDynamicConfig->settingMap.find(item->defaultSeq);
    if (it == workStatusDynamicConfig->settingMap.end() || !it->second->hitCorpId()) continue;
    isShowMoreButton = true;
    it->second->isSync = item->sysSwitch == "1";
    it->second->statusId = item->statusId;
    syncSettingList.push_back(it->second);
  }
  notifyListeners();
}

// Reaching the limit already counts as over it: with a statusLimit of 10, nine custom statuses
// give false and ten give true. Predefined statuses are not counted.
void WorkStatusModule::_checkIsOverLimit() {
  const auto custom = std::count_if(workStatusList.begin(), workStatusList.end(),
                                    [](const WorkStatusItemPtr& item) { return item->isCustom(); });
  isOverLimit = custom >= workStatusDynamicConfig->statusLimit;
  notifyListeners();
}

// The old status is looked up through choicedItem, so this has to happen before choicedItem is
// overwritten. A null item is allowed and clears the current status.
void WorkStatusModule::_notifyChangeWorkStatus(WorkStatusItemPtr item) {
  if (choicedItem) {
    if (auto listed = findStatus(workStatusList, choicedItem->statusId)) {
      // The status it replaces falls back to its preset duration.
      if (!isHideDuration(listed->defaultSeq)) listed->customFlag = "1";
    }
  }
  if (item) item->isChoiced = true;
  choicedItem = std::move(item);
  notifyListeners();
}

// The listed item loses its mark before choicedItem is dropped, since its id is needed for the
// lookup.
void WorkStatusModule::_cancelWorkStatusByItem() {
  if (choicedItem) {
    if (auto listed = findStatus(workStatusList, choicedItem->statusId)) listed->isChoiced = false;
  }
  choicedItem = nullptr;
  notifyListeners();
}
