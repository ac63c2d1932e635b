#include "casting/mirror/inner_new_tolm_mirror.h"

#include "casting/mirror/display_modes.h"
#include "casting/mirror/key_frames_encry_tool.h"
#include "casting/mirror/output_switcher.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/log_bytes.h"
#include "casting/session/miv_log.h"
#include "casting/session/notification_center.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

constexpr const char* kRelayAudio = "Relay Audio";

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

std::string& MVInnerNewTolmMirror::originalOutputDeviceName() {
  static std::string name;
  return name;
}

std::string& MVInnerNewTolmMirror::mvChangeOutputDeviceName() {
  static std::string name;
  return name;
}

MVInnerNewTolmMirror::MVInnerNewTolmMirror(MVInnerNewTolmConnection* connection,
                                           std::unique_ptr<NXScreenRecorder> recorder,
                                           dispatch::Queue* queue)
    : connection(connection),
      queue_(queue ? *queue : dispatch::mainQueue()),
      cast_(nullptr, this, &queue_),
      recorder_(std::move(recorder)) {
  recorder_->delegate = this;
  terminateObserver_ = NotificationCenter::defaultCenter().addObserver(
      kApplicationWillTerminateNotification,
      [self = self_](const std::string&, const defaults::Value&) {
        if (MVInnerNewTolmMirror* s = *self) s->appWillTerminateNotification();
      });
}

MVInnerNewTolmMirror::~MVInnerNewTolmMirror() {
  NotificationCenter::defaultCenter().removeObserver(terminateObserver_);
  *self_ = nullptr;
  invalidateTimers();
  if (startTimer_) queue_.cancel(startTimer_);
  recorder_->stop();
  recorder_->delegate = nullptr;
  cast_.delegate = nullptr;
}

int64_t MVInnerNewTolmMirror::audioModel() const {
  const defaults::Value* v = infoDic.find("audioModel");
  return v ? v->intValue() : 0;
}

std::shared_ptr<MVInnerTolmDeviceModel> MVInnerNewTolmMirror::device() const {
  return connection ? connection->deviceModel : nullptr;
}

void MVInnerNewTolmMirror::startMirror() {
  if (!connection || !connection->isConnected()) {
    const LinkError error{kMVTolmMirrorErrorDomain, -7100, "tolm connection is not connected!"};
    MIV_ERROR(error.errorInfo);
    if (delegate) delegate->innerNewTolmMirrorOnError(*this, error);
    return;
  }
  std::string uuId = connection->passthConnection().passthPositiveSocket().uuId.value_or("");
  std::string sessionId = NXCastFoundationTool::getSessionID();
  if (uuId.empty()) {
    sessionId = NXCastFoundationTool::getSessionID();
    uuId = NXCastFoundationTool::getMediaUuId(sessionId, "");
  }
  cast_.sessionId = sessionId;
  cast_.uuId = uuId;
  cast_.connectWithInnerTolmDeviceModel(device());
}

void MVInnerNewTolmMirror::tolmCastConnectionDidConnectToDevice(
    MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  readyRecordScreenPlayerInfo();
}

MVSize MVInnerNewTolmMirror::playerInfoDisplaySize(const defaults::Value& playerInfo) {
  float width = 0, height = 0;
  const defaults::Value* displays = playerInfo.find("displays");
  if (displays && displays->array() && !displays->array()->empty()) {
    const defaults::Value& first = displays->array()->front();
    if (const defaults::Value* w = first.find("width")) {
      width = static_cast<float>(w->realValue());
      const defaults::Value* h = first.find("height");
      height = h ? static_cast<float>(h->realValue()) : 0;
    }
  }
  return {width, height};
}

void MVInnerNewTolmMirror::readyRecordScreenPlayerInfo() {
  if (audioModel() != 1) changeOutputDevice();
  const MVSize display = playerInfoDisplaySize(cast_.playerInfo());
  if (display.width != 0 && display.height != 0 && recSize.width == 0) recSize = display;
  rtp_.reset();
  if (startTimer_) queue_.cancel(startTimer_);
  startTimer_ = queue_.after(dispatch::Millis(200), [self = self_] {
    if (MVInnerNewTolmMirror* s = *self) {
      s->startTimer_ = 0;
      s->newStartRecord();
    }
  });
}

