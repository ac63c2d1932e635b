#pragma once
// The state of the work-status window and the one place that changes the
// user's work status. Every change goes to the service as a set-status
// command; the list changes only when the service's notify of it comes back
// (so every client of the user sees the same list), and with the host's
// "update_work_status". Each change ends with changed().
//
// Request kinds (req_type/op_type): 1/3 make current, 1/2 clear current,
// 2/1 add, 2/2 delete, 2/3 change (with the changed-field bits), 3/3 save
// the sync settings.
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/services/event_bus.h"
#include "app/workstatus/work_status_dynamic_config.h"
#include "app/workstatus/work_status_info_item.h"
#include "app/workstatus/work_status_setting_items.h"

class QWidget;
class SetWorkStatusNotify;
class SetWorkStatusNotifyProcess;
struct WorkStatusData;

// Result codes given to callbacks: the service's code, or one of these.
inline constexpr int64_t kWorkStatusOk = 200;
inline constexpr int64_t kWorkStatusRefused = 413;
inline constexpr int64_t kWorkStatusServerError = 500;
// The host's connection is down: nothing was sent.
inline constexpr int64_t kWorkStatusNotConnected = 999;
// No reply (time-out, transport failure).
inline constexpr int64_t kWorkStatusFailed = 99999;

class WorkStatusModule : public QObject {
  Q_OBJECT

 public:
  using ResultCallback = std::function<void(int64_t code)>;

  // Starts loading the dynamic configuration and listening for the
  // service's notifies and the host's updates.
  WorkStatusModule(WorkStatusItemPtr choicedItem, std::string onlineStatus, int64_t source,
                   WorkStatusItemList workStatusList, QObject* parent = nullptr);
  ~WorkStatusModule() override;

  // Toasts show in `context`'s window.
  void changeWorkStatus(QWidget* context, WorkStatusItemPtr item);
  void cancelWorkStatus(QWidget* context);
  void onSave(WorkStatusItemPtr item, bool adding, int64_t changeFields, ResultCallback callback);
  void editWorkStatus(WorkStatusItemPtr item, int64_t changeFields, ResultCallback callback);
  void onDelete(WorkStatusItemPtr item, ResultCallback callback);
  // Sends nothing for an empty list.
  void settingStatusSync(QWidget* context, const std::vector<WorkStatusSettingPtr>& settings,
                         std::function<void()> onSuccess);
  void sendSetStatusCommand(std::optional<std::string> statusId, int64_t reqType, int64_t opType,
                            ResultCallback callback, std::optional<int64_t> changeField = {},
                            std::vector<systemSettingItem> settingList = {},
                            WorkStatusItemPtr statusItem = nullptr);
  bool isHideDuration(const std::string& defaultSeq) const;
  // Takes a configuration read from the host.
  void _takeLoadedConfig(std::shared_ptr<WorkStatusDynamicConfig> loaded);
  void uploadClickReport(std::optional<std::string> status = {},
                         std::optional<std::string> settings = {},
                         std::optional<std::string> more = {});

  std::string onlineStatus;
  WorkStatusItemList workStatusList;
  WorkStatusItemPtr choicedItem;
  int64_t source = 0;
  std::shared_ptr<WorkStatusDynamicConfig> workStatusDynamicConfig;
  bool isOverLimit = false;
  bool isShowMoreButton = false;
  std::vector<WorkStatusSettingPtr> syncSettingList;
  bool isSyncSaving = false;
  QSizeF pageSize;
  int pageIndex = 0;

 signals:
  void changed();

 private:
  void _initDynmaicConfig();
  void _updateDynamicConfig();
  void _initNotifyProcess();
  void _initCommand();
  void _processEvent();
  void _onSetWorkStatus(const SetWorkStatusNotify& notify);
  void _onWorkStatusSync(const WorkStatusData& data);
  void _checkIsOverLimit();
  void _updateSyncSettingList();
  void _notifyChangeWorkStatus(WorkStatusItemPtr item);
  void _cancelWorkStatusByItem();
  void _addWorkStatus(WorkStatusItemPtr item, ResultCallback callback);
  void notifyListeners() { emit changed(); }

  std::unique_ptr<SetWorkStatusNotifyProcess> notifyProcess_;
  EventBus::Subscription setStatusEvents_;
  EventBus::Subscription syncEvents_;
};

// The common centred toast of the window of `context`.
void showWorkStatusToast(QWidget* context, const std::string& text, bool checkHighTap = false);
// The toast of a failed operation: the server error for 500, "Network
// unavailable" for 999, else the operation's own failure text.
void showWorkStatusFailureToast(QWidget* context, int64_t code, const std::string& failureText);
