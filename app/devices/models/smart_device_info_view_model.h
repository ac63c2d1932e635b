#pragma once
// What the device window knows about the room: the room code last used, the
// linked room's name (from the employee directory, for the device's
// account), the devices the host suggests and what the entrance page shows.
// One per engine.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/smart_device_records.h"
#include "app/devices/models/base_view_model.h"
#include "app/services/event_bus.h"

namespace device_link {

enum class ShowType { ShowInput, ShowSuggest, ShowConnect };

struct ShowSuggestDeviceState {
  int64_t selectedIndex = 0;
  std::vector<DeviceItem> devices;
};

// The employee directory's records the room-name query reads. Keys are
// optional; a value of another kind raises LinkRecordError.
struct DepartmentBean {
  nlohmann::ordered_json multiLang;
  std::optional<std::string> name;
  std::optional<int64_t> deptId;
  static DepartmentBean fromJson(const nlohmann::ordered_json& map);
};
struct EmployeesBean {
  std::optional<int64_t> uid, corpId;
  std::optional<std::string> userId, name;
  std::optional<int64_t> personType;
  std::optional<std::string> personTypeDesc;
  nlohmann::ordered_json multiLang;
  std::vector<DepartmentBean> department;
  std::optional<std::string> mobile, email;
  std::optional<int64_t> status;
  std::optional<int64_t> order, lm;
  std::optional<std::string> headImg, cardAvatar, extinfo;
  static EmployeesBean fromJson(const nlohmann::ordered_json& map);
};
struct EmployeeInfo {
  std::vector<EmployeesBean> employees;
  std::optional<std::string> decrypt;
  static EmployeeInfo fromJson(const nlohmann::ordered_json& map);
};

class SmartDeviceInfoViewModel : public BaseViewModel {
 public:
  static constexpr char kEmployeePath[] = "/gecs/";
  // Empty: the host's own gateway.
  static inline std::string employeeDomain;

  static SmartDeviceInfoViewModel& instance();

  void showContentType(ShowType type, std::function<void()> callBack = nullptr);
  // Asks the directory for the account's name; failures only log.
  QCoro::Task<void> queryDeviceName(int64_t uid, std::function<void()> callBack);
  void getSuggestionMeetingInfo(const std::string& code);
  std::optional<DeviceItem> getSelectDevice() const;
  // Ends the notifier when the window's scope goes; the events still reach
  // the model.
  void dispose();

  std::string linkCode;
  ShowType showType = ShowType::ShowInput;
  bool autoShowSuggest = true;
  ShowSuggestDeviceState suggestDeviceState;
  std::string deviceName;

  // The start values (tests).
  void reset();

 private:
  SmartDeviceInfoViewModel();
  std::vector<EventBus::Subscription> subscriptions_;
};

}  // namespace device_link
