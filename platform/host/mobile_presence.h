#pragma once
// What the host tells a caller about the people it rang: whether each one's
// mobile client is online ("query_mobile_client_online_status"), so that a
// call no client of theirs confirmed ringing can be forwarded to the phone.
// The dev host answers from the world's people; everyone else is offline.
namespace service {
class ScenarioWorld;
}

namespace devhost {

class WindowEvents;

// Answers {"imids": [uid text, ...]} with {"info": [{"imid": the text,
// "onlineStatus": "1" online or "0"}, ...]}, one entry per text asked, in
// order; entries that are no texts are left out. `world` must outlive `events`.
void installMobilePresence(WindowEvents& events, const service::ScenarioWorld& world);

}  // namespace devhost
