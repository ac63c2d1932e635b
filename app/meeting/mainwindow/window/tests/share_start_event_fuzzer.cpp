// The host's start of an own share ("conf_start_share_action_sync") as JSON:
// whatever its data holds, reading the share request must neither crash nor
// give a type outside the share types; a key of another kind, or a type
// outside them, is refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    MeetingLog::setSink([](char, const std::string&, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto params = bounded_json::parse<nlohmann::ordered_json>(text);
  if (params.is_discarded()) return 0;
  ShareSelectorInfo info;
  try {
    info = ConfMainContentStateChangeNotifier::_parseShareSelectorInfo(params);
  } catch (const ShareSelectorFormatError&) {
    return 0;
  } catch (const MeetingTypeError&) {
    return 0;
  } catch (const MeetingRangeError&) {
    return 0;
  }
  const int type = enumPosition(info.type);
  if (type < 0 || type >= enumCount<ShareInfoType>()) __builtin_trap();
  if (!params.is_object() && (info.captureId != 0 || info.shareAudio || info.docId || info.url))
    __builtin_trap();
  return 0;
}
