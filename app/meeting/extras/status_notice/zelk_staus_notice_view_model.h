#pragma once
// The one-line status notices of the main meeting window: the own or the
// other party's weak network, a blocked media path, an audio device
// failure and, in interviews, the candidate leaving or returning. Several
// conditions may be raised at once; the notice shown is the raised one of
// the highest priority. Most notices obey the conference's network-tips
// settings, which load asynchronously.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "platform/engine/scheduler.h"

class ZelkStausNoticeViewModel : public ZelkMeetingBaseViewModel,
                                 public ZelkConferenceServiceDelegate,
                                 public std::enable_shared_from_this<ZelkStausNoticeViewModel> {
 public:
  static constexpr char kTag[] = "ZelkStausNoticeViewModel";
  // How long the candidate's return shows.
  static constexpr int64_t kReturnedMs = 3000;

  // Registered with the conference service, with the four checks started.
  static std::shared_ptr<ZelkStausNoticeViewModel> create();
  void dispose() override;
  std::string runtimeType() const override { return "ZelkStausNoticeViewModel"; }

  NoticeType currentNotice() const { return currentNotice_; }
  // Stores and notifies on a change; reports every new notice but the
  // audio device one (its value is reported instead).
  void setCurrentNotice(NoticeType notice);
  BackgroundStatus backgroundStatus() const { return backgroundStatus_; }
  void setBackgroundStatus(BackgroundStatus status);
  int64_t audioDeviceStatus() const { return audioDeviceStatus_; }
  void setAudioDeviceStatus(int64_t status);
  const std::set<NoticeType>& activeNotices() const { return activeNotices_; }
  const std::vector<NoticeType>& noticePriority() const { return noticePriority_; }

  void onJoinedMemberChanged() override;
  void onConferenceMemberChanged(Conference& conference, const MemberPtr& member,
                                 std::optional<DeviceState> camState,
                                 std::optional<std::string> customName,
                                 std::optional<bool> isCoHost,
                                 std::optional<MemberNetworkStatus> netStatus) override;
  void onBackgroundChange() override;
  void onSdkAudioMediaStateChanged() override;
  void onSdkAudioDeviceError() override;

  // Each runs on the conference as it is when called; none without one.
  QCoro::Task<void> refreshWeakNetTips(std::shared_ptr<Conference> conference, bool self = true);
  QCoro::Task<void> refreshUdpBlock(std::shared_ptr<Conference> conference);
  void refreshBackgroundStatus();
  QCoro::Task<void> refreshAudioDeviceError(std::shared_ptr<Conference> conference);

  // 5, 6, 15 and 20; 18 too while the core audio is not restarted on its own.
  static bool _isAudioDeviceError(int64_t value);

 private:
  ZelkStausNoticeViewModel() = default;
  void _addNotice(NoticeType notice);
  void _removeNotice(NoticeType notice);
  void _updateCurrentNotice();
  void cancel(engine::TimerId& timer);

  std::vector<NoticeType> noticePriority_{NoticeType::audioDeviceError, NoticeType::background,
                                          NoticeType::udpError, NoticeType::weakNetworkSelf,
                                          NoticeType::wekNetworkOther};
  std::set<NoticeType> activeNotices_;
  NoticeType currentNotice_ = NoticeType::unknown;
  BackgroundStatus backgroundStatus_ = BackgroundStatus::none;
  int64_t audioDeviceStatus_ = 0;
  engine::TimerId backgroundTimer_ = 0;
  engine::TimerId audioDeviceTimer_ = 0;
  bool registered_ = false;
};

// The conference the notices follow: the conference service's, or none.
std::shared_ptr<Conference> noticeConference();
