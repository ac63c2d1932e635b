/*
 * Answers questions about the booked meeting behind the current conference and finds the user who
 * stands for the host of a call. A query that reaches the booking service first resolves that user
 * through getAdaminUser and passes it along. A placeholder conference counts as no conference
 * throughout.
 */
#include "app/meeting/service/zelk_meeting_detail_logic.h"

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/toast_util.h"
#include "platform/engine/future.h"

namespace {

std::shared_ptr<Conference> currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  auto conference = service ? service->currentConf : nullptr;
  return conference && !conference->isPlaceholderConf ? conference : nullptr;
}

void info(const std::string& text) {
  MeetingLog::info("getAdaminUser", MeetingContext::normal, text);
}

}  // namespace

QCoro::Task<std::optional<MeetingDetailEntity>> ZelkMeetingDetailLogic::getMeetingDetailEntity() {
  auto conference = currentConference();
  if (!conference) co_return std::nullopt;
  // The lock is checked before the held record, so a locked meeting gives the toast even when its
  // details are already at hand.
  if (conference->locked) {
    ToastUtil::showToast(S().smart_device_home_share_conf_when_lock());
    co_return std::nullopt;
  }
  // A record the conference already holds saves both the admin lookup and the question to the
  // booking service.
  if (const auto& held = conference->bookingInfo.queryInfo)
    co_return MeetingDetailEntity::fromMeetingQueryInfo(*held);
  auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
  std::optional<MeetingQueryInfo> answer;
  if (booking) {
    const std::optional<User> admin = co_await getAdaminUser();
    auto ask = booking->getBookMeetingDetail(conference, admin);
    answer = co_await std::move(ask);
  }
  if (!answer) {
    ToastUtil::showToast(S().conf_get_conf_info_error());
    co_return std::nullopt;
  }
  co_return MeetingDetailEntity::fromMeetingQueryInfo(*answer);
}

QCoro::Task<std::optional<User>> ZelkMeetingDetailLogic::getAdaminUser() {
  auto conference = currentConference();
  if (!conference || conference->isMeeting || !conference->hostMember) co_return std::nullopt;
  const MemberPtr host = conference->hostMember;
  auto& directory = MeetingUserDirectory::current();
  std::optional<User> user = directory.cacheUserWithUid(host->uid);
  if (!user) {
    engine::Completer<std::vector<User>> asked;
    directory.userWithUidList({host->uid},
                              [asked](std::vector<User> users) { asked.complete(std::move(users)); });
    for (User& found : co_await asked.future())
      if (found.imid == host->uid) user = std::move(found);
  }
  if (!user) {
    info("no user for the host, named after the member");
    User made;
    made.imid = host->uid;
    made.displayName = host->_getShowName();
    co_return made;
  }
  // Without a staff name the directory's own displayName stays. An empty staff name moves on
  // instead: staffName "", nickName "" and account "a1" end as "a1".
  if (!user->staffName) co_return user;
  user->displayName = user->staffName;
  if (user->displayName->empty()) {
    info("no staff name, the nickname stands in");
    user->displayName = user->nickName;
  }
  if (user->displayName && user->displayName->empty()) {
    info("no nickname, the account stands in");
    user->displayName = user->account;
  }
  co_return user;
}

QCoro::Task<std::optional<BookMeetingDocResponse>>
ZelkMeetingDetailLogic::queryConfFileAndSummaryInfo() {
  if (!currentConference()) co_return std::nullopt;
  const std::optional<User> admin = co_await getAdaminUser();
  // Looked up after the admin lookup, which may suspend, so that the service is the one present
  // now.
  auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
  if (!booking) co_return std::nullopt;
  co_return co_await booking->getMeetingDocInfo(admin);
}
