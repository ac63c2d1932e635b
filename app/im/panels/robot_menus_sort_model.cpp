/*
 * Joins a group's saved button configuration with the buttons its robots offer, giving one
 * displayed and one undisplayed list. The data comes first from the route through fromJson and
 * later from the native event; both go through take, and processOrgMenuData then rebuilds the
 * lists. Edits move items between or within the lists and emit changed, which tells the page to
 * redraw. confirmAction turns the list positions back into a configuration, and RobotMenusLogic
 * posts it.
 */
#include "app/im/panels/robot_menus_sort_model.h"

#include <algorithm>
#include <cstdlib>

#include "app/im/panels/gateway.h"
#include "app/l10n/s.h"
#include "app/services/convert_utils.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using Json = nlohmann::ordered_json;

namespace {

// A member that yields no integer counts as 0, so one odd entry does not stop the whole list from
// loading.
int64_t lenient(const Json& map, const char* key) {
  return ConvertUtils::memberAsT<int64_t>(map, key).value_or(0);
}

// Fallbacks live as long as the references memberOr hands out.
const Json kNoObject = Json::object();
const Json kNoList = Json::array();
// Stands in for a caption that is absent, so the button still gets an item.
const Json kNoText = Json("");
const Json kNull = Json();

// A null member is an absent one.
const Json& memberOr(const Json& map, const char* key, const Json& fallback) {
  // The result refers into map or to a fallback, so map must outlive it. Anything that is not an
  // object has no members, which lets calls be nested without checks between them.
  if (!map.is_object()) return fallback;
  auto it = map.find(key);
  return it == map.end() || it->is_null() ? fallback : *it;
}

// Maps "agent_button" keys to saved orders: agent 12 with button 5 and order 3 gives "12_5" -> 3.
// If a key occurs twice, the later entry wins. Anything but an array gives an empty map.
std::map<std::string, int64_t> ordersOf(const Json& entries) {
  std::map<std::string, int64_t> orders;
  if (!entries.is_array()) return orders;
  for (const Json& entry : entries) {
    // Made just for its orderId, so that the key is spelled the same way here as in the lookups.
    RobotMenusSortItem key{lenient(entry, "app_agent_id"), lenient(entry, "button_id"), "", 0};
    orders[key.orderId()] = lenient(entry, "order");
  }
  return orders;
}

// Writes the position in the list as the order and ignores the items' own order fields, which go
// stale once the user moves something. Three items are written as 0, 1 and 2.
Json menusOf(const std::vector<RobotMenusSortItem>& list) {
  Json out = Json::array();
  for (size_t i = 0; i < list.size(); ++i)
    out.push_back(Json{{"app_agent_id", list[i].appAgentId},
                       {"button_id", list[i].buttonId},
                       {"order", static_cast<int64_t>(i)}});
  return out;
}

}  // namespace

RobotMenusSortViewModel::RobotMenusSortViewModel() = default;

RobotMenusSortViewModel::~RobotMenusSortViewModel() {
  // The handler points at this model: it must not outlive it.
  if (handler_) DesktopEventBroadcast::unRegisterNativeEvent(kContentEvent, handler_);
}

// Data that is not an object gives a model with its defaults. The lists stay empty until
// processOrgMenuData runs, as this stores the raw configuration without working it out.
std::unique_ptr<RobotMenusSortViewModel> RobotMenusSortViewModel::fromJson(const Json& data) {
  auto model = std::make_unique<RobotMenusSortViewModel>();
  if (data.is_object()) model->take(data);
  return model;
}

// Checks all three members before it assigns the first, so a throw leaves the earlier
// configuration whole. An absent member is reset to 0 or to an empty value; it does not keep what
// was there before.
void RobotMenusSortViewModel::take(const Json& data) {
  const Json& group = memberOr(data, "group_id", kNull);
  if (!group.is_null() && !group.is_number_integer())
    throw RobotMenusFormatError("\"group_id\" is not an integer");
  const Json& custom = memberOr(data, "custom_menus", kNoObject);
  if (!custom.is_object()) throw RobotMenusFormatError("\"custom_menus\" is not an object");
  const Json& robots = memberOr(data, "robot_menus_list", kNoList);
  if (!robots.is_array()) throw RobotMenusFormatError("\"robot_menus_list\" is not a list");
  groupId_ = group.is_null() ? 0 : group.get<int64_t>();
  customMenus_ = custom;
  robotMenusList_ = robots;
}

