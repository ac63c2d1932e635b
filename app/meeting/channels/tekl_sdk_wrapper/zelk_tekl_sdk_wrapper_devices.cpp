// Registration, cameras, mirroring, audio devices and the host's status
// messages. These go to the binding directly, whatever the gate would say.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>

#include "app/meeting/channels/tekl_sdk_wrapper/rtc_values.h"
#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/asset_bundle.h"
#include "app/services/key_value_preferences.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "app/services/velacord_state_change_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Tags the plain messages of this file, while kCommonTag below marks the lines that report a
// device operation and its answer.
constexpr char kTag[] = "ZelkTeklSdkWrapper";
// LogUtil writes the outer brackets.
constexpr char kCommonTag[] = "ZelkTeklSdkWrapper][CommonOperation";
constexpr char kTestSoundAsset[] = "packages/domain_module/assets/audio_test/voip_audio_test.pcm";

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using Result = QCoro::Task<std::optional<int64_t>>;

ZKRtcEngine& rtc() { return ZKRtcEngine::instance(); }

// The key carries the current user's id, so accounts on one machine do not share a camera choice:
// uid 42 gives "42_key_last_camera_state". The id is read at each call, so a key built after an
// account change belongs to the new account.
std::string lastCameraKey() {
  return std::to_string(UserManager::instance().currentUid()) + "_key_last_camera_state";
}

// Waits the task out and drops its integer; an exception still leaves through the returned task.
QCoro::Task<void> ignoreAnswer(ZKRtcEngine::IntOrNull task) { co_await std::move(task); }

// The choice is remembered without holding up the switch; a store that fails is the engine's
// uncaught error.
QCoro::Task<void> rememberCamera(std::string id) {
  co_await KeyValuePreferences().set(lastCameraKey(), id);
}

// A status value of the expected kind, else a type error that stops the update.
bool flagOf(const EncodableMap& map, const char* key) { return rtc_values::readBool(map, key); }

// Takes the text and the task by value because both must outlive the wait. The line is written
// after the answer arrives, so a task that throws leaves no line here.
Result logged(std::string what, ZKRtcEngine::IntOrNull task) {
  const std::optional<int64_t> answer = co_await std::move(task);
  LogUtil::waring(kCommonTag, what + " ret:" + teklText(answer));
  co_return answer;
}

}  // namespace

// Goes on for loggedin and also for noChanged; any other state returns without touching the
// engine. The call is detached, so returning from here does not mean the engine is registered. The
// state itself arrives through handleHostMessage, which sets sdkRegisterState.
void ZelkTeklSdkWrapper::registerSdk() {
  const ZelkUserState state = VelacordStateChangeUtil::currentUserState();
  if (state != ZelkUserState::loggedin && state != ZelkUserState::noChanged) return;
  engine::detach(ignoreAnswer(rtc().regist()));
}

void ZelkTeklSdkWrapper::unRegisterSdk() { engine::detach(ignoreAnswer(rtc().unregist())); }

// Call this only once a shared_ptr owns the wrapper: before that weak_from_this gives an empty
// pointer and the listener would ignore every change. The listener holds the wrapper weakly, so it
// does not keep it alive.
void ZelkTeklSdkWrapper::registerLoginStateListener() {
  std::weak_ptr<ZelkTeklSdkWrapper> weak = weak_from_this();
  auto listener = makeListener<void(ZelkUserState)>([weak](ZelkUserState state) {
    auto self = weak.lock();
    if (!self) return;
    if (state == ZelkUserState::unlogin) self->unRegisterSdk();
    // registerSdk reads the user state again by itself, so the state that counts is the one
    // current at that moment, not the one passed in here.
    if (state == ZelkUserState::loggedin) self->registerSdk();
  });
  VelacordStateChangeUtil::velacordStateChangeListener().add(listener);
  loginListener_ = listener;
}

