// Recording the device's meeting from the manage page: only the host starts
// and stops it; anybody else asks the host, who agrees or refuses.
#include <QLabel>
#include <array>

#include "app/devices/link/desktop_smart_device_delegate.h"
#include "app/devices/link/member_entity.h"
#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/member_ids.h"
#include "app/devices/models/smart_device_member_manage_view_model.h"
#include "app/devices/pages/smart_device_manage_meeting_page.h"
#include "app/meeting/bars/zelk_desktop_confirm_tip.h"
#include "app/services/toast_util.h"

namespace device_link {
namespace {

// The tip's own link handler opens only web addresses; this one is ours.
constexpr char kPrivacyLink[] = "velacord-privacy-policy";

// Somebody who can see the recording's minutes: a member in the call who is
// a real user on a client, not a phone, a web guest or a room device (this
// one included, whatever platform it reports).
bool isOnlineParticipant(const ConferenceMember& member) {
  if (isStrangeNumber(member.imid) || isLinkedDevice(member.imid)) return false;
  static constexpr std::array<const char*, 7> kOffline = {"pstn",  "cisco", "webim", "mrlat",
                                                          "qetv",  "mrlon", "unknown"};
  if (!member.plat) return true;
  for (const char* plat : kOffline)
    if (*member.plat == plat) return false;
  return true;
}

}  // namespace

void SmartDeviceManageMeetingPage::processRecording() {
  if (model_.hasClickedAskRecordState && model_.hasClickedAskRecordState->clicked) return;
  const bool recording = model_.smartRecordState && model_.smartRecordState->state == 1;
  const bool host = isSelfAdmin();
  if (recording) {
    if (!host) return;
    return ask(QStringLiteral("确定停止会议录制？"), QStringLiteral("取消"), QStringLiteral("确定"),
               nullptr, [this] { model_.startOrStopRecord(false); });
  }
  if (!host) {
    return ask(QStringLiteral("仅主持人可开启，开启后将完整录制会议，向主持人发送录制申请？"),
               QStringLiteral("取消"), QStringLiteral("确定"), nullptr, [this] {
                 ToastUtil::showToast("已发送会议录制开启申请");
                 model_.startOrStopRecord(true);
               });
  }
  const auto inCall = model_.confMembersState ? model_.confMembersState->getInCallMemberList()
                                              : std::vector<ConferenceMember>{};
  const bool someoneOnline = std::any_of(inCall.begin(), inCall.end(), isOnlineParticipant);
  if (inCall.size() > 1 && someoneOnline) {
    return ask(QStringLiteral("会议硬件为非标准端，且受会议室环境影响，语音转文字识别度略低（优化中），是否继续"),
               QStringLiteral("取消"), QStringLiteral("继续录制"), nullptr,
               [this] { model_.startOrStopRecord(true); });
  }
  ToastUtil::showToast("会中有线上参会人，才可开启会议录制");
}

void SmartDeviceManageMeetingPage::onStartOrStopRecordNotify(bool started) {
  const bool host = isSelfAdmin();
  if (!started) {
    return ToastUtil::showToast(host ? "已停止会议录制，请到会议详情页中查看"
                                     : "主持人停止了会议录制，请到会议详情页中查看");
  }
  if (host) return ToastUtil::showToast("已开启会议录制，将完整录制会议，自动生成会议记录");
  showRecordingStartedTip();
}

void SmartDeviceManageMeetingPage::showRecordingStartedTip() {
  ZelkDesktopConfirmTip& tip = ZelkDesktopConfirmTip::of(this);
  tip.show(QStringLiteral("主持人开启了会议录制，将完整录制会议，留在会议中视为同意录制。查看") +
           QStringLiteral("<a href=\"%1\" style=\"color:#3377FF\">隐私政策</a>")
               .arg(QLatin1String(kPrivacyLink)));
  if (!tip.entry()) return;
  if (auto* text = tip.entry()->findChild<QLabel*>(QStringLiteral("ZelkDesktopConfirmTipMessage"))) {
    QObject::connect(text, &QLabel::linkActivated, text, [](const QString& link) {
      if (link == QLatin1String(kPrivacyLink))
        DesktopSmartDeviceDelegate::instance().openPrivacyPolicy();
    });
  }
}

void SmartDeviceManageMeetingPage::onAskOrRefuseRecordNotify(bool ask, double imid) {
  const bool host = isSelfAdmin();
  if (!ask) {
    if (!host) ToastUtil::showToast("主持人拒绝了申请");
    return;
  }
  if (host) askHostToRecord(imid);
}

void SmartDeviceManageMeetingPage::askHostToRecord(double imid) {
  const auto member = model_.getMemberByImid(imid);
  const QString name = member ? QString::fromStdString(memberViewModel().getMemberDisplayName(*member))
                              : QStringLiteral("未知联系人");
  ask(name + QStringLiteral("申请开启会议录制，同意开启吗？"), QStringLiteral("拒绝"),
      QStringLiteral("同意"), [this, imid] { model_.refuseRecord(imid); },
      [this] { model_.startOrStopRecord(true); });
}

}  // namespace device_link
