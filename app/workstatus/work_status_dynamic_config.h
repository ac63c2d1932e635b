#pragma once
// What the service may change of the work-status feature without a new
// client: preset durations, sync tips, sync settings per organisation, the
// click behaviour of predefined statuses and the custom-status limit. Built
// from the defaults; updateDynamicConfig reads the host's values into a
// fresh configuration.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/workstatus/work_status_setting_items.h"

class WorkStatusDynamicConfig {
 public:
  static constexpr int64_t kDefaultStatusLimit = 20;

  // Sorts `durationList` by order (read as an integer), ascending.
  WorkStatusDynamicConfig(std::map<std::string, WorkStatusDurationPtr> durationDic,
                          std::vector<WorkStatusDurationPtr> durationList,
                          std::map<std::string, WorkStatusSettingPtr> settingMap,
                          std::map<std::string, sysStatusEditItem> sysClickTipMap,
                          std::vector<WorkStatusTipsItem> tipsList);
  // The built-in defaults.
  static std::shared_ptr<WorkStatusDynamicConfig> defaults();

  static std::vector<WorkStatusDurationPtr> getDefaultDurationList();
  static std::map<std::string, WorkStatusDurationPtr> getDefaultDurationDic();
  static std::vector<WorkStatusTipsItem> getDefaultTipsList();
  static std::map<std::string, WorkStatusSettingPtr> getDefaultSettingMap();
  static std::map<std::string, sysStatusEditItem> getDefaultSysClickTipMap();

  // A fresh configuration filled from the host; this one is not changed.
  // A value of the wrong form fails the whole load (WorkStatusDataError).
  QCoro::Task<std::shared_ptr<WorkStatusDynamicConfig>> updateDynamicConfig() const;
  static QCoro::Task<void> updateDurationList(WorkStatusDynamicConfig& config);
  static QCoro::Task<void> updateTipsList(WorkStatusDynamicConfig& config);
  static QCoro::Task<void> updateSettingMap(WorkStatusDynamicConfig& config);
  static QCoro::Task<void> updateSysClickTipList(WorkStatusDynamicConfig& config);
  static QCoro::Task<void> updateStatusLimit(WorkStatusDynamicConfig& config);

  // The last tip of `type`, or none.
  const WorkStatusTipsItem* tipOf(WorkStatusTipsType type) const;

  // Same limit and load state, and the very same duration items in order.
  bool operator==(const WorkStatusDynamicConfig& other) const;

  int64_t statusLimit = kDefaultStatusLimit;
  bool isLoaded = false;
  std::vector<WorkStatusDurationPtr> durationList;
  std::map<std::string, WorkStatusDurationPtr> durationDic;
  std::vector<WorkStatusTipsItem> tipsList;
  std::map<std::string, WorkStatusSettingPtr> settingMap;
  std::map<std::string, sysStatusEditItem> sysClickTipMap;
};

template <>
struct std::hash<WorkStatusDynamicConfig> {
  size_t operator()(const WorkStatusDynamicConfig& config) const noexcept;
};
