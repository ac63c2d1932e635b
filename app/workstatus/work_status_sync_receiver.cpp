/*
 * Decodes status data sent by the host and passes it on as bus events. An update is unwrapped
 * twice, first the message's JSON parameters, then the encoded JSON in their "data".
 */
#include "app/workstatus/work_status_sync_receiver.h"

#include <nlohmann/json.hpp>

#include "app/services/api2_front_impl.h"
#include "app/services/base64_text.h"
#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_data_error.h"
#include "app/workstatus/work_status_events.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

// Parse errors are rethrown as WorkStatusDataError with `what` naming the faulty part; valid JSON
// that is an array or a number is refused too.
Json parsedObject(const std::string& text, const char* what) {
  Json value;
  try {
    value = bounded_json::parseOrThrow<Json>(text);
  } catch (const Json::parse_error& e) {
    throw WorkStatusDataError(std::string(what) + " is not JSON: " + e.what());
  }
  if (!value.is_object()) throw WorkStatusDataError(std::string(what) + " is not a JSON object");
  return value;
}

}  // namespace

Json WorkStatusSyncReceiver::decodeStatusData(const std::string& data) {
  return parsedObject(base64_text::decodeQueryUtf8(data), "status data");
}

// Other events are ignored, while a malformed update throws before any icon or listener is
// touched.
void WorkStatusSyncReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  const std::string event = message.event.value_or("");
  if (event == "work_status_page_switch") {
    eventBus_.fire(WorkStatusPageSwitch{});
    return;
  }
  if (event != "update_work_status") return;
  const Json params = parsedObject(message.params.value_or(""), "update_work_status parameters");
  auto data = params.find("data");
  if (data == params.end() || !data->is_string())
    throw WorkStatusDataError("update_work_status without a text \"data\"");
  Json status = decodeStatusData(data->get<std::string>());
  auto icons = status.find("statusIcons");
  StatusEmotionManager::getInstance().setData(
      icons == status.end() || icons->is_null() ? Json::object() : *icons);
  // Fired last: the icons are in place for the listeners, and the move would invalidate `icons`,
  // which points into status.
  eventBus_.fire(WorkStatusSyncEvent{std::move(status)});
}

// The front owns the receiver; installing again replaces the earlier one.
void installWorkStatusReceiver(Api2FrontImpl& front) {
  front.workStatusSyncReceiver =
      std::make_unique<WorkStatusSyncReceiver>(Api2FrontImpl::getEventBus());
}
