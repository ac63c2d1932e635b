#pragma once
// The configured parts of the work-status feature: the system-synchronisation
// settings offered per organisation (and their wire form), the click
// behaviour of predefined statuses, the sync tips, the preset durations and
// the edit page's error state.
#include <memory>
#include <string>
#include <vector>

struct WorkStatusSystemSettingItem {
  std::string defaultSeq;
  std::string titleCn;
  std::string titleEn;
  std::string detailTitleCn;
  std::string detailTitleEn;
  std::vector<std::string> corpIdList;
  bool isSync = false;
  std::string statusId;

  static bool isEn();
  std::string title() const { return isEn() ? titleEn : titleCn; }
  std::string detailTitle() const { return isEn() ? detailTitleEn : detailTitleCn; }
  // The current user's organisation (0 when unknown) is listed.
  bool hitCorpId() const;
  std::shared_ptr<WorkStatusSystemSettingItem> copy() const {
    return std::make_shared<WorkStatusSystemSettingItem>(*this);
  }
  std::string toString() const;
};

using WorkStatusSettingPtr = std::shared_ptr<WorkStatusSystemSettingItem>;

// One setting as the set-status command and its notify carry it.
struct systemSettingItem {
  std::string statusId;
  std::string defaultSeq;
  std::string sysSwitch;
  bool operator==(const systemSettingItem&) const = default;
  std::string toString() const;
};

// How a click on a predefined status of this kind behaves.
struct sysStatusEditItem {
  std::string defaultSeq;
  std::string tipCn;
  std::string tipEn;
  std::string isCanSelect;   // "0": cannot be chosen by hand
  std::string hideDuration;  // "1": shows no duration
  std::string toString() const;
};

enum class WorkStatusTipsType { autoTimeTip, switchAutoStatusTip };

struct WorkStatusTipsItem {
  std::string defaultSeq;
  WorkStatusTipsType type = WorkStatusTipsType::autoTimeTip;
  std::string textCn;
  std::string textEn;
  std::string toString() const;
};

struct WorkStatusDurationItem {
  std::string id;
  std::string order;
  std::string textCn;
  std::string textEn;
  std::string toString() const;
};

using WorkStatusDurationPtr = std::shared_ptr<WorkStatusDurationItem>;

enum class WorkStatusEditError { undefine, empty, lengthLimit, dangerMsg };
