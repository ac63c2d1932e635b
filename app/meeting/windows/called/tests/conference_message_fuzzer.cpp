// The conference message the host and the main engine send the incoming-call
// window: whatever arrives must leave a usable copy and view data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/windows/called/called_view_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InMemoryUserDirectory users = [] {
    InMemoryUserDirectory d;
    d.current_ = User{.imid = 7, .displayName = "Lin"};
    d.users_[21] = User{.imid = 21, .displayName = "Ann"};
    d.contacts_["13800000000"] = PhoneContact{};
    d.contacts_["13800000000"].phone = "13800000000";
    d.contacts_["13800000000"].name = "Desk";
    return d;
  }();
  static const bool ready = [] {
    S::load(Locale{"en", {}, {}});
    MeetingUserDirectory::setCurrent(&users);
    return true;
  }();
  (void)ready;
  const auto map = nlohmann::ordered_json::parse(
      std::string(reinterpret_cast<const char*>(data), size), nullptr, false);
  auto model = CalledViewModel::createUnregistered();
  model->syncNativeData(map);
  model->syncNativeData(map);
  (void)model->conference->toJson();
  for (const auto& m : model->otherMembers) (void)m->_getShowName();
  return 0;
}