// Asks the engine for the number of cameras, then for each one by index. Entries without an answer
// are skipped, so a position in the list is not an engine index: if index 1 of 3 gives nothing,
// the camera from index 2 sits at position 1. Callers therefore use devIndex.
QCoro::Task<std::vector<CameraDeviceInfo>> ZelkTeklSdkWrapper::getAllCameraList() {
  // Holds the wrapper through the waits, since cameraList is written after them and a detached
  // caller may keep no reference of its own.
  auto self = shared_from_this();
  const std::optional<int64_t> count = co_await rtc().videoGetCameraDevNum();
  if (count && *count > kMaxCameras) {
    LogUtil::error(kTag, "videoGetCameraDevNum answered " + std::to_string(*count) + ", read " +
                             std::to_string(kMaxCameras));
  }
  std::vector<CameraDeviceInfo> cameras;
  // A null count is taken as 0 and a negative one ends the loop before its first round. Beyond
  // kMaxCameras the rest is left out, as logged above.
  for (int64_t i = 0; i < std::min(count.value_or(0), kMaxCameras); ++i) {
    if (auto camera = co_await rtc().videoGetCameraDevInfo(i)) cameras.push_back(*camera);
  }
  // Replaced in one step after the last wait, so code that runs in between still sees the previous
  // complete list.
  cameraList = cameras;
  co_return cameras;
}

// Enumerates the cameras anew on each lookup, which gives a current devIndex and refreshes
// cameraList as a side effect. A null or empty id returns early, without the enumeration and
// without the refresh.
QCoro::Task<std::optional<CameraDeviceInfo>> ZelkTeklSdkWrapper::getCameraInfoByDeviceId(
    std::optional<std::string> id) {
  auto self = shared_from_this();
  if (!id || id->empty()) co_return std::nullopt;
  const auto cameras = co_await getAllCameraList();
  for (const auto& camera : cameras) {
    if (camera.devUniqueId == *id) co_return camera;
  }
  co_return std::nullopt;
}

// Chooses the camera to record as current: the engine's own, then the one stored for this user,
// then one whose name contains "FaceTime", then the first in the list. It changes only the record;
// the engine is switched by switchCamera.
QCoro::Task<void> ZelkTeklSdkWrapper::resetCamera() {
  auto self = shared_from_this();
  const std::string engineId = co_await rtc().videoGetCurrentCameraDevId();
  std::optional<CameraDeviceInfo> chosen = co_await getCameraInfoByDeviceId(engineId);
  if (!chosen) {
    auto read = KeyValuePreferences().getString(lastCameraKey());
    const std::optional<std::string> stored = co_await std::move(read);
    chosen = co_await getCameraInfoByDeviceId(stored);
  }
  if (!chosen) {
    const auto cameras = co_await getAllCameraList();
    auto faceTime = std::find_if(cameras.begin(), cameras.end(), [](const auto& c) {
      return c.devName.find("FaceTime") != std::string::npos;
    });
    if (faceTime != cameras.end()) {
      chosen = *faceTime;
    } else if (!cameras.empty()) {
      chosen = cameras.front();
    }
  }
  // With no camera found the former record stays, yet the listeners are still told, so they must
  // not take the call as proof of a different camera.
  if (chosen) currentCamera = chosen;
  fanOut([](ZelkTeklSdkListener& l) { l.teklCurrentCameraDidChanged(); });
}

// Looks the recorded camera up again by id, because its index can move: after a device is
// unplugged, index 2 may have become 1. If the camera is gone the record becomes null and the
// answer is 0, so 0 means either index 0 or no camera.
QCoro::Task<int64_t> ZelkTeklSdkWrapper::getCurrentCameraIndex() {
  auto self = shared_from_this();
  if (!currentCamera) co_await resetCamera();
  std::optional<std::string> id;
  if (currentCamera) id = currentCamera->devUniqueId;
  currentCamera = co_await getCameraInfoByDeviceId(id);
  co_return currentCamera ? currentCamera->devIndex : 0;
}