void MVInnerNewTolmMirror::newStartRecord() {
  recorder_->stop();
  recorder_->disableAudio = audioModel() != 0;
  auto& defaults = defaults::UserDefaults::standard();
  if (auto model = defaults.object("ROZOdirirAruzCastModel")) {
    const defaults::Value* frame = model->find("frame");
    const defaults::Value* stream = model->find("stream");
    if (frame && stream) {
      recorder_->setRecFps(static_cast<int32_t>(frame->intValue()));
      recorder_->outStream = static_cast<int32_t>(stream->intValue());
    }
  }
  if (defaults.integer("ROZOdirirAruzClearModel") == 1 && recSize.width > 1280 &&
      recSize.height > 720)
    recSize = {1280, 720};
  recorder_->isHardEncoder = defaults.integer("ROZOdirirAruzIsHardEncoder") > 0;
  recorder_->suspended = false;
  frameCounter_ = 0;
  bitRateCounter_ = 0;
  audioCounter_ = 0;
  recorder_->startRecordOutputSize(recSize, mirrorScreenId_);
  invalidateTimers();
  frameCounterTimer_ = queue_.every(dispatch::Millis(1000), [self = self_] {
    if (MVInnerNewTolmMirror* s = *self) s->frameCounterTimerSelector();
  });
  frameControlTimer_ = queue_.every(dispatch::Millis(200), [self = self_] {
    if (MVInnerNewTolmMirror* s = *self) s->frameControlTimerSelector();
  });
}

void MVInnerNewTolmMirror::invalidateTimers() {
  if (frameCounterTimer_) queue_.cancel(frameCounterTimer_);
  if (frameControlTimer_) queue_.cancel(frameControlTimer_);
  frameCounterTimer_ = frameControlTimer_ = 0;
}

void MVInnerNewTolmMirror::gotSpsPps(const std::vector<uint8_t>& sps,
                                     const std::vector<uint8_t>& pps, MVSize size) {
  MIV_INFO(formatText("video sps pps data sending recSize.w:%f recSize.h:%f sps:%s pps:%s",
                      size.width, size.height, describeBytes(sps).c_str(),
                      describeBytes(pps).c_str()));
  if (cast_.tolmVideoSocket().isConnect() && !mirrored_.exchange(true)) {
    if (delegate) delegate->innerNewTolmMirrorDidMirrorToDevice(*this, device());
  }
  auto frame = MirrorFrame::codecDataFrame(sps, pps, static_cast<float>(size.width),
                                           static_cast<float>(size.height), MirrorFrame::now());
  if (!frame) return MIV_ERROR("parameter sets too short for the codec data");
  const auto length = static_cast<int64_t>(frame->size());
  cast_.tolmVideoSocket().sendData(std::move(*frame), length);
}

void MVInnerNewTolmMirror::gotEncodedData(const std::vector<uint8_t>& data, bool keyFrame) {
  frameCounter_ += 1;
  bitRateCounter_ += data.size();
  std::vector<uint8_t> payload = data;
  if (keyFrame) {
    MIV_INFO(formatText("I frame out length:%zu", payload.size()));
    // The encoder holds the session for the frame; without one the key frame
    // cannot go out as encrypted and is dropped.
    if (!MVKeyFramesEncryTool::keyFramesEncry(payload, cast_.iDataAesSession()))
      return MIV_ERROR("no media session for a key frame; dropped");
  }
  auto frame = MirrorFrame::videoFrame(payload, MirrorFrame::now());
  const auto length = static_cast<int64_t>(frame.size());
  cast_.tolmVideoSocket().sendData(std::move(frame), length);
}

void MVInnerNewTolmMirror::gotAudioAACEncodedData(const std::vector<uint8_t>& data) {
  if (notSendAudio_) return;
  audioCounter_ += 1;
  auto packet = rtp_.packet(data.data(), data.size());
  const auto length = static_cast<int64_t>(packet.size());
  cast_.tolmAudioSocket().sendData(std::move(packet), length);
}

void MVInnerNewTolmMirror::frameCounterTimerSelector() {
  const int64_t queued = cast_.tolmVideoSocket().cacheByteNumber();
  MIV_INFO(formatText(
      "AutoBitRate %lld frame audioCounter:%lld bit rate counter:%llu "
      "cacheByteNumber:%lld recFps:%d,cacheByteLength:%lld "
      "abandonSingleFrameInterval:%d",
      static_cast<long long>(frameCounter_.load()), static_cast<long long>(audioCounter_.load()),
      static_cast<unsigned long long>(bitRateCounter_.load()), static_cast<long long>(queued),
      recorder_->recFps, static_cast<long long>(cast_.tolmVideoSocket().cacheByteLength()),
      recorder_->abandonSingleFrameInterval.load()));
  queue_.async([queued] {
    NotificationCenter::defaultCenter().post(kVideoCacheFrameNumberNotification,
                                             defaults::Value(queued));
  });
  frameCounter_ = 0;
  bitRateCounter_ = 0;
  audioCounter_ = 0;
  const auto current = AOCOutputSwitcher::currentlySelectedOutputDeviceName();
  notSendAudio_ =
      mvChangeOutputDeviceName().empty() || !current || *current != mvChangeOutputDeviceName();
}

int32_t MVInnerNewTolmMirror::abandonIntervalFor(int64_t n) {
  if (n >= 5) return 1;
  if (n >= 3) return 2;
  if (n == 2) return 3;
  if (n == 1) return 5;
  return 0;
}

