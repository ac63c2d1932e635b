/*
 * Turns two host events and one employee-directory request into the state the device window draws,
 * then notifies its listeners. A device list that isn't empty either becomes the suggestions shown
 * or, with autoShowSuggest off, sets off a new suggestion request. Showing the connect page starts
 * a detached directory query. Its answer goes through the fromJson readers, whose helpers accept
 * an absent key or null but throw LinkRecordError on a value of another kind. The query catches
 * that, logs it and leaves the old name in place.
 */
#include "app/devices/models/smart_device_info_view_model.h"

#include <cmath>

#include "app/devices/link/global.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/smart_device_event.h"
#include "app/services/api2_front_impl.h"
#include "app/services/http.h"
#include "app/services/log_utils.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

constexpr char kTag[] = "SmartDeviceInfoViewModel";
using Json = nlohmann::ordered_json;

// Absent and null both give nullopt, so callers can't tell them apart. A value such as {"name": 5}
// throws instead of being converted.
std::optional<std::string> text(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw LinkRecordError(std::string("\"") + key + "\" is no text");
  return it->get<std::string>();
}

std::optional<int64_t> integer(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  // A number written as 3.0 is parsed as floating point and refused here, and so is the text "7".
  if (!it->is_number_integer()) throw LinkRecordError(std::string("\"") + key + "\" is no integer");
  return it->get<int64_t>();
}

// Hands the value on unchecked; an absent key gives a null Json.
Json any(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? Json() : *it;
}

// One element that Item::fromJson refuses throws out of the whole read, so no partly filled list
// is returned.
template <typename Item>
std::vector<Item> list(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  if (!it->is_array()) throw LinkRecordError(std::string("\"") + key + "\" is no list");
  std::vector<Item> out;
  for (const Json& element : *it) out.push_back(Item::fromJson(element));
  return out;
}

// Has to run before the lookups: find on an array or a text simply finds nothing, and such a value
// would pass as a record with all its fields empty.
void requireObject(const Json& map, const char* what) {
  if (!map.is_object()) throw LinkRecordError(std::string(what) + " is no object");
}

const char* typeName(ShowType type) {
  switch (type) {
    case ShowType::ShowInput: return "ShowType.ShowInput";
    case ShowType::ShowSuggest: return "ShowType.ShowSuggest";
    case ShowType::ShowConnect: return "ShowType.ShowConnect";
  }
  return "";
}

}  // namespace

DepartmentBean DepartmentBean::fromJson(const Json& map) {
  requireObject(map, "department");
  // Filled by position, so the order must follow the declaration: multiLang, name, deptId.
  return {any(map, "multi_lang"), text(map, "name"), integer(map, "dept_id")};
}

EmployeesBean EmployeesBean::fromJson(const Json& map) {
  requireObject(map, "employee");
  EmployeesBean b;
  b.uid = integer(map, "uid");
  b.corpId = integer(map, "corp_id");
  b.userId = text(map, "user_id");
  b.name = text(map, "name");
  b.personType = integer(map, "person_type");
  b.personTypeDesc = text(map, "person_type_desc");
  b.multiLang = any(map, "multi_lang");
  b.department = list<DepartmentBean>(map, "department");
  b.mobile = text(map, "mobile");
  b.email = text(map, "email");
  b.status = integer(map, "status");
  // Any object reads as the empty extra-attributes record.
  if (auto it = map.find("extattr"); it != map.end() && !it->is_null()) requireObject(*it, "extattr");
  b.order = integer(map, "order");
  b.lm = integer(map, "lm");
  b.headImg = text(map, "headImg");
  b.cardAvatar = text(map, "card_avatar");
  b.extinfo = text(map, "extinfo");
  return b;
}

EmployeeInfo EmployeeInfo::fromJson(const Json& map) {
  requireObject(map, "employee answer");
  return {list<EmployeesBean>(map, "employees"), text(map, "decrypt")};
}

SmartDeviceInfoViewModel& SmartDeviceInfoViewModel::instance() {
  // Never deleted, so the subscriptions' callbacks can hold a plain this for as long as the
  // process runs.
  static SmartDeviceInfoViewModel* model = new SmartDeviceInfoViewModel();
  return *model;
}

