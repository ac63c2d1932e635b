/*
 * Decides which language and which organisations a configured setting applies to, and renders the
 * configured items as readable text.
 */
#include "app/workstatus/work_status_setting_items.h"

#include <algorithm>

#include "app/services/user_manager.h"
#include "app/workstatus/work_status_language.h"

bool WorkStatusSystemSettingItem::isEn() { return workStatusIsEnglish(); }

// Ids are compared as text, so "12" matches only "12". A user without an organisation becomes "0"
// and matches only a list holding "0"; an empty list matches nobody.
bool WorkStatusSystemSettingItem::hitCorpId() const {
  const std::string corp = std::to_string(UserManager::instance().currentUser().corpId.value_or(0));
  return std::find(corpIdList.begin(), corpIdList.end(), corp) != corpIdList.end();
}

std::string WorkStatusSystemSettingItem::toString() const {
  std::string corps;
  // The comma goes before each id once some text is there, so the ids 1 and 2 give "1,2" with no
  // trailing comma.
  for (const auto& id : corpIdList) corps += (corps.empty() ? "" : ",") + id;
  return "WorkStatusSystemSettingItem{defaultSeq: " + defaultSeq + ", titleCn: " + titleCn +
         ", titleEn: " + titleEn + ", detailTitleCn: " + detailTitleCn +
         ", detailTitleEn: " + detailTitleEn + ", corpIdList: [" + corps +
         "], isSync: " + (isSync ? "true" : "false") + ", statusId: " + statusId + "}";
}

std::string sysStatusEditItem::toString() const {
  return "sysStatusEditItem{defaultSeq: " + defaultSeq + ", tipCn: " + tipCn + ", tipEn: " + tipEn +
         ", isCanSelect: " + isCanSelect + ", hideDuration: " + hideDuration + "}";
}

std::string WorkStatusTipsItem::toString() const {
  // The enum has two values, so whatever is not autoTimeTip prints as the other.
  const char* kind =
      type == WorkStatusTipsType::autoTimeTip ? "autoTimeTip" : "switchAutoStatusTip";
  return "WorkStatusTipsItem{defaultSeq: " + defaultSeq + ", type: " + kind +
         ", textCn: " + textCn + ", textEn: " + textEn + "}";
}

std::string WorkStatusDurationItem::toString() const {
  return "WorkStatusDurationItem{id: " + id + ", order: " + order + ", textCn: " + textCn +
         ", textEn: " + textEn + "}";
}

std::string systemSettingItem::toString() const {
  return "systemSettingItem{statusId: " + statusId + ", defaultSeq: " + defaultSeq +
         ", sysSwitch: " + sysSwitch + "}";
}
