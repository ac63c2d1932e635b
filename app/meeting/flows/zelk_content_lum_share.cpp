// Another member's knowledge (lum) share, and the check that warns the local
// sharer about members who cannot watch one.
#include <algorithm>
#include <charconv>
#include <vector>

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/services/toast_util.h"

namespace {

constexpr char kTag[] = "ContentService";

bool isSelf(const Conference& conf, const MemberPtr& m) {
  return m && conf.currentMember() && m->uid == conf.currentMember()->uid;
}

bool isShareMember(const Conference& conf, const MemberPtr& m) {
  return m && conf.shareData.shareMember && conf.shareData.shareMember->uid == m->uid;
}

// Splits on dots and keeps an entry for empty pieces too: "8.10" gives 8 and 10, "8." gives 8 and
// 0, and "" gives a single 0.
std::vector<int64_t> numericParts(const std::string& text) {
  std::vector<int64_t> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
    int64_t value = 0;
    // An unreadable part counts as 0.
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || ptr != part.data() + part.size()) value = 0;
    parts.push_back(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

// Returns 1, 0 or -1 and compares part by part as numbers, so "8.10" is newer than "8.9". The
// shorter list is padded with zeros, which makes "8.8" equal to "8.8.0". No version counts as
// older.
int compareVersion(const std::optional<std::string>& version, const std::string& against) {
  if (!version) return -1;
  auto mine = numericParts(*version);
  auto base = numericParts(against);
  const size_t n = std::max(mine.size(), base.size());
  mine.resize(n, 0);
  base.resize(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (mine[i] > base[i]) return 1;
    if (mine[i] < base[i]) return -1;
  }
  return 0;
}

// Decides by the number of parts first: "8" gives -1 and "8.8.1" gives 1 without a look at the
// numbers. Only a two-part text is compared with "8.8", so "8.7" gives -1 and "8.10" gives 1.
int compareVersion(const std::optional<std::string>& version) {
  if (!version) return -1;
  const size_t parts = static_cast<size_t>(std::count(version->begin(), version->end(), '.')) + 1;
  if (parts != 2) return static_cast<int>(parts) - 2;
  return compareVersion(version, "8.8");
}

void ZelkMeetingContentService::_startLumShare(const std::optional<std::string>& shareData,
                                               const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf || !member || !shareData) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  // Read first: a share text that is no Base64 fails the start before
  // anything shown is stopped.
  auto data = std::make_shared<ZelkLumShareData>();
  data->updateWhiteBase64(*shareData);
  // share.shareMember still names the previous sharer here and is overwritten below, so the test
  // for a local share that another member takes over must stand before the stop.
  if (isSelf(*conf, share.shareMember) && !isSelf(*conf, member)) showKickedToastLater();
  _stopCurrentContent(nullptr);
  member->shareType = ZelkMeetingShareType::lumShare;
  if (!isSelf(*conf, member)) releaseLocalShare(*conf, "start_lum_share 0");
  share.shareMember = member;
  member->sharing = true;
  conferences.updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::lumShare,
                                               "start_lum_share 1");
  share.lumShareData = data;
  share.shareType = ZelkMeetingShareType::lumShare;
  conf->isMeeting = true;
  conferences.updateForceMember(member);
  conferences.autoSwitchToSpeakerMode();
  notifyShareTypeStateChanged();
  notifyLumShareStateChanged(MultimediaStatusSelfAction::start_lum_share, member->uid);
}

// Changes the shared data object in place and relies on lumShareData being set. _cancelLumShare
// puts an empty object there, not null, so the pointer stays usable after a share has ended.
void ZelkMeetingContentService::_updateLumShare(const std::optional<std::string>& shareData,
                                                const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf || !member || !shareData) return;
  conf->shareData.lumShareData->updateWhiteBase64(*shareData);
  notifyLumShareStateChanged(MultimediaStatusSelfAction::update_lum_share, member->uid);
}

