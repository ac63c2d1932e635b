// Recording the device's meeting from the manage page: only the host starts
// and stops it; anybody else asks the host, who agrees or refuses.
#include <QLabel>
#include <array>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/meeting/bars/zelk_desktop_confirm_tip.h"
#include "app/services/toast_util.h"

namespace device_link {
namespace {

// The tip's own link handler opens only web addresses; this one is ours.
constexpr char kPrivacyLink[] = "velacord-privacy-policy";

// Somebody who can see the recording's minutes: a member in the call who is
// a real user on a client, not a phone, a web guest or a room device.
bool isOnlineParticipant(const ConferenceMember& member) {
  // A strange number fails whatever platform the member carries, so this test comes before the
  // platform is looked at.
  if (isStrangeNumber(member.imid)) return false;
  static constexpr std::array<const char*, 7> kOffline = {"pstn",  "cisco", "webim", "mrlat",
                                                          "qetv",  "mrlon", "unknown"};
  // A member that reports no platform counts as a client, and so does one whose platform is not in
  // the list: only an exact match with an entry excludes.
  if (!member.plat) return true;
  for (const char* plat : kOffline)
    if (*member.plat == plat) return false;
  return true;
}

}  // namespace

// One button, several outcomes: a running recording is stopped by the host after a question, a
// guest's tap becomes a request to the host, and the host's start depends on who is in the call.
// Each case returns, so their order decides.
void SmartDeviceManageMeetingPage::processRecording() {
  // While a request is marked as clicked, further taps do nothing, so the question is not opened
  // again.
  if (model_.hasClickedAskRecordState && model_.hasClickedAskRecordState->clicked) return;
  // A state the model does not hold yet counts as not recording; only the value 1 means that it
  // runs.
  const bool recording = model_.smartRecordState && model_.smartRecordState->state == 1;
  const bool host = isSelfAdmin();
  if (recording) {
    // The toolbar builds the entry disabled for a guest during a recording; this test holds the
    // same rule for any other way into the method.
    if (!host) return;
    return ask(qWindowText("smart_device_stop_recording_ask", "Stop recording the meeting?"),
               QString::fromStdString(S().smart_device_cancel()),
               qWindowText("smart_device_OK", "OK"), nullptr,
               [this] { model_.startOrStopRecord(false); });
  }
  if (!host) {
    return ask(qWindowText("smart_device_ask_host_to_record",
                           "Only the host can start recording, which records the whole "
                           "meeting. Ask the host to record?"),
               QString::fromStdString(S().smart_device_cancel()),
               qWindowText("smart_device_OK", "OK"), nullptr, [this] {
                 // The toast confirms the request without waiting for an answer; a refusal comes
                 // back later through onAskOrRefuseRecordNotify().
                 ToastUtil::showToast(
                     windowText("smart_device_record_request_sent", "Recording request sent"));
                 model_.startOrStopRecord(true);
               });
  }
  // From here on the user is the host and nothing is being recorded. Without a member list the
  // call counts as empty and ends at the last toast.
  const auto inCall = model_.confMembersState ? model_.confMembersState->getInCallMemberList()
                                              : std::vector<ConferenceMember>{};
  const bool someoneOnline = std::any_of(inCall.begin(), inCall.end(), isOnlineParticipant);
  // Both conditions are needed. A "qetv" device with a member without a platform gives size 2 and
  // one online, so the question opens; "qetv" with "pstn" has nobody online, and a single member
  // fails on size, so both get the toast.
  if (inCall.size() > 1 && someoneOnline) {
    return ask(qWindowText("smart_device_record_quality_ask",
                           "The room's hardware is not a standard endpoint and the room affects "
                           "the sound, so speech-to-text is less accurate (being improved). "
                           "Continue?"),
               QString::fromStdString(S().smart_device_cancel()),
               qWindowText("continue_recording", "Continue recording"), nullptr,
               [this] { model_.startOrStopRecord(true); });
  }
  ToastUtil::showToast(windowText("smart_device_record_needs_online",
                                  "Recording can start only when someone in the meeting joins "
                                  "online"));
}

void SmartDeviceManageMeetingPage::onStartOrStopRecordNotify(bool started) {
  const bool host = isSelfAdmin();
  if (!started) {
    return ToastUtil::showToast(
        host ? windowText("smart_device_recording_stopped_self",
                          "Recording stopped. See it on the meeting's details page")
             : windowText("smart_device_recording_stopped_host",
                          "The host stopped recording. See it on the meeting's details page"));
  }
  if (host) {
    return ToastUtil::showToast(windowText("smart_device_recording_started_self",
                                           "Recording started: the whole meeting is recorded and "
                                           "its minutes are made automatically"));
  }
  // Guests get a tip instead of a toast, because its text carries a link to press.
  showRecordingStartedTip();
}

void SmartDeviceManageMeetingPage::showRecordingStartedTip() {
  ZelkDesktopConfirmTip& tip = ZelkDesktopConfirmTip::of(this);
  // Both placeholders are filled by one arg() call, so a percent sign inside the translated text
  // is not taken for another placeholder.
  tip.show(qWindowText("smart_device_recording_started_host",
                       "The host started recording the whole meeting; staying in the meeting "
                       "means you agree. See the ") +
           QStringLiteral("<a href=\"%1\" style=\"color:#3377FF\">%2</a>")
               .arg(QLatin1String(kPrivacyLink),
                    qWindowText("smart_device_privacy_policy", "privacy policy")));
  // Without an entry there is no label to connect the link to.
  if (!tip.entry()) return;
  if (auto* text = tip.entry()->findChild<QLabel*>(QStringLiteral("ZelkDesktopConfirmTipMessage"))) {
    // The label is also the connection's context, so the handler goes with it; it captures nothing
    // of the page, which may be gone first.
    QObject::connect(text, &QLabel::linkActivated, text, [](const QString& link) {
      if (link == QLatin1String(kPrivacyLink))
        DesktopSmartDeviceDelegate::instance().openPrivacyPolicy();
    });
  }
}

// A refusal is told to guests only and a request is put to the host only; the other two
// combinations pass silently. The id matters only for a request.
void SmartDeviceManageMeetingPage::onAskOrRefuseRecordNotify(bool ask, double imid) {
  const bool host = isSelfAdmin();
  if (!ask) {
    if (!host)
      ToastUtil::showToast(windowText("smart_device_host_refused", "The host refused the request"));
    return;
  }
  if (host) askHostToRecord(imid);
}

void SmartDeviceManageMeetingPage::askHostToRecord(double imid) {
  // The requester may be absent from the model's members; the question is still asked, under a
  // substitute name.
  const auto member = model_.getMemberByImid(imid);
  const std::string name = member ? member->getShowName()
                                  : windowText("smart_device_unknown_contact", "Unknown contact");
  // Refusing needs the requester's id, which is copied into the handler because the answer comes
  // later. Agreeing needs no id: it is the same start request that the host's own button sends.
  ask(
      qWindowText("smart_device_record_request_from", "{1} asks to record the meeting. Agree?",
                  {name}),
      QString::fromStdString(S().common_reject()), QString::fromStdString(S().common_agree()),
      [this, imid] { model_.refuseRecord(imid); }, [this] { model_.startOrStopRecord(true); });
}

}  // namespace device_link
