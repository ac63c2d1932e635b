/*
 * Reads the three server addresses from the environment on first use and shares them as one
 * constant record.
 */
#include "app/meeting/channels/http/meeting_http_servers.h"

#include <cstdlib>

namespace {
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable gives a null pointer, which std::string cannot take, so it becomes the empty
  // address.
  return value ? value : "";
}
}  // namespace

const MeetingHttpServers& MeetingHttpServers::instance() {
  // A local static is filled once, so later changes to the environment go unseen.
  static const MeetingHttpServers servers{setting("VELACORD_MEETING_FETCH_SERVER"),
                                          setting("VELACORD_MEETING_WORK_SERVER"),
                                          setting("VELACORD_LUMSHARE_SERVER")};
  return servers;
}
