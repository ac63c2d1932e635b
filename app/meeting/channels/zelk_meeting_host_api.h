#pragma once
// Meeting utilities of the host bridge: the conference state change the host
// follows ("conference_status_changed"), and the AR settings' picture picker.
#include <qcoro/qcorotask.h>

#include <string>

#include "app/meeting/model/data/model_json.h"

class Conference;

inline constexpr char kARSettingPickPicture[] = "dev.front.hostapi.ARSettingHostApi.pickPicture";

class ZelkMeetingHostApi {
 public:
  // The map the host receives, keys in their fixed order.
  static Json conferenceStateMap(const Conference& conference);
  // Nothing for an absent conference; the host's answer is ignored.
  static QCoro::Task<void> notifyNativeConferenceStateChanged(const Conference* conference,
                                                              std::string context);
};

class ARSettingHostApi {
 public:
  // The path of the picture the user picked on the host's side. A host that
  // answers null fails with "null-error".
  QCoro::Task<std::string> pickPicture();
};
