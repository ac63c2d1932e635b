// The content area's gallery layout and its audio-device checks: switching
// between speaker and gallery view and what follows, the start-of-meeting
// device toast, and the notices that the microphone or the speaker is
// missing or back.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_member_view_model.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/services/json_params.h"
#include "app/services/toast_util.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kGalleryTag[] = "ConfMainContent";
constexpr char kNoDeviceTag[] = "MainContentNoDevice";

// One per engine: the names of the devices in use.
struct DeviceNames {
  // Unset until the first setter call and again after a reset. The setters store "" for a missing
  // device, and filledName treats both alike.
  std::optional<std::string> microphone;
  std::optional<std::string> speaker;
};

// Shared by all notifiers and outliving each of them, so names stay until a setter or
// resetDeviceNames replaces them.
DeviceNames& deviceNames() {
  static DeviceNames names;
  return names;
}

bool filledName(const std::optional<std::string>& name) { return name && !name->empty(); }

// The host's device answer: a map whose "deviceName" names the device;
// anything else, or an absent name, is no device.
std::optional<std::string> deviceNameOf(const channels::EncodableValue& answer) {
  const nlohmann::ordered_json map = fromEncodable(answer);
  if (!map.is_object()) return std::nullopt;
  auto it = map.find("deviceName");
  // A null or numeric value ends here as well, since get<std::string>() would throw on it. An
  // empty string gets through and is taken as no device later, by filledName.
  if (it == map.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

// ---- gallery layout -------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::changeConfLayoutMode(ZelkVideoDisplayMode mode,
                                                              const std::string& reason) {
  MeetingLog::info(kGalleryTag, MeetingContext::ui, "changeConfLayoutMode");
  // Only passes the wish on. This object's displayMode stays as it is until confLayoutModeChanged
  // reads the mode back from the conference.
  if (auto* s = service()) s->changeDisplayMode(mode, reason);
  if (reason != "manual") return;
  if (mode == ZelkVideoDisplayMode::speaker)
    ZelkMeetingCommonReport::reportSpeakerClick();
  else
    ZelkMeetingCommonReport::reportGalleryClick();
}

// Acts only in gallery view, so a user already in speaker view causes neither a mode change nor a
// report. The "manual" reason makes the switch count as a speaker click.
void ConfMainContentStateChangeNotifier::changeConfLayoutModeWhenInterviewSpaceOpen() {
  Conference* c = conference();
  if (!c || c->videoLayoutMode != ZelkVideoDisplayMode::gallery) return;
  MeetingLog::info(kGalleryTag, MeetingContext::ui, "changeConfLayoutModeWhenInterviewSpaceOpen");
  changeConfLayoutMode(ZelkVideoDisplayMode::speaker, "manual");
}

void ConfMainContentStateChangeNotifier::changeConfLayoutModeWhenCodeAssetmentOpen() {
  Conference* c = conference();
  if (!c || c->videoLayoutMode != ZelkVideoDisplayMode::gallery) return;
  MeetingLog::info(kGalleryTag, MeetingContext::ui, "changeConfLayoutModeWhenCodeAssetmentOpen");
  changeConfLayoutMode(ZelkVideoDisplayMode::speaker, "manual");
}

void ConfMainContentStateChangeNotifier::onConferenceVideoDisplayModeChanged() {
  confLayoutModeChanged();
}

// The panels and the two refreshes run first, while displayMode and masterMember still hold their
// old values; listeners are told last, when both are new. A missing conference closes the panels
// like gallery does, then falls back to speaker mode with no master member.
void ConfMainContentStateChangeNotifier::confLayoutModeChanged() {
  Conference* c = conference();
  if (!c || c->videoLayoutMode != ZelkVideoDisplayMode::speaker) closeMemberPannelWhenGallery();
  refreshInterviewSpaceWhenConfLayoutChanged();
  refreshCodeAssetmentWhenConfLayoutChanged();
  // Read again because the calls above run other code, after which the earlier pointer may no
  // longer hold.
  c = conference();
  displayMode = c ? c->videoLayoutMode : ZelkVideoDisplayMode::speaker;
  masterMember = c ? c->getMasterMember() : nullptr;
  notifyListeners();
}

// The window and the tool bar are held weakly, and each is handled without the other if one is
// gone.
void ConfMainContentStateChangeNotifier::closeMemberPannelWhenGallery() {
  if (auto window = windowState_.lock()) {
    // The setter notifies the window's listeners on the change.
    if (window->memberPanelSel() != ConfMemberPanelSel::memberList)
      window->setMemberPanelSel(ConfMemberPanelSel::memberList);
  }
  auto bar = toolBar_.lock();
  if (!bar) return;
  // The click is sent only while the button is selected, as it goes through the same handler a
  // user's click would and is meant here to close the panel.
  if (bar->selectMember()) bar->onButtonClick(ConfButton::member);
  if (bar->selectSummary()) bar->onButtonClick(ConfButton::summary);
}

// ---- audio devices --------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::resetDeviceNames() { deviceNames() = DeviceNames{}; }

// Refers to the shared storage, so the value changes with the next setter call; copy it to keep
// it.
const std::optional<std::string>& ConfMainContentStateChangeNotifier::currentMicrophoneName() {
  return deviceNames().microphone;
}

const std::optional<std::string>& ConfMainContentStateChangeNotifier::currentSpeakerName() {
  return deviceNames().speaker;
}

// Asks for the microphone, then the speaker, and shows the toast last because it needs both names.
QCoro::Task<void> ConfMainContentStateChangeNotifier::initDevice() {
  // Keeps the object alive while the coroutine is suspended. It can still be disposed in that
  // time, hence the check after each await.
  auto keep = shared_from_this();
  auto input = DeviceManager::instance().getInputAudioDeviceInfo();
  const channels::EncodableValue inputAnswer = co_await std::move(input);
  if (isDisposed()) co_return;
  setCurrentMicrophoneName(deviceNameOf(inputAnswer));
  auto output = DeviceManager::instance().getOutputAudioDeviceInfo();
  const channels::EncodableValue outputAnswer = co_await std::move(output);
  if (isDisposed()) co_return;
  setCurrentSpeakerName(deviceNameOf(outputAnswer));
  firstInConfDeviceToast();
}

// The kind of device comes from DeviceChangeEventUtil, which must be set before the call; with
// none set the change is only logged. An empty name means that no device of that kind is left.
void ConfMainContentStateChangeNotifier::deviceChangeHandler(const std::string& deviceName) {
  const auto& type = DeviceChangeEventUtil::deviceType();
  const char* kind = !type                                        ? "none"
                     : *type == AudioDeviceChangeType::inputAudio ? "inputAudio"
                                                                  : "outputAudio";
  MeetingLog::info(
      kTag, MeetingContext::audio,
      std::string("DeviceChangeHandler deviceType:") + kind + " deviceName:" + deviceName);
  if (type == AudioDeviceChangeType::inputAudio)
    setCurrentMicrophoneName(deviceName, "DeviceChangeHandler");
  else if (type == AudioDeviceChangeType::outputAudio)
    setCurrentSpeakerName(deviceName, "DeviceChangeHandler");
}

// The check compares the new name with the stored one, so storing must come after it. From "A" to
// "" is a loss and gives the notice; from "" to "" is silent. A filled name takes the recovery
// path even if no loss came before.
void ConfMainContentStateChangeNotifier::setCurrentMicrophoneName(
    const std::optional<std::string>& name, const std::string& scene) {
  if (filledName(name))
    notifyNoMicRecoved();
  else
    checkMicDevice(name, scene);
  deviceNames().microphone = name.value_or("");
  if (Conference* c = conference()) c->traceReport.microphoneName = name.value_or("");
}

void ConfMainContentStateChangeNotifier::setCurrentSpeakerName(
    const std::optional<std::string>& name, const std::string& scene) {
  if (filledName(name))
    notifyNoSpeakerRecoved();
  else
    checkSpeakerDevice(name, scene);
  deviceNames().speaker = name.value_or("");
  if (Conference* c = conference()) c->traceReport.speakerName = name.value_or("");
}

void ConfMainContentStateChangeNotifier::checkMicDevice(const std::optional<std::string>& name,
                                                        const std::string& scene) {
  // The result is dropped: with isForce false and the microphone closed, the tool bar shows the
  // error but no notice goes out.
  if (filledName(deviceNames().microphone) && !filledName(name)) notifyNoMicException(scene, false);
}

void ConfMainContentStateChangeNotifier::checkSpeakerDevice(const std::optional<std::string>& name,
                                                            const std::string& scene) {
  if (filledName(deviceNames().speaker) && !filledName(name)) notifyNoSpeakerException(scene);
}

// Hands the panel a member change for the user's own entry with no details filled in, so that its
// row is brought up to date.
void ConfMainContentStateChangeNotifier::refreshOwnMemberRow() {
  Conference* c = conference();
  auto panel = memberPanel_.lock();
  if (!c || !panel || !c->currentMember()) return;
  panel->onConferenceMemberChanged(*c, c->currentMember(), std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt);
}

// Returns whether the case was taken as notified, which checkForfirstInConfDevice uses to hold
// back the speaker notice. Without a conference, or with a cid of 0 or less, nothing happens.
bool ConfMainContentStateChangeNotifier::notifyNoMicException(const std::string& scene,
                                                              bool isForce) {
  Conference* c = conference();
  if (!c || c->cid <= 0) return false;
  const MemberPtr& self = c->currentMember();
  const bool isOpenMic = self && self->micState == DeviceState::open;
  MeetingLog::info(kNoDeviceTag, MeetingContext::AudioException,
                   std::string("No Mic: isOpenMic=") + (isOpenMic ? "true" : "false"));
  // Comes before the early return, so that a user whose microphone is closed still gets the error
  // mark on the bar.
  if (auto bar = toolBar_.lock()) bar->setShowMicError(true);
  refreshOwnMemberRow();
  if (!isForce && !isOpenMic) return false;
  if (auto* s = service())
    s->notifyAudioDeviceException(scene, "NoMicrophone", S().audio_exception_no_mic_device());
  return true;
}

// Unlike the microphone, a missing speaker is notified whatever the user's own state, and the tool
// bar isn't marked.
bool ConfMainContentStateChangeNotifier::notifyNoSpeakerException(const std::string& scene) {
  Conference* c = conference();
  if (!c || c->cid <= 0) return false;
  MeetingLog::info(kNoDeviceTag, MeetingContext::AudioException, "No Speaker: scene=" + scene);
  if (auto* s = service())
    s->notifyAudioDeviceException(scene, "NoSpeaker", S().audio_exception_no_speaker_device());
  return true;
}

// Needs no conference, so the bar's error is cleared even outside a meeting. The key passed to the
// service must match the one notifyNoMicException used.
void ConfMainContentStateChangeNotifier::notifyNoMicRecoved() {
  // The setter notifies the bar only when the error was shown.
  if (auto bar = toolBar_.lock()) bar->setShowMicError(false);
  refreshOwnMemberRow();
  if (auto* s = service()) s->notifyAudioDeviceRecoverd("NoMicrophone");
}

void ConfMainContentStateChangeNotifier::notifyNoSpeakerRecoved() {
  if (!conference()) return;
  if (auto* s = service()) s->notifyAudioDeviceRecoverd("NoSpeaker");
}

// Reads the stored names, so both setters must have run. With both devices present one toast names
// them together; if either is missing, the notices wait on deviceInitialized().
void ConfMainContentStateChangeNotifier::firstInConfDeviceToast() {
  const std::string speaker = deviceNames().speaker.value_or("");
  const std::string microphone = deviceNames().microphone.value_or("");
  MeetingLog::info(
      kTag, MeetingContext::audio,
      "firstInConfDeviceToast, default speaker: " + speaker + ", default mic:" + microphone);
  if (!speaker.empty() && !microphone.empty()) {
    ToastUtil::showToast(S().voip_conf_microphone_name_tips() + microphone + "，" +
                         S().voip_conf_speaker_name_tips() + speaker);
    return;
  }
  if (deviceInitialized()) checkForfirstInConfDevice();
}

// Each notice only for a device that is missing: a meeting that starts with
// its microphone but no speaker must not report the microphone as missing.
void ConfMainContentStateChangeNotifier::checkForfirstInConfDevice() {
  // At most one notice goes out, the microphone's first. If both are missing but the user's
  // microphone is closed, notifyNoMicException returns false and the speaker is reported instead.
  if (!filledName(deviceNames().microphone) &&
      notifyNoMicException("firstInConfDeviceToast", false)) {
    MeetingLog::info(kNoDeviceTag, MeetingContext::AudioException,
                     "No mic is notifying, neglect no speaker notify");
    return;
  }
  if (!filledName(deviceNames().speaker)) notifyNoSpeakerException("firstInConfDeviceToast");
}
