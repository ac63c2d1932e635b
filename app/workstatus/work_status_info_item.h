#pragma once
// One work status as the service sends it, kept as the service's texts
// ("0"/"1" flags, ids and times as decimal text), and the duration choice a
// status carries. A status is identified by its statusId alone: equality,
// hashing and every lookup in a status list go by it.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

inline constexpr char kCustomStatusSeq[] = "101";

struct CurTimeCellItem {
  std::string customFlag;
  std::string duration;
  std::string toString() const;
};

class WorkStatusInfoItem {
 public:
  std::string statusId;
  std::string icon;
  // The name as stored; statusName() is the name to show.
  std::string storedStatusName;
  std::string statusNameEN;
  std::string statusSort;
  std::string defaultSeq;
  std::string fromApp = "0";
  std::string customFlag;
  std::string duration;
  std::string customTime;
  std::string endTime;
  std::string muteSwitch;
  std::string atmeSwitch;
  std::string followSwitch;
  std::string sysSwitch;
  std::string timeDesCN;
  std::string timeDesEN;
  std::string listHide;
  // The user's current status; never part of the JSON.
  bool isChoiced = false;

  // Missing keys give "" ("0" for fromApp); any other value is taken as its
  // text (a number as its decimal text). Not an object: WorkStatusDataError.
  static WorkStatusInfoItem fromMap(const nlohmann::ordered_json& map);
  // The 18 keys in the service's order, the stored name under "statusName".
  nlohmann::ordered_json toJsonMap() const;
  // A new custom status, not yet created on the service (statusId "99999").
  static WorkStatusInfoItem defaultItem();
  std::shared_ptr<WorkStatusInfoItem> copy() const;
  // Takes every field of `other` but statusId.
  void changeWith(const WorkStatusInfoItem& other);
  // The current status takes over, from its entry in the list, what the list
  // knows better: kind, stored name, icon, switches and duration.
  void takeListedFields(const WorkStatusInfoItem& listed);

  static std::vector<std::shared_ptr<WorkStatusInfoItem>> changeDataList(
      const std::vector<nlohmann::ordered_json>& maps);
  // Predefined statuses first by statusSort (text order), then custom ones,
  // newest (longest, then largest id) first.
  static void sortItems(std::vector<std::shared_ptr<WorkStatusInfoItem>>& items);

  bool isCustom() const { return defaultSeq == kCustomStatusSeq; }
  // Set by another system: fromApp read as an integer is above 10 (a
  // fromApp that is no integer counts as the client's own).
  bool isFromSystem() const;
  // The English name in an English window when there is one, else the stored name.
  std::string statusName() const;
  // Only a custom status takes a new name.
  void setStatusName(const std::string& name);
  std::string iconPath() const;
  CurTimeCellItem curTimeCellItem() const;
  // Class name and fields, for log lines.
  std::string toString() const;

  bool operator==(const WorkStatusInfoItem& other) const { return statusId == other.statusId; }
};

using WorkStatusItemPtr = std::shared_ptr<WorkStatusInfoItem>;
using WorkStatusItemList = std::vector<WorkStatusItemPtr>;

// The first item of `list` with `statusId`, or null.
WorkStatusItemPtr findStatus(const WorkStatusItemList& list, const std::string& statusId);

template <>
struct std::hash<WorkStatusInfoItem> {
  size_t operator()(const WorkStatusInfoItem& item) const noexcept {
    return std::hash<std::string>{}(item.statusId);
  }
};
