#pragma once
// The incoming-call window (--page CalledMainWindow) as the dev host rings
// it: once the page is ready the host sends the ringing conference as
// "conf_called_change", a call of 2, 3 or 13 members or a meeting; then, on
// request, accepts it, declines it from the host's side or reports the
// window closed. An answer reaches the service, so those scenarios ring with
// the world's weekly meeting. The incoming-call scenarios of the main meeting
// window (--page /ConfMainWindow) have the world ring the user instead. The
// picture is the one of the window a scenario ends in: the others are held
// and closed without one.
#include <cstdint>
#include <optional>
#include <string>

namespace service {
class ScenarioWorld;
}

namespace devhost {

class HostScenarios;

void addCalledWindowScenarios(HostScenarios& scenarios);

// The ringing message ("conf_called_change", JSON text) of the world's
// conference `cid` as the service announces it to an invited member: its
// name, kind, meeting number, media and encryption, its creator as the
// inviter and host, and every member with the name the world gives them
// in `lang` ("zh" or "en"); none when the world has no such conference.
std::optional<std::string> worldCallMessage(const service::ScenarioWorld& world, int64_t cid,
                                            const std::string& lang);

// The message the incoming-call scenario `scenario` rings its window with,
// in `world` (null without one): the world's people, named in `lang`; none
// for a name that is no such scenario.
std::optional<std::string> calledWindowMessage(const std::string& scenario,
                                               const service::ScenarioWorld* world,
                                               const std::string& lang);

}  // namespace devhost