void MVInnerNewTolmMirror::frameControlTimerSelector() {
  recorder_->abandonSingleFrameInterval =
      abandonIntervalFor(cast_.tolmVideoSocket().cacheByteNumber());
}

std::optional<std::string> MVInnerNewTolmMirror::chooseOutputDevice(
    const std::vector<std::string>& outputs, const std::vector<std::string>& captures) {
  std::optional<std::string> chosen;
  for (const auto& capture : captures) {
    MIV_INFO(formatText("captureDevice %s", capture.c_str()));
    for (const auto& name : outputs) {
      if (name != capture) continue;
      if (!chosen && !contains(name, "UI Sounds")) chosen = name;
      if (name == kRelayAudio || name == kSecondVirtualDeviceName) chosen = name;
    }
  }
  return chosen;
}

void MVInnerNewTolmMirror::changeOutputDevice() {
  const auto current = AOCOutputSwitcher::currentlySelectedOutputDeviceName();
  const auto outputs = AOCOutputSwitcher::outputDeviceNames();
  const auto chosen = chooseOutputDevice(outputs, AOCOutputSwitcher::captureDeviceNames());
  MIV_INFO(formatText("outputDeviceName %s", chosen ? chosen->c_str() : "(null)"));
  if (!chosen) return;
  AOCOutputSwitcher::setDeviceByName(*chosen);
  mvChangeOutputDeviceName() = *chosen;
  if (current && *current == *chosen) {
    for (const auto& name : outputs)
      if (contains(name, "内建") || contains(name, "Built-in")) originalOutputDeviceName() = name;
  } else {
    originalOutputDeviceName() = current.value_or("");
  }
}

void MVInnerNewTolmMirror::restoreOutputDevice() {
  if (originalOutputDeviceName().empty()) return;
  AOCOutputSwitcher::setDeviceByName(originalOutputDeviceName());
  originalOutputDeviceName().clear();
}

void MVInnerNewTolmMirror::changeDisplayMode() { display_modes::changeDisplayMode(); }
void MVInnerNewTolmMirror::changeDisplayModeTmp() { display_modes::changeDisplayModeTmp(); }
void MVInnerNewTolmMirror::restoreDisplayMode() { display_modes::restoreDisplayMode(); }

void MVInnerNewTolmMirror::appWillTerminateNotification() {
  if (mirrored_) restoreOutputDevice();
}

void MVInnerNewTolmMirror::setMirrorScreenId(int64_t id) {
  mirrorScreenId_ = id;
  if (!recorder_->isRecording()) return;
  const int64_t current = recorder_->recScreenId;
  if (current == id) return;
  if (id > 0 && current > 0) {
    recorder_->recScreenId = id;
    return;
  }
  newStartRecord();
}

void MVInnerNewTolmMirror::stop() { disMirrorConnection(); }
void MVInnerNewTolmMirror::suspend() { recorder_->suspended = true; }
void MVInnerNewTolmMirror::continues() { recorder_->suspended = false; }
bool MVInnerNewTolmMirror::isSuspended() const { return recorder_->suspended; }

void MVInnerNewTolmMirror::disMirrorConnection() {
  // A capture still waiting for its start would run after the stream ended.
  if (startTimer_) queue_.cancel(startTimer_);
  startTimer_ = 0;
  if (cast_.isConnected()) cast_.disConnect();
  recorder_->stop();
}

void MVInnerNewTolmMirror::tolmCastConnectionOnError(MVTolmCastConnection&, const LinkError& e) {
  disMirrorConnection();
  if (delegate) delegate->innerNewTolmMirrorOnError(*this, e);
}

void MVInnerNewTolmMirror::tolmCastConnectionDisConnectToDevice(
    MVTolmCastConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  disMirrorConnection();
  mirrorEnd();
}

void MVInnerNewTolmMirror::mirrorEnd() {
  if (mirrored_.exchange(false) && delegate)
    delegate->innerNewTolmMirrorDisMirrorToDevice(*this, device());
  restoreDisplayMode();
  restoreOutputDevice();
  invalidateTimers();
}

defaults::Value MVInnerNewTolmMirror::getPassthServiceInfoAryWithServiceModelAry(
    const std::vector<std::shared_ptr<NXServiceModel>>& models) {
  defaults::Value out = defaults::Value::newArray();
  for (const auto& m : models) {
    defaults::Value d = defaults::Value::dict();
    if (m && m->ipAddress) {
      d.set("ip", *m->ipAddress);
      d.set("port", std::to_string(m->raopPort));
      if (m->codeNumber) {
        d.set("pinCode", *m->codeNumber);
        d.set("name", m->name);
      }
    }
    out.array()->push_back(std::move(d));
  }
  return out;
}

}  // namespace casting
