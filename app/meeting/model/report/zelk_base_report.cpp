/*
 * Keeps two process-wide routes to a conference: a stored pointer in deskReport and a lookup
 * function that is asked afresh on each call. They are set separately and can differ; getReportCid
 * reads only the stored one. Finished events are packed into a ReportData and passed to
 * LocalReport.
 */
#include "app/meeting/model/report/zelk_base_report.h"

#include "app/meeting/model/data/conference.h"
#include "app/services/local_report.h"

namespace {

// Built on first use, so a lookup can be installed even during static initialisation.
ZelkBaseReport::ConferenceLookup& lookup() {
  static ZelkBaseReport::ConferenceLookup fn;
  return fn;
}

}  // namespace

// Returns the one shared holder by reference, for reading and for assignment. Its shared pointer
// keeps the conference alive until it is replaced or reset.
ZelkBaseDestopReport& ZelkBaseReport::deskReport() {
  static ZelkBaseDestopReport holder;
  return holder;
}

// "0" can also mean a conference whose cid is still 0, so it does not prove that none is set.
std::string ZelkBaseReport::getReportCid() {
  const auto& conference = deskReport().conference;
  return conference ? std::to_string(conference->cid) : "0";
}

void ZelkBaseReport::setConferenceServiceLookup(ConferenceLookup fn) { lookup() = std::move(fn); }

// The function is tested first because calling an empty std::function throws. Callers must be
// ready for a null result, also from an installed lookup.
std::shared_ptr<Conference> ZelkBaseReport::serviceConference() {
  return lookup() ? lookup()() : nullptr;
}

void ZelkBaseReport::send(const std::string& eventId, Json params, const std::string& type) {
  ReportData data;
  data.repId = eventId;
  data.repParams = std::move(params);
  data.repType = type;
  LocalReport::uploadLocalReportWithNewFormat(data);
}
