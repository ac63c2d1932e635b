#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"

#include <charconv>

#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"

int64_t uidFromName(const std::string& name) {
  if (name.empty()) return 0;
  int64_t uid = 0;
  const char* end = name.data() + name.size();
  auto [ptr, ec] = std::from_chars(name.data(), end, uid);
  if (ec != std::errc() || ptr != end) {
    throw RtcAnswerTypeError("user name \"" + name + "\" is not a decimal uid");
  }
  return uid;
}
