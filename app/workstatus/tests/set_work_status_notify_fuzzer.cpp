// The service's set-status notify as it may arrive: the first byte picks the
// request kind and operation, the rest is the body. Any bytes either parse
// into the user's own entries or raise; nothing else.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/services/user_manager.h"
#include "app/workstatus/set_work_status_command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool signedIn = [] {
    User me;
    me.imid = 10001;
    UserManager::instance().current = me;
    return true;
  }();
  (void)signedIn;
  BaseResponse notify;
  HeadMap heads;
  const uint8_t kind = size > 0 ? data[0] : 0;
  heads.set("req_type", std::to_string(kind % 4));
  heads.set("op_type", (kind & 0x80) ? std::string("x") : std::to_string((kind >> 2) % 4));
  notify.responseHead = heads;
  notify.command = "state_set_notify";
  notify.type = "N";
  if (size > 1) notify.commandBody = std::string(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const SetWorkStatusNotify parsed(notify);
    for (const auto& item : parsed.workStatusList) {
      if (!item) __builtin_trap();
    }
    if (parsed.reqType != 3 && !parsed.settingList.empty()) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
