/*
 * Turns calls about audio devices into named requests to the host. Getters go through ask and
 * suspend until the host answers; setters go through tell and return at once. Lists, truth values
 * and the output volume are checked for their type and raise HostAnswerTypeError on a mismatch,
 * while the default-device and device-info answers are handed on as they came. Cameras take
 * another way: the choice goes to the main meeting's engine-sync object and the listing to the SDK
 * wrapper.
 */
#include "app/shell/device_manager.h"

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/api2_host.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/shell/desktop_channel_manager.h"

namespace {

// Shell requests carry no message type.
Front2NAMessage request(const char* event, std::optional<nlohmann::ordered_json> params = {}) {
  // Parameters travel as JSON text inside the message. Absent ones stay absent and do not become
  // the text "null".
  return Front2NAMessage{std::nullopt, event,
                         params ? std::optional<std::string>(toJsonText(*params)) : std::nullopt};
}

// The message is taken by value, so the coroutine's frame owns it while the request is pending.
QCoro::Task<channels::EncodableValue> ask(Front2NAMessage message) {
  co_return co_await DesktopChannelManager::instance().sendMessage(message.event.value_or(""),
                                                                   std::move(message.params));
}

// Requests that do not wait lose the host's answer and its failures.
void tell(const char* event, std::optional<nlohmann::ordered_json> params = {}) {
  DesktopChannelManager::instance().fireAndForget(
      event, params ? std::optional<std::string>(toJsonText(*params)) : std::nullopt);
}

// The event pointer is read again after the wait to word the error, so it must outlive the
// request; the callers here pass string literals.
QCoro::Task<std::vector<DeviceInfo>> deviceList(const char* event) {
  const auto answer = co_await ask(request(event));
  const auto* list = answer.getIf<channels::EncodableList>();
  if (!list) {
    throw HostAnswerTypeError(std::string(event) + " answered a " + hostValueTypeName(answer) +
                              ", not a List");
  }
  std::vector<DeviceInfo> devices;
  // An empty list is a valid answer and gives an empty vector; only an answer that is not a list
  // raises.
  for (const auto& item : *list) devices.push_back(DeviceInfo::fromJson(fromEncodable(item)));
  co_return devices;
}

QCoro::Task<bool> truthValue(const char* event) {
  const auto answer = co_await ask(request(event));
  // No conversion is tried: an answer that holds no bool, a null one included, raises instead of
  // reading as false.
  const bool* value = answer.getIf<bool>();
  if (!value) {
    throw HostAnswerTypeError(std::string(event) + " answered a " + hostValueTypeName(answer) +
                              ", not a bool");
  }
  co_return *value;
}

// The key is present in either case: id 7 gives {"conferenceId":7}, and no id gives
// {"conferenceId":null}.
nlohmann::ordered_json conference(std::optional<int64_t> id) {
  return {{"conferenceId", id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json()}};
}

}  // namespace

DeviceManager& DeviceManager::instance() {
  static DeviceManager manager;
  return manager;
}

QCoro::Task<std::vector<DeviceInfo>> DeviceManager::getAllAudioInputList() {
  co_return co_await deviceList("getAllAudioInputList");
}
QCoro::Task<std::vector<DeviceInfo>> DeviceManager::getAllAudioOutputList() {
  co_return co_await deviceList("getAllAudioOutputList");
}
QCoro::Task<channels::EncodableValue> DeviceManager::getDefaultInputAudioDeviceID() {
  co_return co_await ask(request("getDefaultInputAudioDeviceID"));
}
QCoro::Task<channels::EncodableValue> DeviceManager::getDefaultOutputAudioDeviceID() {
  co_return co_await ask(request("getDefaultOutputAudioDeviceID"));
}
QCoro::Task<channels::EncodableValue> DeviceManager::getInputAudioDeviceInfo() {
  co_return co_await ask(request("getInputAudioDeviceInfo"));
}
QCoro::Task<channels::EncodableValue> DeviceManager::getOutputAudioDeviceInfo() {
  co_return co_await ask(request("getOutputAudioDeviceInfo"));
}
// The id is forwarded as the JSON value it was given, so text stays text and a number stays a
// number.
void DeviceManager::setAudioInputDefaultDeviceId(const nlohmann::ordered_json& deviceId) {
  tell("setAudioInputDefaultDeviceId", nlohmann::ordered_json{{"deviceId", deviceId}});
}
void DeviceManager::setAudioOutputDefaultDeviceId(const nlohmann::ordered_json& deviceId) {
  tell("setAudioOutputDefaultDeviceId", nlohmann::ordered_json{{"deviceId", deviceId}});
}
void DeviceManager::setInputVolume(double volume) {
  tell("setInputVolume", nlohmann::ordered_json{{"volume", volume}});
}
QCoro::Task<double> DeviceManager::getOutputVolume() {
  const auto answer = co_await ask(request("getOutputVolume"));
  // An answer held as anything but a double raises; it is not converted.
  if (const auto* real = answer.getIf<double>()) co_return *real;
  throw HostAnswerTypeError("getOutputVolume answered a " + hostValueTypeName(answer) +
                            ", not a double");
}
void DeviceManager::setOutputVolume(double volume) {
  tell("setOutputVolume", nlohmann::ordered_json{{"volume", volume}});
}
QCoro::Task<bool> DeviceManager::isSpeakerMute() { co_return co_await truthValue("getOutputMute"); }
void DeviceManager::setSpeakerMute() {
  // The flag is fixed at true, so this call mutes and repeating it does not toggle.
  tell("setOutputMute", nlohmann::ordered_json{{"mute", true}});
}
void DeviceManager::setMicrophoneMute(std::optional<int64_t> conferenceId) {
  tell("setMicrophoneMute", conference(conferenceId));
}
void DeviceManager::setMicrophoneUnmute(std::optional<int64_t> conferenceId) {
  tell("setMicrophoneUnmute", conference(conferenceId));
}
void DeviceManager::openSystemSoundPanel() { tell("openSystemSoundPanel"); }
QCoro::Task<bool> DeviceManager::getIsSupportBeauty() {
  co_return co_await truthValue("is_support_beauty");
}

void DeviceManager::setCameraDeviceId(const std::string& deviceId) {
  // voipMain is followed directly, so it has to be set before this is called.
  ConfEngineStateUtil::instance().voipMain->setCameraDeviceId(deviceId);
}

QCoro::Task<std::vector<DeviceInfo>> DeviceManager::forceRefreshAllVideoCaptureList() {
  ZelkTeklSdkWrapper& wrapper = ZelkTeklSdkWrapper::instance();
  // Emptied before the query, so that entries of an earlier listing do not linger in the wrapper.
  // While the query is pending, other readers of the list may find it empty.
  wrapper.cameraList.clear();
  const std::vector<CameraDeviceInfo> cameras = co_await wrapper.getAllCameraList();
  std::vector<DeviceInfo> devices;
  for (const auto& camera : cameras) {
    // Only the id and the name are filled in; other fields keep the defaults of DeviceInfo.
    DeviceInfo device;
    device.id = camera.devUniqueId;
    device.name = camera.devName;
    devices.push_back(std::move(device));
  }
  co_return devices;
}
