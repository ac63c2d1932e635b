/*
 * Reads filter records from JSON strictly, and runs the model behind the reorder page. A drag
 * changes the list at once, keeps the former order in previousList_ and sends the new one to the
 * host without waiting. The host's answer arrives later on the bus and either replaces the list
 * with the host's data or puts the former order back. Clicks on a filter or on the settings icon
 * are reported and passed to the host as page routes.
 */
#include "app/im/panels/message_filter_model.h"

#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/front_events.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/report_data.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using Json = nlohmann::ordered_json;

namespace {

const Json& required(const Json& json, const char* key) {
  auto it = json.find(key);
  if (it == json.end()) throw MessageFilterFormatError(std::string("message filter without ") + key);
  return *it;
}

std::string text(const Json& value, const char* key) {
  if (!value.is_string()) throw MessageFilterFormatError(std::string(key) + " is no text");
  return value.get<std::string>();
}

// Accepts only JSON integers: 3 passes, while 3.0 is stored as a float and throws.
int64_t whole(const Json& value, const char* key) {
  if (!value.is_number_integer()) throw MessageFilterFormatError(std::string(key) + " is no integer");
  return value.get<int64_t>();
}

// Only an absent key gives the empty default; a key that holds null is still an error, because
// null is not a string.
std::string textOr(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? std::string() : text(*it, key);
}

int64_t wholeOr(const Json& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() ? 0 : whole(*it, key);
}

// The call is detached, so the caller goes on without the host's reply.
void sendJssdk(Json data) {
  const Json params{{"method", "QzQeJs.service.clientBot.pageRoute"}, {"data", std::move(data)}};
  engine::detach(AppRuntime::instance().api2Host.toHostMessage(Front2NAMessage{
      "front_msg_type_normal", "front_call_native_jssdk", bounded_json::dump(params)}));
}

}  // namespace

MessageFilterEntity MessageFilterEntity::fromJson(const Json& json) {
  if (!json.is_object()) throw MessageFilterFormatError("message filter is no map");
  MessageFilterEntity entity;
  entity.id = text(required(json, "id"), "id");
  entity.name = text(required(json, "name"), "name");
  entity.enName = text(required(json, "en_name"), "en_name");
  entity.order = whole(required(json, "order"), "order");
  entity.unreadCount = whole(required(json, "unread_count"), "unread_count");
  // is_open may be absent, but if present it must be a boolean; its value is checked and not kept.
  if (auto it = json.find("is_open"); it != json.end() && !it->is_boolean())
    throw MessageFilterFormatError("is_open is no truth value");
  return entity;
}

// One bad item throws and the entire list is lost, so callers get either all the records or none.
std::vector<MessageFilterEntity> MessageFilterEntity::fromList(const Json& list) {
  if (!list.is_array()) throw MessageFilterFormatError("message filters are no list");
  std::vector<MessageFilterEntity> entities;
  entities.reserve(list.size());
  for (const auto& item : list) entities.push_back(fromJson(item));
  return entities;
}

Json MessageFilterEntity::toJson() const {
  return Json{{"id", id}, {"name", name}, {"en_name", enName}, {"order", order},
              {"unread_count", unreadCount}};
}

QuickFilterMenuEntity QuickFilterMenuEntity::fromMap(const Json& map) {
  if (!map.is_object()) throw MessageFilterFormatError("quick filter is no map");
  QuickFilterMenuEntity entity;
  entity.id = textOr(map, "id");
  entity.order = wholeOr(map, "order");
  entity.name = textOr(map, "name");
  entity.enName = textOr(map, "en_name");
  entity.hoverTips = textOr(map, "hover_tips");
  entity.enHoverTips = textOr(map, "en_hover_tips");
  entity.unreadCount = wholeOr(map, "unread_count");
  return entity;
}

std::string messageFilterReportCode(const std::string& id) {
  if (id == "atme") return "1";
  if (id == "follow") return "2";
  if (id == "unread") return "5";
  if (id == "undone") return "6";
  return "";
}

