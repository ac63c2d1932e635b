#pragma once
// What the host answers for the meeting services of the main meeting engine:
// it follows the conference state ("conference_status_changed", noted in its
// log), keeps the meeting's feedback recordings in a folder of its own data,
// gives the system information of the feedback reports, has no server
// records to give the media engine, and answers the meeting's member picker
// ("add_member_event") with a colleague of the world ("add_member_reply").
#include "platform/host/host_api_service.h"

namespace devhost {

class DevHost;

// The recordings folder is <data>/voip_records, made on first ask.
void installMeetingEvents(HostApiService& api, DevHost& host);

}  // namespace devhost
