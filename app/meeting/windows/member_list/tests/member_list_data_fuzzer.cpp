// The attendee window's data as its route or the manager's sync carries it:
// any JSON text, read into the name and the shown members.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/meeting/windows/member_list/conf_member_view_model.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto map = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (map.is_discarded()) return 0;
  // Data that does not read fails its handling, which the guarded zone takes.
  try {
    const ConfMemberListData read = ConfMemberListData::fromJson(map);
    for (const MemberPtr& m : read.members) (void)m->_getShowName();
  } catch (const std::exception&) {
  }
  return 0;
}
