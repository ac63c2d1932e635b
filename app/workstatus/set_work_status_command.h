#pragma once
// The wire side of work-status changes: the command "contact:state_set"
// (version "4.0") with its XML body, and its notify "state_set_notify",
// which the notify processor turns into a SetWorkStatusEvent.
//
// Body: <contacts> with one <contact mod_fields? imid statusId data/> for a
// status (mod_fields only for a change), or one <contact mod_fields="0" imid
// statusId defaultSeq sysSwitch/> per setting for request kind 3.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services/base_command_processor.h"
#include "app/services/base_wrapper_command.h"
#include "app/services/base_wrapper_response.h"
#include "app/workstatus/work_status_info_item.h"
#include "app/workstatus/work_status_setting_items.h"

inline constexpr char kSetStatusKey[] = "contact:state_set";
inline constexpr char kSetStatusNotifyKey[] = "contact:state_set_notify";

class SetWorkStatusCommand : public BaseWrapperCommand {
 public:
  // Make it with BaseWrapperCommand::create, which writes the body.
  SetWorkStatusCommand(std::string imid, std::string statusId, std::string data, int64_t reqType,
                       int64_t opType, std::optional<int64_t> changeField,
                       std::vector<systemSettingItem> settingList);
  std::optional<std::string> createCommandBody() override;

  std::string imid;
  std::string statusId;
  std::string data;
  int64_t reqType;
  int64_t opType;
  std::optional<int64_t> changeField;
  std::vector<systemSettingItem> settingList;
};

class SetWorkStatusNotify : public BaseWrapperNotifyResponse {
 public:
  // Parses heads and body. A head that is not a decimal integer, a body that
  // is not XML or a "data" that does not decode to a JSON object raises.
  explicit SetWorkStatusNotify(const BaseResponse& notify);

  int64_t opType = 0;
  int64_t reqType = 0;
  WorkStatusItemList workStatusList;
  std::vector<systemSettingItem> settingList;
};

// Hears every notify of the engine; fires a SetWorkStatusEvent for each
// "state_set_notify".
class SetWorkStatusNotifyProcess : public BaseCommandProcessor {
 public:
  explicit SetWorkStatusNotifyProcess(EventBus& eventBus)
      : BaseCommandProcessor(eventBus), eventBus_(eventBus) {}
  void onNotify(const BaseWrapperNotifyResponse& notify) override;

 private:
  EventBus& eventBus_;
};
