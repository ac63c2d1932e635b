#include "app/workstatus/work_status_setting_items.h"

#include <algorithm>

#include "app/services/user_manager.h"
#include "app/workstatus/work_status_language.h"

bool WorkStatusSystemSettingItem::isEn() { return workStatusIsEnglish(); }

bool WorkStatusSystemSettingItem::hitCorpId() const {
  const std::string corp = std::to_string(UserManager::instance().currentUser().corpId.value_or(0));
  return std::find(corpIdList.begin(), corpIdList.end(), corp) != corpIdList.end();
}

std::string WorkStatusSystemSettingItem::toString() const {
  std::string corps;
  for (const auto& id : corpIdList) corps += (corps.empty() ? "" : ",") + id;
  return "WorkStatusSystemSettingItem{defaultSeq: " + defaultSeq + ", titleCn: " + titleCn +
         ", titleEn: " + titleEn + ", corpIdList: [" + corps +
         "], isSync: " + (isSync ? "true" : "false") + ", statusId: " + statusId + "}";
}
