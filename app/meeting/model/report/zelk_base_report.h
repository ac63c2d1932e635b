#pragma once
// What every usage report shares: the conference this engine last took (its
// cid is the "report cid"), the conference service's current conference,
// and the hand-over of a report to the host.
#include <functional>
#include <memory>
#include <string>

#include "app/meeting/model/data/model_json.h"

class Conference;

// The conference this engine last received; the main-window state, the
// called window and the engine sync set it.
struct ZelkBaseDestopReport {
  std::shared_ptr<Conference> conference;
};

class ZelkBaseReport {
 public:
  static ZelkBaseDestopReport& deskReport();
  // Decimal cid of deskReport's conference, "0" without one.
  static std::string getReportCid();

  // The conference service's current conference, none outside a meeting.
  // The meeting service installs the lookup; without one there is none.
  using ConferenceLookup = std::function<std::shared_ptr<Conference>()>;
  static void setConferenceServiceLookup(ConferenceLookup lookup);
  static std::shared_ptr<Conference> serviceConference();

  // A usage report in the new wrapped form ({"cmd", "data"}).
  static void send(const std::string& eventId, Json params, const std::string& type = "click");
};
