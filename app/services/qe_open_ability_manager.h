#pragma once
// Answers the web bridge's open-ability calls that the host passes on.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services/host_api/host_api_records.h"

class QEOpenAbilityManager {
 public:
  static const std::vector<std::string>& handlerNameList();

  // {"handlerName", "success", "msg", "data"}.
  nlohmann::ordered_json onReceiveMsg(const NA2FrontMessage& message);
  nlohmann::ordered_json responseMapSucess(const std::string& handlerName, bool success,
                                           const std::string& msg = "",
                                           nlohmann::ordered_json data = nullptr) const;

  std::string identifier;
};
