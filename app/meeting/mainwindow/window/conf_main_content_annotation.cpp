// Annotations over a shared screen: a viewer asking to mark, the sharer
// starting one, and the platform and version rules that decide whether an
// older or foreign client can take part. Each refusal is one host toast.
#include <algorithm>
#include <cctype>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/convert_utils.h"
#include "app/services/toast_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ConfMainContentStateChangeNotifier::kTag;

void info(const std::string& text) { MeetingLog::info(kTag, MeetingContext::rezizodivi, text); }

void toast(const std::string& text) { ToastUtil::showNativeToast(text, false, -1); }

// The opening runs detached, so callers go on at once and never learn whether the window came up.
void openToolWindow() { engine::detach(ConfEngineStateUtil::instance().rezizOdiviTool->openWindow()); }

// Matches the whole text, case included. A member without a platform is in no list, so it passes
// the platform rules below and has no version limit. The member itself is dereferenced unchecked:
// callers must rule out null first.
bool platIn(const MemberPtr& member, std::initializer_list<const char*> plats) {
  if (!member->plat) return false;
  for (const char* plat : plats)
    if (*member->plat == plat) return true;
  return false;
}

// A member's version read as a decimal number, so "8.10" is 8.1 and below
// 8.9; an empty text reads as 0. None when absent, or when the text is no
// plain decimal number ("9.2.1"): such a text tells nothing of the client's
// age, so it passes as an absent one does.
std::optional<double> versionNumber(const std::optional<std::string>& version) {
  if (!version) return std::nullopt;
  // Empty and absent differ: 0 is below both limits used here, so an empty version is refused
  // where an absent one passes.
  if (version->empty()) return 0.0;
  // The parameter is unsigned char because isdigit is undefined for negative char values, which
  // bytes of non-ASCII text can be. Signs, blanks and exponents fail the test too.
  const auto digitOrDot = [](unsigned char ch) { return std::isdigit(ch) || ch == '.'; };
  const bool plain = std::count(version->begin(), version->end(), '.') <= 1 &&
                     std::all_of(version->begin(), version->end(), digitOrDot);
  const std::optional<double> number = plain ? tryParseDouble(*version) : std::nullopt;
  if (!number) info("member version is no decimal number: " + *version);
  return number;
}

// Strictly below, so "8.9" meets a limit of 8.9, while "8.10" reads as 8.1 and falls short. An
// unknown version is never below.
bool versionBelow(const std::optional<std::string>& version, double least) {
  const std::optional<double> number = versionNumber(version);
  return number && *number < least;
}

// Without a conference this is false, which leaves callers with the lower limit of 8.9.
bool audioConference(const Conference* c) { return c && c->mediaType == MediaType::audio; }

}  // namespace

void ConfMainContentStateChangeNotifier::askEnableAnnotation() {
  Conference* c = conference();
  if (!c || !c->shareData.rezizOdiviData) return;
  const auto& board = *c->shareData.rezizOdiviData;
  if (shareType == ZelkMeetingShareType::screen) {
    // Must come first: it has already shown the toast that fits the refusal, so nothing is added
    // here.
    if (!_checkAskAnnotationAbility()) return;
    // With a board already over the screen there is nothing to ask the sharer for; the tool window
    // opens directly. Only a screen without one leads to the request below.
    if (board.type != ZelkRezizOdiviType::none) {
      if (board.allowAdd) {
        openToolWindow();
      } else {
        toast(S().conf_annotation_request_not_allowed());
      }
      return;
    }
    info("askEnableAnnotation shareType:" + enumText(shareType));
    if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentServiceProtocol>())
      engine::detach(content->_askAnnotation());
  } else if (shareType == ZelkMeetingShareType::rezizOdivi) {
    // Here the share is itself the board, so the sharer's platform and version don't matter and
    // allowAdd alone decides.
    if (board.allowAdd) {
      info("askEnableAnnotation shareType:" + enumText(shareType));
      openToolWindow();
    } else {
      toast(S().conf_annotation_request_not_allowed());
    }
  }
}