// Acts only for the member who shares now. sharing stays true during a pause, since the share
// still exists; the pause shows in shareState and shareMode, which _continueLumShare sets back.
void ZelkMeetingContentService::_pauseLumShare(const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf || !isShareMember(*conf, member)) return;
  conf->shareData.lumShareData->shareState = ZelkShareState::pause;
  conf->shareData.shareMember->shareMode = MediaMemberShareStatus::paused;
  conf->shareData.shareMember->sharing = true;
  notifyLumShareStateChanged(MultimediaStatusSelfAction::pause_lum_share, member->uid);
}

void ZelkMeetingContentService::_continueLumShare(const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf || !isShareMember(*conf, member)) return;
  conf->shareData.lumShareData->shareState = ZelkShareState::sharing;
  conf->shareData.shareMember->shareMode = MediaMemberShareStatus::sharing;
  conf->shareData.shareMember->sharing = true;
  notifyLumShareStateChanged(MultimediaStatusSelfAction::continue_lum_share, member->uid);
}

// Ends the share and puts the meeting back to the grid. A null member names no particular sharer
// and ends whatever lum share is running; a named member who is not the sharer is ignored, so a
// late cancel cannot end somebody else's share.
void ZelkMeetingContentService::_cancelLumShare(const MemberPtr& member) {
  auto conf = currentConf();
  if (!conf) return;
  if (member && !isShareMember(*conf, member)) return;
  if (!_isLumShareSharing()) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  if (member) {
    member->shareType = ZelkMeetingShareType::none;
    member->sharing = false;
  }
  if (share.shareMember) {
    share.shareMember->sharing = false;
    conferences.updateMemberLocalForceMasterType(share.shareMember,
                                                 ZelkMeetingForceMasterType::none,
                                                 "cancel_lum_share");
  }
  share.shareType = ZelkMeetingShareType::none;
  share.lumShareData = std::make_shared<ZelkLumShareData>();
  share.shareMember.reset();
  notifyLumShareStateChanged(MultimediaStatusSelfAction::cancel_lum_share,
                             member ? std::optional<int64_t>(member->uid) : std::nullopt);
  notifyShareTypeStateChanged();
  conferences.updateForceMember(nullptr);
  conferences.autoSwitchToGridMode();
}

// Counts kinds of unsupported member, not members: browser users, versions below the limit, and
// members whose corpId is missing or not 1. Two browser users give count 1 and the browser toast;
// one browser user and one old version give 2 and the general toast.
void ZelkMeetingContentService::checkLumShareCompatibility() {
  auto conf = currentConf();
  if (!conf) return;
  bool web = false, oldVersion = false, outside = false;
  int count = 0;
  for (const auto& m : conf->joinedMembers) {
    if (!m || m->status() != ConfMemberStatus::inCall || isSelf(*conf, m) || m->isPstnMember() ||
        m->roomInfo)
      continue;
    const bool isWeb = m->isWebIM();
    if (!web && isWeb) {
      web = true;
      ++count;
    }
    const int version = compareVersion(m->version);
    // The tests exclude one another: a browser user is not judged by version, and an old version
    // is not also counted as outside, so one member raises count by at most 1. A member without a
    // version is old, as compareVersion gives -1.
    if (!oldVersion && !isWeb && version < 0) {
      oldVersion = true;
      ++count;
    }
    if (!outside && !isWeb && version >= 0 && (!m->corpId || *m->corpId != 1)) {
      outside = true;
      ++count;
    }
  }
  if (count >= 2) {
    ToastUtil::showToast(S().conf_lumshare_not_support_somebody());
  } else if (web) {
    ToastUtil::showToast(S().conf_lumshare_not_support_web());
  } else if (oldVersion) {
    ToastUtil::showToast(S().conf_lumshare_not_support_old_version());
  } else if (outside) {
    ToastUtil::showToast(S().conf_lumshare_not_support_tarvoer());
  }
}
