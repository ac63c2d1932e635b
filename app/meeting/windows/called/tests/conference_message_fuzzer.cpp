// The conference message the host and the main engine send the incoming-call
// window: whatever arrives must leave a usable copy and view data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/windows/called/called_view_model.h"
#include "platform/bounded_json/bounded_json.h"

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
  // Parsed as the window's channel parses the host's text, within bounds.
  const auto map = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size), size);
  auto model = CalledViewModel::createUnregistered();
  // A message of the wrong kind fails its handling, which the engine's guarded
  // zone takes; the model must stay usable after it.
  for (int i = 0; i < 2; ++i) {
    try {
      model->syncNativeData(map);
    } catch (const std::exception&) {
    }
  }
  (void)model->conference->toJson();
  for (const auto& m : model->otherMembers) (void)m->_getShowName();
  return 0;
}