// The robots' list decides which buttons exist; the saved configuration just gives them a column
// and an order. A saved entry whose button is no longer offered therefore drops out. Both lists
// are rebuilt from nothing, so edits not yet posted are lost when this runs again.
void RobotMenusSortViewModel::processOrgMenuData() {
  visibleOrders_ = ordersOf(memberOr(customMenus_, "visible_menus", kNoList));
  invisibleOrders_ = ordersOf(memberOr(customMenus_, "invisible_menus", kNoList));
  visible_.clear();
  invisible_.clear();
  for (const Json& robot : robotMenusList_) {
    // A robot without its "menus" has no buttons; a button without its
    // "buttonName" shows no caption.
    const int64_t agent = lenient(robot, "app_agent_id");
    const Json& buttons = memberOr(memberOr(robot, "menus", kNoObject), "quickButtons", kNoList);
    if (!buttons.is_array()) continue;
    for (const Json& button : buttons) {
      const Json& name = memberOr(button, "buttonName", kNoObject);
      const Json& content = memberOr(name, "content", kNoText);
      RobotMenusSortItem item{agent, lenient(button, "buttonId"),
                              content.is_string() ? content.get<std::string>() : ConvertUtils::textForm(content), 0};
      // The displayed map is asked first, so a button saved in both columns is shown once, as
      // displayed.
      if (auto it = visibleOrders_.find(item.orderId()); it != visibleOrders_.end()) {
        item.order = it->second;
        visible_.push_back(std::move(item));
      } else {
        // A button in neither map is new to the configuration: it goes to the undisplayed column
        // with order 0, near the front.
        auto other = invisibleOrders_.find(item.orderId());
        item.order = other == invisibleOrders_.end() ? 0 : other->second;
        invisible_.push_back(std::move(item));
      }
    }
  }
  auto byOrder = [](const RobotMenusSortItem& a, const RobotMenusSortItem& b) { return a.order < b.order; };
  // Stability matters for equal orders: several new buttons, all with order 0, keep the sequence
  // in which the robots list them.
  std::stable_sort(visible_.begin(), visible_.end(), byOrder);
  std::stable_sort(invisible_.begin(), invisible_.end(), byOrder);
  // Done after sorting, so the buttons with the highest orders are the ones that overflow. With 23
  // displayed, the last 3 move to the front of the other column in their order and 20 stay.
  if (static_cast<int>(visible_.size()) > kVisibleLimit) {
    invisible_.insert(invisible_.begin(), visible_.begin() + kVisibleLimit, visible_.end());
    visible_.resize(kVisibleLimit);
    LogUtil::info(kLogTag, "可视数据过多，进行了截取！");
  }
  // Must follow the cut above: with at most 20 displayed the unsigned subtraction cannot wrap. 20
  // displayed leave room for 50, and 5 leave room for 65. Buttons past that are dropped from the
  // end and are not in the posted configuration either.
  const size_t room = static_cast<size_t>(kTotalLimit) - visible_.size();
  if (invisible_.size() > room) {
    invisible_.resize(room);
    LogUtil::info(kLogTag, "非可视数据过多，进行了截取！");
  }
  // Computed here alone. It stays right through addItem and removeItem, as they move a button
  // across and leave the total unchanged.
  empty_ = visible_.empty() && invisible_.empty();
  emit changed();
}

// A second call does nothing. The handler is kept because the destructor needs the same one to
// unregister it.
void RobotMenusSortViewModel::registerNativeNotify() {
  if (handler_) return;
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& name, const std::optional<std::string>& params) {
        receviceNativeNotify(name, params);
        return channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent(kContentEvent, handler_);
}

// Does not wait for an answer. The configuration reaches the model through the handler of the same
// event name, so registerNativeNotify has to come first.
void RobotMenusSortViewModel::getRobotMenusDataFromServer() {
  engine::detach(DesktopChannelManager::instance().sendMessage(kContentEvent));
}

void RobotMenusSortViewModel::receviceNativeNotify(const std::string& name,
                                                   const std::optional<std::string>& params) {
  if (name != kContentEvent) return;
  const Json data = bounded_json::parse<Json>(params.value_or(""));
  if (!data.is_object()) {
    LogUtil::error(kLogTag, "robot_bubble_content params are not a map");
    return;
  }
  // An empty object keeps the present lists; take would read it as a configuration without group,
  // menus or robots and clear them.
  if (data.empty()) return;
  // A configuration whose values are of other kinds fails here, before the
  // lists change.
  take(data);
  processOrgMenuData();
}

// Moves a button to the end of the displayed list. onAdded runs just when the move was made, not
// when the column is full or the button is not found.
void RobotMenusSortViewModel::addItem(const RobotMenusSortItem& item, const std::function<void()>& onAdded) {
  if (static_cast<int>(visible_.size()) >= kVisibleLimit) {
    ToastUtil::showToast(S::current().group_button_count_limit_tip());
    return;
  }
  auto it = std::find_if(invisible_.begin(), invisible_.end(),
                         [&](const RobotMenusSortItem& i) { return i.orderId() == item.orderId(); });
  if (it == invisible_.end()) {
    LogUtil::error(kLogTag, "删除右侧气泡失败");
    return;
  }
  // Copied out before the erase, which invalidates the iterator.
  RobotMenusSortItem moved = *it;
  invisible_.erase(it);
  visible_.push_back(std::move(moved));
  // Comes before onAdded on purpose: the page posts its rebuild on this signal, and the scrolling
  // that onAdded posts needs the rebuilt rows.
  emit changed();
  if (onAdded) onAdded();
}

