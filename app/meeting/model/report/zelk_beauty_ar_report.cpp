/*
 * A state change leads to reportRealUse, which checks that the user is in a running conference
 * with the camera open, reads the saved beauty and background settings and sends a "show" event
 * for each one in use. Two flags on the Conference record what has been sent, so they live as long
 * as it does. The settings are read asynchronously, which is why each flag is checked both before
 * and after its read.
 */
#include "app/meeting/model/report/zelk_beauty_ar_report.h"

#include <exception>

#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

void ZelkBeautyARReport::reportArBeautyUse(int64_t source) {
  ZelkBaseReport::send("20006.2.4", {{"id", getId(source)}, {"source", std::to_string(source)}},
                       "show");
}

void ZelkBeautyARReport::reportVirtualBgUse(int64_t source) {
  ZelkBaseReport::send("20006.3.7", {{"id", getId(source)}, {"source", std::to_string(source)}},
                       "show");
}

// The cid is that of the conference service's conference, not of the one handed to reportRealUse.
// With cid 42 there, source 1 gives "42" and source 2 gives "0".
std::string ZelkBeautyARReport::getId(int64_t source) {
  if (source != 1) return "0";
  const auto conference = ZelkBaseReport::serviceConference();
  return conference ? std::to_string(conference->cid) : "0";
}

// The shared pointer is taken by value so that the conference stays alive while the coroutine is
// suspended.
QCoro::Task<void> ZelkBeautyARReport::reportRealUse(std::shared_ptr<Conference> conference) {
  // The null test must stay first, as the later conditions dereference the pointer. A call that
  // stops here leaves both flags clear, so a later state change can still report.
  if (!conference || conference->clientStatus() != ConfClientStatus::onGoing ||
      conference->cid == 0 || !conference->currentMember() ||
      conference->currentMember()->camState != DeviceState::open) {
    co_return;
  }
  // A conference with a live id is source 2, for which getId sends "0" instead of a cid.
  const int64_t source = conference->liveId ? 2 : 1;
  if (!conference->arUseReported) {
    bool useBeauty = false;
    // A failed read is logged and counts as not in use. The flag stays clear, so the next call
    // tries again, and the background check below still runs.
    try {
      useBeauty = co_await ArConfigLogic::getArBeautySwitch();
    } catch (...) {
      LogUtil::error("ZelkBeautyARReport",
                     "reportRealUse useBeauty " + engine::describeError(std::current_exception()));
    }
    // Another call may have reported while this one waited for the setting.
    if (useBeauty && !conference->arUseReported) {
      // Set before sending and with no suspension since the check, so an overlapping call that
      // resumes later finds the flag already set.
      conference->arUseReported = true;
      reportArBeautyUse(source);
    }
  }
  if (!conference->arRealUseReported) {
    std::optional<std::string> item;
    try {
      item = co_await ArConfigLogic::getARVirtualBgSelectedItem();
    } catch (...) {
      LogUtil::error("ZelkBeautyARReport",
                     "reportRealUse " + engine::describeError(std::current_exception()));
    }
    // A missing, empty or "VIRTUAL_BG_NONE" item does not set the flag, so a background picked
    // later in the same conference is still reported.
    if (item && !item->empty() && *item != "VIRTUAL_BG_NONE" && !conference->arRealUseReported) {
      conference->arRealUseReported = true;
      reportVirtualBgUse(source);
    }
  }
}
