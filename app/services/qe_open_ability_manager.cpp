#include "app/services/qe_open_ability_manager.h"

#include <algorithm>
#include <cstdio>

#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

const std::vector<std::string>& QEOpenAbilityManager::handlerNameList() {
  static const std::vector<std::string> names = {"event_call_open_ability_support_list",
                                                 "QzQeJs.appnative.toast.show"};
  return names;
}

nlohmann::ordered_json QEOpenAbilityManager::responseMapSucess(const std::string& handlerName,
                                                               bool success, const std::string& msg,
                                                               nlohmann::ordered_json data) const {
  return {{"handlerName", handlerName},
          {"success", success},
          {"msg", msg},
          {"data", data.is_null() ? nlohmann::ordered_json::object() : std::move(data)}};
}

nlohmann::ordered_json QEOpenAbilityManager::onReceiveMsg(const NA2FrontMessage& message) {
  const auto p = parseObjectParams(message.params);
  const std::string handlerName = textOr(p, "handlerName", "");
  nlohmann::ordered_json data = nlohmann::ordered_json::object();
  if (auto it = p.find("data"); it != p.end() && !it->is_null()) data = *it;
  if (p.contains("identifier")) identifier = textOr(p, "identifier", "");

  const auto& names = handlerNameList();
  if (std::find(names.begin(), names.end(), handlerName) == names.end()) {
    return responseMapSucess(handlerName, false, "this handlerName is not support");
  }
  if (handlerName == "event_call_open_ability_support_list") {
    return responseMapSucess(handlerName, true, "", names);
  }

  // The toast's data is itself JSON text of an object with a "text".
  if (!data.is_string()) throw HostMessageFormatError("toast data is not a JSON text");
  const std::string dataText = data.get<std::string>();
  const auto toast = parseObjectParams(dataText);
  if (!toast.contains("text")) throw HostMessageFormatError("toast data has no \"text\"");
  const std::string text = textOr(toast, "text", "");
  if (!text.empty()) ToastUtil::show(text);
  const auto answer = responseMapSucess(handlerName, true);
  std::printf("Callback result: %s\n", toJsonText(answer).c_str());
  const nlohmann::ordered_json params = {{"handlerName", "event_call_open_ability_listener"},
                                         {"identifier", identifier},
                                         {"data", dataText}};
  engine::detach(AppRuntime::instance().api2Host.toHostMessage(
      Front2NAMessage{"front_msg_type_custom", "event_call_open_ability", toJsonText(params)}));
  return answer;
}