// The first failing rule ends the check, so a refusal shows one toast at most, and the order picks
// which. A missing share member is only logged.
bool ConfMainContentStateChangeNotifier::_checkAskAnnotationAbility() {
  if (!shareMember) {
    info("_checkAskAnnotationAbility: no share member");
    return false;
  }
  if (_checkNotSupportForMobileSharing()) {
    toast(S().conf_annotation_not_support_mobile_share());
    return false;
  }
  if (!_checkShareMemberPlatSupportAsk()) {
    toast(S().conf_annotation_request_webcisco_share());
    return false;
  }
  if (!_checkShareMemberVersionSupportAsk()) {
    toast(S().conf_annotation_request_low_version());
    return false;
  }
  Conference* c = conference();
  const auto board = c ? c->shareData.rezizOdiviData : nullptr;
  // No board yet counts as able, since asking is what brings one about; only an existing board
  // that forbids adding refuses.
  if (!board || board->type == ZelkRezizOdiviType::none || board->allowAdd) return true;
  toast(S().conf_annotation_request_not_allowed());
  return false;
}

// True means refused, the reverse of the two checks that follow.
bool ConfMainContentStateChangeNotifier::_checkNotSupportForMobileSharing() const {
  return shareMember && platIn(shareMember, {"iphone", "android"});
}

bool ConfMainContentStateChangeNotifier::_checkShareMemberPlatSupportAsk() const {
  return !shareMember || !platIn(shareMember, {"cisco", "webim"});
}

// A "mini" sharer at 8.9 passes in a video conference but not in an audio one, where 9 is needed;
// "mac" and "mrlat" need 9 in both. Platforms not named here have no limit.
bool ConfMainContentStateChangeNotifier::_checkShareMemberVersionSupportAsk() const {
  if (!shareMember) return true;
  const auto& version = shareMember->version;
  if (platIn(shareMember, {"mac", "mrlat"})) return !versionBelow(version, 9);
  if (platIn(shareMember, {"mini"}))
    return !versionBelow(version, audioConference(conference()) ? 9 : 8.9);
  return true;
}

void ConfMainContentStateChangeNotifier::_checkAllSupportViewAbility() {
  Conference* c = conference();
  if (!c) return;
  // A copy: a toast may run the event loop's listeners.
  const std::vector<MemberPtr> joined = c->joinedMembers;
  for (const auto& member : joined)
    if (member && !_checkMemberSupportView(member))
      toast(S().conf_annotation_version_notsupport_view());
}

// Viewing has its own table, looser than the one for asking: "mac" at 8.9 may view in a video
// conference yet can't be asked, and "cisco" passes here. The member must not be null.
bool ConfMainContentStateChangeNotifier::_checkMemberSupportView(const MemberPtr& member) const {
  if (platIn(member, {"webim"})) return false;
  if (platIn(member, {"mac", "mini", "android", "iphone"}))
    return !versionBelow(member->version, audioConference(conference()) ? 9 : 8.9);
  return true;
}

// Goes by the conference's share type, not the notifier's own shareType that the viewer's path
// uses. Without a conference the type is none and only the log line is written.
void ConfMainContentStateChangeNotifier::sharerEnableAnnotation() {
  Conference* c = conference();
  const ZelkMeetingShareType type = c ? c->shareData.shareType : ZelkMeetingShareType::none;
  info("sharerEnableAnnotation shareType:" + enumText(type));
  if (type == ZelkMeetingShareType::rezizOdivi) {
    openToolWindow();
    RezizOdiviReport::reportRezizodiviIconClick("0");
  } else if (type == ZelkMeetingShareType::screen) {
    RezizOdiviReport::reportRezizodiviIconClick("1");
    // c needs no check: the type can be screen only if it was read from a conference.
    const auto board = c->shareData.rezizOdiviData;
    const ZelkRezizOdiviType boardType = board ? board->type : ZelkRezizOdiviType::none;
    // The first click starts the board through the share action; once an annotate board exists, a
    // click just opens the tool window. Other board types do nothing, though the click has been
    // reported.
    if (boardType == ZelkRezizOdiviType::none) {
      shareAction(MultimediaStatusSelfAction::start_rezizodivi);
    } else if (boardType == ZelkRezizOdiviType::annotate) {
      openToolWindow();
    }
  }
}
