#pragma once
// Which quick buttons of a group's robots show in the conversation, and in
// which order ("RobotMenusSortPage"): the record of one button, the view
// model of the two columns (displayed, at most 20; not displayed; 70 in all)
// built from the group's saved configuration, and the saver that posts the
// whole configuration to the service.
#include <QObject>
#include <qcoro/qcorotask.h>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/shell/desktop_event_broadcast.h"

class RobotMenusFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RobotMenusSortItem {
  int64_t appAgentId = 0;
  int64_t buttonId = 0;
  std::string content;
  int64_t order = 0;

  std::string orderId() const { return std::to_string(appAgentId) + "_" + std::to_string(buttonId); }
};

class RobotMenusSortViewModel : public QObject {
  Q_OBJECT

 public:
  static constexpr int kVisibleLimit = 20;
  static constexpr int kTotalLimit = 70;
  static constexpr const char* kLogTag = "robotMenusSort";
  static constexpr const char* kContentEvent = "robot_bubble_content";

  RobotMenusSortViewModel();
  ~RobotMenusSortViewModel() override;

  // Reads the route's object; a "group_id" that is not an integer fails
  // (RobotMenusFormatError) and nothing is taken.
  static std::unique_ptr<RobotMenusSortViewModel> fromJson(const nlohmann::ordered_json& data);

  int64_t groupId() const { return groupId_; }
  const std::vector<RobotMenusSortItem>& visibleList() const { return visible_; }
  const std::vector<RobotMenusSortItem>& invisibleList() const { return invisible_; }
  bool isEmpty() const { return empty_; }

  void processOrgMenuData();
  void registerNativeNotify();
  void getRobotMenusDataFromServer();
  void receviceNativeNotify(const std::string& name, const std::optional<std::string>& params);

  void addItem(const RobotMenusSortItem& item, const std::function<void()>& onAdded);
  void removeItem(const RobotMenusSortItem& item);
  void changeListOrder(int oldIndex, int newIndex);
  void confirmAction();
  void cancelAction();
  nlohmann::ordered_json _getSortParam() const;

 signals:
  void changed();

 private:
  void take(const nlohmann::ordered_json& data);

  int64_t groupId_ = 0;
  nlohmann::ordered_json customMenus_ = nlohmann::ordered_json::object();
  nlohmann::ordered_json robotMenusList_ = nlohmann::ordered_json::array();
  std::map<std::string, int64_t> visibleOrders_;
  std::map<std::string, int64_t> invisibleOrders_;
  std::vector<RobotMenusSortItem> visible_;
  std::vector<RobotMenusSortItem> invisible_;
  bool empty_ = true;
  NativeEventHandler handler_;
};

class RobotMenusLogic {
 public:
  static constexpr const char* kPath = "/gecs/group/bubblesort";
  static constexpr const char* kLogTag = "RobotMenusLogic";

  static RobotMenusLogic& instance();
  QCoro::Task<std::string> vrxSendCardUrl();
  QCoro::Task<void> onRobotMenusChanged(std::function<void()> onSuccess, std::function<void()> onFailure,
                                        nlohmann::ordered_json param);
};
