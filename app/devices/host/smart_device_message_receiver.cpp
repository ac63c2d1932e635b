/*
 * Reads the host's JSON messages for the device window and acts on the command each one names.
 * receiveMessage parses the text, picks out "cmd" and "data", and hands the data to the linkage
 * logic, to the survey upload or, as parsed records, to the event bus. A command it does not know
 * is logged and otherwise ignored. The helpers check the kind of each value before it is read and
 * raise LinkRecordError on a mismatch, which leaves through receiveMessage to its caller.
 */
#include "app/devices/host/smart_device_message_receiver.h"

#include "app/devices/link/device_linkage_logic.h"
#include "app/devices/link/link_errors.h"
#include "app/devices/link/linkage_events.h"
#include "app/devices/link/smart_device_app.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/services/log_utils.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace device_link {
namespace {

using Tag = SmartDeviceMessageReceiver;

// Takes the check as a member pointer, so one helper serves texts and integers. The reference
// returned points into map and must not outlive it. An "upload" of "5" fails the integer check and
// raises: upload_survey without a valid "upload".
const Json& typed(const Json& map, const char* key, bool (Json::*kind)() const noexcept,
                  const char* what) {
  auto it = map.find(key);
  if (it == map.end() || !((*it).*kind)())
    throw LinkRecordError(std::string(what) + " without a valid \"" + key + "\"");
  return *it;
}

template <typename Item>
std::vector<Item> parseList(const std::string& text, const char* what) {
  // Empty text is not valid JSON, so it has to be answered before the parser sees it.
  if (text.empty()) return {};
  const Json list = bounded_json::parse<Json>(text);
  if (!list.is_array()) throw LinkRecordError(std::string(what) + " is no JSON list");
  std::vector<Item> out;
  out.reserve(list.size());
  for (const Json& element : list) out.push_back(Item::fromMap(element));
  return out;
}

// The reference points into data, so data must outlive its use. Absent data arrives here as a JSON
// null and raises.
const std::string& textData(const Json& data, const std::string& cmd) {
  if (!data.is_string()) throw LinkRecordError(cmd + " data is no text");
  return data.get_ref<const std::string&>();
}

}  // namespace

void SmartDeviceMessageReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  receiveMessage(message.params.value_or(""));
}

void SmartDeviceMessageReceiver::receiveMessage(const std::string& message) {
  const Json map = bounded_json::parse<Json>(message);
  if (!map.is_object()) return;
  const auto cmdIt = map.find("cmd");
  // A missing "cmd", or one that is no text, becomes the word "null", which appears in the log and
  // matches no branch below.
  const std::string cmd =
      cmdIt != map.end() && cmdIt->is_string() ? cmdIt->get<std::string>() : "null";
  const auto dataIt = map.find("data");
  // Absent data becomes a JSON null: the two picker replies then start nothing, while the survey
  // and the suggestions raise.
  const Json data = dataIt != map.end() ? *dataIt : Json();
  LogUtils::w(kTag, "receiveMessage->" + cmd);
  auto& logic = DeviceLinkageLogic::getInstance();
  if (cmd == "upload_survey") {
    uploadSurvey(data);
  } else if (cmd == "add_members_reply") {
    // The list is passed on as JSON text, and the work is detached, so its failures do not reach
    // the sender of this message.
    if (data.is_array()) engine::detach(logic.onAddMemberFinished(bounded_json::dump(data)));
  } else if (cmd == "choose_member_to_call_reply") {
    if (data.is_array()) {
      engine::detach(logic.makeCallWithMemberSet(bounded_json::dump(data)));
    } else {
      LogUtils::e(kTag, std::string("Choose_Member_To_Call_Reply error data: ") + map.type_name());
    }
  } else if (cmd == "get_suggestion_device_feedback") {
    // The list comes as a text inside the message and is parsed a second time: "data":"[]" fires
    // an event with no devices, "data":[] raises.
    eventBus_.fire(DeviceListEvent(parseDeviceInfo(textData(data, cmd))));
  } else if (cmd == "get_suggestion_meeting_feedback") {
    eventBus_.fire(MeetingListEvent(parseMeetingInfo(textData(data, cmd))));
  } else if (cmd == "check_float_permission_reply") {
    LogUtils::w(kTag, "Check_Float_Permission_Reply receive");
    SmartDeviceNavigatorUtils::popSystemNavigator();
  }
}

void SmartDeviceMessageReceiver::uploadSurvey(const Json& data) {
  if (!data.is_object()) throw LinkRecordError("upload_survey data is no object");
  // Without a trace id nothing is sent, whatever the rest holds.
  const auto traceId =
      typed(data, "trace_id", &Json::is_string, "upload_survey").get<std::string>();
  // An empty id ends here quietly, before the other fields are checked; a missing id has already
  // raised above.
  if (traceId.empty()) return;
  const auto survey = typed(data, "survey", &Json::is_string, "upload_survey").get<std::string>();
  // Accepts 1 but neither 1.0 nor "1".
  const auto upload =
      typed(data, "upload", &Json::is_number_integer, "upload_survey").get<int64_t>();
  CurConfInfoModel::instance().submitFeedBack(survey, upload, traceId);
}

std::vector<DeviceItem> SmartDeviceMessageReceiver::parseDeviceInfo(const std::string& text) {
  return parseList<DeviceItem>(text, "suggested devices");
}

std::vector<MeetingItem> SmartDeviceMessageReceiver::parseMeetingInfo(const std::string& text) {
  return parseList<MeetingItem>(text, "suggested meetings");
}

}  // namespace device_link
