#pragma once
// What the dev host answers for the meeting's member panel: the host's own
// people search ("search_member": the world's colleagues and a meeting room
// whose name in the world's language holds the keyword), and dialogs
// answered by a script instead of a person.
#include <string>
#include <vector>

#include "platform/host/host_api_service.h"

namespace service {
class ScenarioWorld;
}

namespace devhost {

// Dialog answers, one button position each (-1: closed without a button),
// used in order; once they run out every dialog is answered with the first
// (cancelling) button. From VELACORD_DIALOG_ANSWERS ("1,0,-1") when not given.
// `world` names the people found; without one they go by their uids.
void installMemberSearchEvents(HostApiService& api, std::vector<int64_t> dialogAnswers = {},
                               const service::ScenarioWorld* world = nullptr);

// The "search_member" answer for one keyword, as JSON text of a list of maps.
std::string searchMemberAnswer(const std::string& keyword,
                               const service::ScenarioWorld* world = nullptr);

}  // namespace devhost