MessageFilterModel::MessageFilterModel(std::vector<MessageFilterEntity> filters, EventBus& bus,
                                       QObject* parent)
    : QObject(parent), filterList_(std::move(filters)) {
  // The handler captures this, so the subscription is held as a member. Being declared last, it is
  // destroyed before the lists the handler works on.
  answers_ = bus.on<MessageFilterEvent>([this](const MessageFilterEvent& event) {
    // A malformed host list throws in fromList; catching it here reports the error and keeps it
    // from running out through the bus.
    try {
      onHostAnswer(event);
    } catch (...) {
      engine::reportUncaught(std::current_exception());
    }
  });
}

void MessageFilterModel::changeOrder(int oldIndex, int newIndex) {
  const int size = static_cast<int>(filterList_.size());
  if (oldIndex < 0 || oldIndex >= size || newIndex < 0 || newIndex >= size) return;
  // The copy must be taken before the move, since onHostAnswer restores it, with its old order
  // numbers, when the host refuses.
  previousList_ = filterList_;
  MessageFilterEntity moved = std::move(filterList_[static_cast<size_t>(oldIndex)]);
  filterList_.erase(filterList_.begin() + oldIndex);
  // The index counts positions after the removal: moving 0 to 2 in a, b, c, d leaves b, c, d and
  // then gives b, c, a, d.
  filterList_.insert(filterList_.begin() + newIndex, std::move(moved));
  emit changed();

  std::string indexList;
  Json list = Json::array();
  for (size_t i = 0; i < filterList_.size(); ++i) {
    // Order numbers start at 1, so they are the index plus one. For the list b, c, a, d the report
    // text becomes "b,c,a,d," with a trailing comma.
    filterList_[i].order = static_cast<int64_t>(i) + 1;
    indexList += filterList_[i].id + ",";
    list.push_back(filterList_[i].toJson());
  }
  ReportData report;
  report.repId = "10002.2.18";
  report.repType = "show";
  report.repParams = Json{{"indexList", indexList}};
  LocalReport::uploadLocalReportWithNewFormat(report);
  engine::detach(AppRuntime::instance().api2Host.toHostMessage(
      Front2NAMessage{"front_msg_type_custom", "message_filter_change", bounded_json::dump(list)}));
}

// An id without a report code is reported with an empty name, and the tab is still opened by its
// id.
void MessageFilterModel::openFilterTab(const MessageFilterEntity& entity) {
  ReportData report;
  report.repId = "10002.2.17";
  report.repType = "click";
  report.repParams = Json{{"name", messageFilterReportCode(entity.id)}};
  LocalReport::uploadLocalReportWithNewFormat(report);
  sendJssdk(Json{{"key", "MessageFilterOpenTab"}, {"param", {{"id", entity.id}}}});
}

void MessageFilterModel::openSettingPage() {
  ReportData report;
  report.repId = "10002.2.19";
  report.repType = "click";
  LocalReport::uploadLocalReportWithNewFormat(report);
  sendJssdk(Json{{"key", "GeneralSetting"}, {"param", {{"type", "MsgFilter"}}}});
}

void MessageFilterModel::onHostAnswer(const MessageFilterEvent& event) {
  // A missing result or any value but 0 counts as accepted, and the host's list then becomes the
  // shown one. An empty or absent list is only logged and the dragged order stays. A result of 0
  // means refusal and falls through to the rollback.
  if (!event.result || *event.result != 0) {
    std::vector<MessageFilterEntity> data;
    if (event.data) {
      // A list that does not read is dropped whole; the user's order stays.
      data = MessageFilterEntity::fromList(Json(*event.data));
    }
    if (data.empty()) {
      LogUtil::error(kLogTag, "data is null");
      return;
    }
    filterList_ = std::move(data);
    emit changed();
    return;
  }
  // The saved order is used once: after clearing it, a second refusal without a new drag shows the
  // toast but leaves the list alone.
  if (!previousList_.empty()) {
    filterList_ = std::move(previousList_);
    previousList_.clear();
    emit changed();
  }
  ToastUtil::showToast(S::current().message_filter_sort_error(), true);
}