// Puts the button at the front of the undisplayed list. No limit is checked, as the total does not
// grow.
void RobotMenusSortViewModel::removeItem(const RobotMenusSortItem& item) {
  auto it = std::find_if(visible_.begin(), visible_.end(),
                         [&](const RobotMenusSortItem& i) { return i.orderId() == item.orderId(); });
  if (it == visible_.end()) {
    LogUtil::error(kLogTag, "删除左侧气泡失败");
    return;
  }
  RobotMenusSortItem moved = *it;
  visible_.erase(it);
  invisible_.insert(invisible_.begin(), std::move(moved));
  emit changed();
}

// newIndex is a gap counted while the moved row is still in place, so it may equal the count,
// meaning the end. Indexes out of range are ignored.
void RobotMenusSortViewModel::changeListOrder(int oldIndex, int newIndex) {
  const int count = static_cast<int>(visible_.size());
  if (oldIndex < 0 || oldIndex >= count || newIndex < 0 || newIndex > count) return;
  RobotMenusSortItem moved = visible_[static_cast<size_t>(oldIndex)];
  visible_.erase(visible_.begin() + oldIndex);
  // The erase shifts later rows up by one. In A B C D, moving 1 to gap 3 gives target 2 and A C B
  // D; moving 3 to gap 0 needs no correction and gives D A B C.
  const int target = oldIndex < newIndex ? newIndex - 1 : newIndex;
  visible_.insert(visible_.begin() + target, std::move(moved));
  emit changed();
}

Json RobotMenusSortViewModel::_getSortParam() const {
  return Json{{"group_id", groupId_},
              {"custom_menus", Json{{"visible_menus", menusOf(visible_)}, {"invisible_menus", menusOf(invisible_)}}}};
}

// With no buttons at all it closes the window and posts nothing. Otherwise the save runs detached:
// the callbacks capture nothing and the configuration is passed by value, so it does not depend on
// this model staying alive.
void RobotMenusSortViewModel::confirmAction() {
  if (empty_) {
    DesktopChannelManager::instance().closeWindow();
    LogUtil::error(kLogTag, "数据为空！");
    return;
  }
  auto onSuccess = [] {
    engine::detach(DesktopChannelManager::instance().sendMessage("robot_bubble_sort_finish", Json{{"result", 1}}));
  };
  // The lists are left as they are, so the user can confirm again.
  auto onFailure = [] { ToastUtil::showToast(S::current().network_error()); };
  engine::detach(RobotMenusLogic::instance().onRobotMenusChanged(onSuccess, onFailure, _getSortParam()));
}

void RobotMenusSortViewModel::cancelAction() { DesktopChannelManager::instance().closeWindow(); }

RobotMenusLogic& RobotMenusLogic::instance() {
  static RobotMenusLogic logic;
  return logic;
}

QCoro::Task<std::string> RobotMenusLogic::vrxSendCardUrl() {
  co_return co_await NativeInfo::getServerUrl(gatewayDomain(), kPath, "");
}

// The parameters are taken by value because the coroutine suspends while the caller goes on.
// Errors are logged and end in onFailure; they do not reach the detached caller.
QCoro::Task<void> RobotMenusLogic::onRobotMenusChanged(std::function<void()> onSuccess,
                                                       std::function<void()> onFailure, Json param) {
  try {
    const std::string url = co_await vrxSendCardUrl();
    LogUtil::info(kLogTag,
                  "onRobotMenusChanged url " + url + " param " + bounded_json::dump(param));
    std::string body = bounded_json::dump(param);
    const HttpResponse response = co_await HttpUtils::post(url, HttpBody(std::move(body)));
    const Json& code = memberOr(response.data, "code", kNull);
    // Both the HTTP status and the "code" in the reply must be 200. A reply with status 200 and
    // code 500 fails, as does one whose code is the text "200" or whose data is not an object.
    const bool ok = response.statusCode == 200 && code.is_number_integer() && code.get<int64_t>() == 200;
    if (ok) {
      LogUtil::info(kLogTag, "onRobotMenusChanged success " + bounded_json::dump(response.data));
      onSuccess();
      co_return;
    }
    LogUtil::error(
        kLogTag, "onRobotMenusChanged failed " + std::to_string(response.statusCode) + " " +
                     (response.data.is_null() ? response.body : bounded_json::dump(response.data)));
  } catch (const std::exception& e) {
    LogUtil::error(kLogTag, std::string("onRobotMenusChanged failed ") + e.what());
  } catch (...) {
    LogUtil::error(kLogTag, "onRobotMenusChanged failed");
  }
  onFailure();
}