// A given camera takes precedence over devUniqueId, which is not consulted even if that camera is
// gone. Without a match the call acts as a toggle and takes the first camera that is not the
// current one.
QCoro::Task<void> ZelkTeklSdkWrapper::switchCamera(std::optional<CameraDeviceInfo> camera,
                                                   std::optional<std::string> devUniqueId) {
  auto self = shared_from_this();
  std::optional<CameraDeviceInfo> chosen;
  if (camera) {
    // Only the id of the passed camera is used; its devIndex may date from an earlier enumeration.
    const std::optional<std::string> id = camera->devUniqueId;
    chosen = co_await getCameraInfoByDeviceId(id);
  } else if (devUniqueId) {
    chosen = co_await getCameraInfoByDeviceId(devUniqueId);
  }
  if (!chosen) {
    std::optional<std::string> currentId;
    if (currentCamera) currentId = currentCamera->devUniqueId;
    const auto current = co_await getCameraInfoByDeviceId(currentId);
    // With A current and the list A, B this picks B; with no current camera it picks A. In that
    // second case the lookup above returned early, so the list is the one from the last
    // enumeration.
    for (const auto& c : cameraList) {
      if (!current || c.devUniqueId != current->devUniqueId) {
        chosen = c;
        break;
      }
    }
  }
  const int64_t index = chosen ? chosen->devIndex : 0;
  const std::optional<int64_t> ret = co_await rtc().videoSetCameraDev(index);
  LogUtil::error(kCommonTag, "switchCamera devIndex:" + std::to_string(index) + "-" +
                                 (chosen ? chosen->devUniqueId : "null") + " ret:" + teklText(ret));
  // A null answer also differs from 0, so it counts as a failure and leaves the record, the store
  // and the listeners untouched.
  if (ret != 0) co_return;
  // The store is asked first but not awaited: the engine has switched, so a
  // store that fails must not keep the record and the listeners behind.
  if (chosen) engine::detach(rememberCamera(chosen->devUniqueId));
  currentCamera = chosen;
  fanOut([](ZelkTeklSdkListener& l) { l.teklCurrentCameraDidChanged(); });
}

// Either texture may be absent, so each is set on its own; with neither present only the log line
// remains.
void ZelkTeklSdkWrapper::changeLocalPreviewMirror(bool isMirror) {
  LogUtil::waring(kCommonTag, "changeLocalPreviewMirror isMirror:" + teklText(isMirror) +
                                  " local:" + teklText(localTextureId) +
                                  " test:" + teklText(testTextureId));
  if (localTextureId) FrontCommSdkTexture::instance().setMirror(*localTextureId, isMirror);
  if (testTextureId) FrontCommSdkTexture::instance().setMirror(*testTextureId, isMirror);
}

ZelkTeklSdkWrapper::Result ZelkTeklSdkWrapper::restoreAudioDevice(ZelkTeklAudioDeviceType type) {
  const std::optional<int64_t> answer = co_await rtc().audioRestoreDevice(type);
  LogUtil::waring(kCommonTag, "restoreAudioDevice devType:" +
                                  std::to_string(audioDeviceTypeValue(type)) +
                                  " ret:" + teklText(answer));
  co_return answer;
}

ZelkTeklSdkWrapper::Result ZelkTeklSdkWrapper::startAudioInputRecordingTest() {
  return logged("startAudioInputRecordingTest", rtc().audioStartRecordingDeviceTest());
}

// Second step of the microphone test: this one engine call ends the recording and starts playing
// it back, so no stop is needed in between. stopAudioInputTest ends the test.
ZelkTeklSdkWrapper::Result ZelkTeklSdkWrapper::startAudioInputPlayingTest() {
  return logged("startAudioInputPlayingTest", rtc().audioStopRecordingAndStartPlayTest());
}

ZelkTeklSdkWrapper::Result ZelkTeklSdkWrapper::stopAudioInputTest() {
  return logged("stopAudioInputTest", rtc().audioStopRecordingDeviceTest());
}

// The engine is given a file path, so the bundled sound is first copied into the cache folder. As
// this is a coroutine, both errors thrown below reach the caller when it awaits the task.
ZelkTeklSdkWrapper::Result ZelkTeklSdkWrapper::startAudioOutputTest() {
  QFile asset(AssetBundle::filePath(kTestSoundAsset));
  if (!asset.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("the test sound " + asset.fileName().toStdString() + " is missing");
  }
  const QByteArray sound = asset.readAll();
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(dir);
  const QString path = dir + "/voip_audio_test.pcm";
  QFile file(path);
  // Truncate replaces the copy from an earlier test, and a short write counts as a failure, so the
  // engine is not handed half a sound.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(sound) != sound.size()) {
    throw std::runtime_error("cannot write the test sound to " + path.toStdString());
  }
  // Closing flushes Qt's write buffer; the engine must not open the path before that.
  file.close();
  auto task = logged("startAudioOutputTest", rtc().audioStartPlaybackDeviceTest(path.toStdString()));
  co_return co_await std::move(task);
}

