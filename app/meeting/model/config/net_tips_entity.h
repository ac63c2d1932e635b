#pragma once
// The owners that decode the network-tips and reject-reply settings from
// their A/B-test texts, once each, and keep them.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/config/reject_config.h"
#include "app/meeting/model/config/tips_config.h"
#include "app/meeting/model/data/meeting_enums.h"

class Conference;
struct CommonRetryInfo;

// An absent or empty text, or one that decodes to anything but a non-empty
// object, gives the built-in settings; an undecodable text or a value of
// the wrong kind does too, with the warning "init config error" under `tag`
// and `context`.
template <class Config>
Config configFromAbTestText(const std::optional<std::string>& text, const std::string& tag,
                            MeetingContext context = MeetingContext::net);

struct NetTipsEntity {
  std::optional<TipsConfig> tipsConfig;
  QCoro::Task<void> initConfig();

  // Each loads the settings first when there are none.
  // The settings switch the tips on and, when they keep them for
  // interviews, `conference` is one.
  QCoro::Task<bool> enableForCurrentConf(const Conference& conference);
  // ... and the notice of a blocked media path is on.
  QCoro::Task<bool> enableForUdpBlock(const Conference& conference);
  // Seconds an audio device notice stays (5 unless set).
  QCoro::Task<int64_t> getAudioDeviceShowTime();
  // How often an unanswered status report is sent again (3 unless set),
  // and how many seconds apart (5 unless set).
  QCoro::Task<int64_t> getRetryTimes();
  QCoro::Task<int64_t> retrySendStatusIntervalSecond();
  // The resend rule of a "status" command under `retryTag`, from the two
  // values above.
  QCoro::Task<std::shared_ptr<CommonRetryInfo>> statusRetryInfo(std::string retryTag);
};

struct RejectEntity {
  std::optional<RejectConfig> rejectConfig;
  QCoro::Task<void> initConfig();
};
