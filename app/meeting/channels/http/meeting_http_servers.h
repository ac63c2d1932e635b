#pragma once
// The default addresses of the servers the meeting side's HTTP calls go to.
// The host turns (address, path) into the URL to use; an empty address asks
// for the host's own default service.
#include <string>

struct MeetingHttpServers {
  // VELACORD_MEETING_FETCH_SERVER: booked meetings, joining them, attendees.
  std::string fetch;
  // VELACORD_MEETING_WORK_SERVER: appointment documents and the timer list.
  std::string work;
  // VELACORD_LUMSHARE_SERVER: the knowledge share's chat records.
  std::string lumShare;

  // Read from the environment once per engine.
  static const MeetingHttpServers& instance();
};
