// The meeting-detail dialog over the main window: the host's share-detail
// float page. The host shows one float page at a time and says when it
// closes one, so the dialog counts as open only while it is still the
// page this engine showed last.
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/shell/desktop_channel_manager.h"

void ConfWindowStateChangeNotifier::showMeetingDetailWhenShare(const MeetingDetailEntity& detail,
                                                               bool anonymousShare,
                                                               bool showAnonymousTopTips) {
  if (isDisposed()) return;
  Json params = Json::object();
  params["detail"] = detail.toJson();
  params["is_anonymous"] = anonymousShare;
  params["show_anonymous_top_tips"] = showAnonymousTopTips;
  spawn(openMeetingDetail(std::move(params), ++meetingDetailSeq_));
}

QCoro::Task<void> ConfWindowStateChangeNotifier::openMeetingDetail(Json params, uint64_t seq) {
  auto keep = shared_from_this();
  auto& channel = DesktopChannelManager::instance();
  auto frame = channel.getWindowFrameOnScreen();
  const QRectF rect = co_await std::move(frame);
  // Disposed, dismissed or opened again meanwhile.
  if (isDisposed() || seq != meetingDetailSeq_) co_return;
  meetingDetail_ = params;
  auto show = channel.showGlobalFloatPage(kMeetingDetailPage, std::move(params), rect);
  co_await std::move(show);
}

std::optional<Json> ConfWindowStateChangeNotifier::meetingDetailDialog() {
  if (meetingDetail_ && DesktopChannelManager::instance().lastShownFloatPage != kMeetingDetailPage)
    meetingDetail_.reset();
  return meetingDetail_;
}

void ConfWindowStateChangeNotifier::dismissMeetingDetail() {
  ++meetingDetailSeq_;
  if (!meetingDetailDialog()) return;
  meetingDetail_.reset();
  spawn([]() -> QCoro::Task<void> {
    co_await DesktopChannelManager::instance().closeGlobalFloatPage();
  }());
}