SmartDeviceInfoViewModel::SmartDeviceInfoViewModel() {
  auto& bus = Api2FrontImpl::getEventBus();
  subscriptions_.push_back(bus.on<DeviceListEvent>([this](const DeviceListEvent& e) {
    // An empty list changes nothing: the suggestions shown before stay.
    if (e.list.empty()) return;
    if (autoShowSuggest) {
      // The index starts again at 0, since an old one could lie beyond the end of the new list.
      suggestDeviceState = {0, e.list};
      showType = ShowType::ShowSuggest;
      notifyListeners();
    } else {
      // The list received is not stored on this path, and the page stays as it is.
      getSuggestionMeetingInfo("");
    }
  }));
  subscriptions_.push_back(bus.on<MeetingListEvent>([this](const MeetingListEvent& e) {
    if (!e.list.empty()) notifyListeners();
  }));
}

void SmartDeviceInfoViewModel::reset() {
  linkCode.clear();
  showType = ShowType::ShowInput;
  autoShowSuggest = true;
  suggestDeviceState = {};
  deviceName.clear();
}

// Listeners hear of the page change at once, before any name is known. callBack matters only for
// ShowConnect, and it runs only if the directory returns an employee.
void SmartDeviceInfoViewModel::showContentType(ShowType type, std::function<void()> callBack) {
  LogUtils::i(kTag, std::string("showContentType ") + typeName(type));
  showType = type;
  if (type == ShowType::ShowConnect) {
    const double uid = Global::deviceUid;
    // Converting NaN or a double outside the int64_t range is undefined, so those ask with 0. The
    // bound 9e18 lies just below 2^63, about 9.22e18.
    const int64_t id = std::isfinite(uid) && std::fabs(uid) < 9e18 ? static_cast<int64_t>(uid) : 0;
    engine::detach(queryDeviceName(id, std::move(callBack)));
  }
  notifyListeners();
}

QCoro::Task<void> SmartDeviceInfoViewModel::queryDeviceName(int64_t uid,
                                                            std::function<void()> callBack) {
  std::string failure;
  std::optional<std::string> name;
  try {
    auto ask = NativeInfo::getServerUrl(employeeDomain, kEmployeePath, "eapp_url");
    // co_await binds tighter than +, so the path is appended to the awaited address.
    const std::string url = co_await std::move(ask) + "employee/get?v=2";
    HttpRequestOptions options;
    options.setHeader("Content-Type", "application/json");
    // For uid 7 the body is {"param":[{"uid":7,"ims":0}]}.
    auto call = HttpUtils::post(url, Json{{"param", Json::array({Json{{"uid", uid}, {"ims", 0}}})}},
                                options);
    const HttpResponse response = co_await std::move(call);
    const EmployeeInfo info = EmployeeInfo::fromJson(
        response.data.is_object() ? response.data
                                  : bounded_json::parseOrThrow<Json>(response.body));
    // Only the first employee counts. One without a name gives an empty deviceName, while an empty
    // list leaves name unset and the old deviceName untouched.
    if (!info.employees.empty()) name = info.employees.front().name.value_or("");
  } catch (const std::exception& e) {
    failure = e.what();
    // An empty failure means success below, so an exception without a message needs a text.
    if (failure.empty()) failure = "unknown";
  }
  if (!failure.empty()) {
    LogUtils::e(kTag, "queryDeviceName error " + failure);
    co_return;
  }
  if (!name) co_return;
  deviceName = *name;
  // Runs after deviceName is set and before the listeners, so it can already read the new name.
  if (callBack) callBack();
  notifyListeners();
  LogUtils::i(kTag, "queryDeviceName " + deviceName);
}

void SmartDeviceInfoViewModel::getSuggestionMeetingInfo(const std::string& code) {
  SmartDeviceEvent::sendMessage(SmartDeviceEvent::fromCmd("get_suggestion_meeting").setData(code));
}

std::optional<DeviceItem> SmartDeviceInfoViewModel::getSelectDevice() const {
  if (suggestDeviceState.devices.empty()) return std::nullopt;
  return suggestDeviceState.devices.front();
}

void SmartDeviceInfoViewModel::dispose() {
  removeAllListeners();
  LogUtils::i(kTag, "dispose");
}

}  // namespace device_link
