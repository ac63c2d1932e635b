/*
 * Registers a responder that tells for each id asked whether its user's mobile client is online.
 * The world is read at each query, so a change in it shows in the next answer; the responder keeps
 * only a reference to it.
 */
#include "platform/host/mobile_presence.h"

#include <optional>
#include <string>

#include "platform/host/window_events.h"
#include "platform/service/scenario_world.h"

namespace devhost {
namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;

bool mobileOnline(const service::ScenarioWorld& world, const std::string& imid) {
  // A text that is no decimal number gives no uid, and an unknown uid gives no user; both read as
  // offline, not as an error.
  const std::optional<int64_t> uid = service::world_text::decimal(imid);
  const service::WorldUser* user = uid ? world.user(*uid) : nullptr;
  return user && user->mobileOnline;
}

}  // namespace

void installMobilePresence(WindowEvents& events, const service::ScenarioWorld& world) {
  events.setMeetingResponder(
      "query_mobile_client_online_status",
      [&world](EngineId, const EncodableValue& params) -> EncodableValue {
        EncodableList info;
        const auto* map = params.getIf<EncodableMap>();
        const EncodableValue* imids = map ? map->find(EncodableValue("imids")) : nullptr;
        const auto* list = imids ? imids->getIf<EncodableList>() : nullptr;
        // The list is null when the parameters are no map or "imids" is absent or no list; the
        // loop then does not run and "info" goes out empty.
        for (size_t i = 0; list && i < list->size(); ++i) {
          const auto* imid = (*list)[i].getIf<std::string>();
          if (!imid) continue;
          info.emplace_back(EncodableValue(EncodableMap{
              {EncodableValue("imid"), EncodableValue(*imid)},
              {EncodableValue("onlineStatus"),
               EncodableValue(std::string(mobileOnline(world, *imid) ? "1" : "0"))}}));
        }
        return EncodableValue(EncodableMap{{EncodableValue("info"), EncodableValue(info)}});
      });
}

}  // namespace devhost
