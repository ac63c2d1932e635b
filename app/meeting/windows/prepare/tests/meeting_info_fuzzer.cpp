// The prepare window's route data and host changes: whatever the host
// passes must leave a usable state. Data of the wrong kind fails its
// handling, which the engine's guarded zone reports: a throw is an answer
// here, a crash is not.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/l10n/s.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/windows/prepare/conf_prepare_state_change_notifier.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static InMemoryUserDirectory users = [] {
    InMemoryUserDirectory d;
    d.current_ = User{.imid = 7, .displayName = "Lin"};
    return d;
  }();
  static const bool ready = [] {
    S::load(Locale{"en", {}, {}});
    MeetingUserDirectory::setCurrent(&users);
    return true;
  }();
  (void)ready;
  const auto map = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!map.is_object()) return 0;
  auto state = ConfPrepareStateChangeNotifier::createUnregistered();
  try {
    state->applyNativeData(map);
    state->applyNativeData(map);
  } catch (const std::exception&) {
  }
  (void)state->conference.toJson();
  return 0;
}