ZelkTeklSdkWrapper::Result ZelkTeklSdkWrapper::stopAudioOutputTest() {
  return logged("stopAudioOutputTest", rtc().audioStopPlaybackDeviceTest());
}

// Applies one host event to the wrapper's state. The preview and camera events only detach work
// and return before it is done; an unknown event does nothing.
void ZelkTeklSdkWrapper::handleHostMessage(const std::string& event, const EncodableValue& params) {
  if (event == "zelk_tekl_sdk_status_update") {
    const auto& map = rtc_values::asMap(params, event);
    sdkCreated = flagOf(map, "sdkCreated");
    sdkARCreated = flagOf(map, "sdkARCreated");
    sdkRegisterState = rtc_values::readInt(map, "sdkRegisterState");
    startFrontRender = flagOf(map, "startFrontRender");
  } else if (event == "zelk_tekl_start_local_preview") {
    const auto* map = params.getIf<EncodableMap>();
    const EncodableValue* start = map ? map->find(EncodableValue("isStart")) : nullptr;
    if (!start || !start->is<bool>()) return;
    // Starts only while muted and stops only while not, so a repeated message is ignored. The flag
    // changes when the detached work succeeds, which is why startLocalPreview tests it again.
    if (start->as<bool>() && localVideoMuted) engine::detach(startLocalPreview());
    if (!start->as<bool>() && !localVideoMuted) engine::detach(stopLocalPreview());
  } else if (event == "zelk_tekl_sdk_network_status_update") {
    const auto& map = rtc_values::asMap(params, event);
    // Replaces a list only when the key holds one; a missing key keeps the old URLs, and an empty
    // list clears them. Elements that are not strings are dropped: ["a", 5, "b"] becomes ["a",
    // "b"].
    auto texts = [](const EncodableValue* v, std::vector<std::string>& into) {
      if (!v || !v->is<EncodableList>()) return;
      std::vector<std::string> out;
      for (const auto& e : v->as<EncodableList>()) {
        if (e.is<std::string>()) out.push_back(e.as<std::string>());
      }
      into = std::move(out);
    };
    texts(map.find(EncodableValue("wss_url")), wssUrls);
    texts(map.find(EncodableValue("quic_url")), quicUrls);
    const EncodableValue* status = map.find(EncodableValue("status"));
    if (!status || !status->is<EncodableList>()) return;
    for (const auto& entry : status->as<EncodableList>()) {
      const auto* e = entry.getIf<EncodableMap>();
      // A malformed entry ends the whole update; entries before it have already been stored.
      if (!e) return;
      const auto* type = e->find(EncodableValue("serverType"));
      const auto* value = e->find(EncodableValue("status"));
      const auto* url = e->find(EncodableValue("serverUrl"));
      if (!type || !rtc_values::isInt(*type) || !value || !rtc_values::isInt(*value) || !url ||
          !url->is<std::string>()) {
        return;
      }
      RtcServerStatus* server = nullptr;
      if (type->longValue() == 0) server = &signalStatus;
      if (type->longValue() == 1) server = &audioStatus;
      if (type->longValue() == 2) server = &videoStatus;
      // Types other than 0, 1 and 2 leave server null and are passed over, and the loop goes on.
      if (server) *server = RtcServerStatus{url->as<std::string>(), value->longValue()};
    }
  } else if (event == "camera_device_did_changed") {
    // The wrapper is a parameter, not a capture: parameters are kept in the coroutine's frame,
    // while captures live in this temporary lambda, which is gone once the statement ends.
    engine::detach([](std::shared_ptr<ZelkTeklSdkWrapper> self) -> QCoro::Task<void> {
      co_await self->getAllCameraList();
      co_await self->resetCamera();
      // resetCamera only updated the record, so this step brings the engine in line with it and
      // has to come last.
      engine::detach(self->switchCamera(self->currentCamera, std::nullopt));
    }(shared_from_this()));
  }
}
