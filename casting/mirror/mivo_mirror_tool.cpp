#include "casting/mirror/mivo_mirror_tool.h"

#include <cstdio>
#include <mutex>

#include "casting/link/passth_tool.h"
#include "casting/mirror/output_switcher.h"
#include "casting/mirror/pulse_output_backend.h"
#include "casting/mirror/x11_screen_recorder.h"
#include "casting/mirror/x11_window_source.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/get_tv_device_ports.h"
#include "casting/session/miv_log.h"
#include "casting/session/mivo_play_manager.h"

namespace casting {

namespace {

const char* const kBusyText = "投屏失败，接收端正在投屏中,是否允许抢占%d";

std::string format(const char* pattern, double a, double b) {
  char buf[128];
  std::snprintf(buf, sizeof buf, pattern, a, b);
  return buf;
}

// Box messages and window records in the log, as JSON where they allow it.
std::string describe(const defaults::Value& v) {
  return MVAnaPassthTool::getJsonStringWithBodyDict(v).value_or(v.text());
}

// The shared tool captures the X display of $DISPLAY unless told otherwise.
NXMivoMirrorTool::RecorderFactory& sharedFactory() {
  static NXMivoMirrorTool::RecorderFactory factory = [] {
    return std::make_unique<NXScreenRecorderX11>();
  };
  return factory;
}

}  // namespace

NXMivoMirrorTool& NXMivoMirrorTool::sharedMivoMirrorTool() {
  static std::once_flag once;
  static NXMivoMirrorTool* tool = nullptr;
  // Lives as long as the process, as the tool does, even when the switcher is
  // later pointed elsewhere.
  static OutputDeviceBackend* outputs = nullptr;
  std::call_once(once, [] {
    tool = new NXMivoMirrorTool(sharedFactory());
    useX11Windows(*tool, std::make_shared<X11WindowServer>());
    // The computer's sound outputs, which the sender switches and whose
    // volume the sound follows; without a sound server there are none.
    if (!AOCOutputSwitcher::backend()) {
      outputs = PulseOutputBackend::connect().release();
      if (outputs) AOCOutputSwitcher::setBackend(outputs);
    }
  });
  return *tool;
}

void NXMivoMirrorTool::setSharedRecorderFactory(RecorderFactory factory) {
  sharedFactory() = std::move(factory);
}

NXMivoMirrorTool::NXMivoMirrorTool(RecorderFactory recorderFactory, dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()),
      recorderFactory_(std::move(recorderFactory)) {}

NXMivoMirrorTool::~NXMivoMirrorTool() {
  *self_ = nullptr;
  cancelResultTimer();
  if (mirror_) mirror_->delegate = nullptr;
  if (connection_) connection_->delegate = nullptr;
}

LinkError NXMivoMirrorTool::error(int64_t code, std::string text) {
  return LinkError{kNSCocoaErrorDomain, code, std::move(text)};
}

MVInnerNewTolmConnection& NXMivoMirrorTool::tolmConnection() {
  if (!connection_)
    connection_ = std::make_unique<MVInnerNewTolmConnection>(nullptr, this, &queue_);
  return *connection_;
}

NXReverseCtrlSocket& NXMivoMirrorTool::reverseCtrlSocket() {
  if (!reverseCtrl_) {
    reverseCtrl_ = std::make_unique<NXReverseCtrlSocket>(nullptr, &queue_);
    // Touches are fractions of the main screen, read for every packet.
    reverseCtrl_->mainScreenSize = [this] {
      const MVSize screen = mainScreenSize ? mainScreenSize() : MVSize{};
      return NXPoint{screen.width, screen.height};
    };
  }
  return *reverseCtrl_;
}

MVInnerNewTolmMirror& NXMivoMirrorTool::tolmMirror() {
  if (!mirror_) {
    std::unique_ptr<NXScreenRecorder> recorder;
    if (recorderFactory_) recorder = recorderFactory_();
    if (!recorder) throw std::runtime_error("NXMivoMirrorTool: no capture engine configured");
    mirror_ = std::make_unique<MVInnerNewTolmMirror>(nullptr, std::move(recorder), &queue_);
    mirror_->delegate = this;
  }
  return *mirror_;
}

void NXMivoMirrorTool::addIsMirroringObserver(std::function<void(bool, bool)> observer) {
  observers_.push_back(std::move(observer));
}

void NXMivoMirrorTool::setIsMirroring(bool on) {
  const bool old = isMirroring_;
  isMirroring_ = on;
  for (auto& o : observers_) o(old, on);
}

void NXMivoMirrorTool::cancelResultTimer() {
  if (mirrorResultTimer_) queue_.cancel(mirrorResultTimer_);
  mirrorResultTimer_ = 0;
}

void NXMivoMirrorTool::finishPending(bool ok, const std::optional<LinkError>& error) {
  Completion block = std::move(mirrorBlock_);
  mirrorBlock_ = nullptr;
  if (block) block(ok, error);
}

void NXMivoMirrorTool::startMirrorTvWith(std::shared_ptr<NXServiceModel> receiver,
                                         Completion completeBlock) {
  mirrorBlock_ = nullptr;
  if (isMirroring_) {
    if (completeBlock) completeBlock(false, error(4005, "打开投屏失败，因为投屏已经打开了"));
    return;
  }
  if (mirScreenId_ != 0) {
    bool found = false;
    for (const auto& w : searchCanMirAllAppWindowInfo()) {
      const defaults::Value* id = w.find("windowID");
      if (id && id->intValue() == mirScreenId_) found = true;
    }
    if (!found) {
      if (completeBlock) completeBlock(false, error(4007, "打开投屏失败，选择的投屏窗口ID不存在"));
      return;
    }
  }
  mirrorBlock_ = std::move(completeBlock);
  cancelResultTimer();
  std::weak_ptr<NXMivoMirrorTool*> weak = self_;
  mirrorResultTimer_ = queue_.after(kResultTimeout, [weak] {
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->mirrorResultTimer_ = 0;
    (*self)->mirrorTimeout();
  });
  recSize = MVSize{};
  disconnect();
  serviceModel_ = std::move(receiver);

  // Without a receiver the record is empty: the link fails on it at once and
  // the result timer ends the start.
  auto device = std::make_shared<MVInnerTolmDeviceModel>();
  device->apkModel = std::make_shared<MVInnerTolmServiceModel>();
  if (serviceModel_) {
    device->ipAddress = serviceModel_->ipAddress;
    device->apkModel->raopPort = serviceModel_->raopPort;
    device->apkModel->tolmport =
        serviceModel_->tolmPort != 0 ? serviceModel_->tolmPort : serviceModel_->raopPort;
  }
  linkWanted_ = true;
  tolmConnection().connectWithInnerTolmDeviceModel(device);
}

void NXMivoMirrorTool::innerNewTolmConnectionDidConnectToDevice(
    MVInnerNewTolmConnection& connection, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  // A link still connecting when the session was torn down (a stop, a time-
  // out) comes up to nobody: it is let go, not made into a mirror.
  if (!linkWanted_) {
    MIV_INFO("link up after the teardown; disconnecting");
    connection.disConnect();
    return;
  }
  MVTolmPassthPositiveSocket& positive = connection.passthConnection().passthPositiveSocket();
  MVTolmPassthReverseSocket& events = connection.passthConnection().passthReverseSocket();
  positive.controlDelegate = this;
  events.controlDelegate = this;
  positive.uuId = NXCastFoundationTool::getMediaUuId(NXCastFoundationTool::getSessionID(), "");

  std::optional<std::string> userId, department;
  if (const defaults::Value* v = infoDic_.find("userId"); v && !v->isNull()) userId = v->text();
  if (const defaults::Value* v = infoDic_.find("department"); v && !v->isNull())
    department = v->text();
  if (!userId && !department) userId = department = std::string(" ");
  positive.passthUserInfoJobNum(userId, department);

  if (!added_.empty())
    positive.passthOfficeRemoteDeviceAry(getPassthServiceInfoAryWithServiceModelAry(added_), 1);
  positive.passthEventReverseControl();

  if (isSystemMirroring) {
    publishServices();
    return;
  }
  MVInnerNewTolmMirror& sender = tolmMirror();
  sender.infoDic.set("audioModel", audioModel);
  sender.connection = &connection;
  sender.startMirror();
}

void NXMivoMirrorTool::innerNewTolmConnectionOnError(MVInnerNewTolmConnection&,
                                                     const LinkError& e) {
  MIV_INFO("link error " + std::to_string(e.code) + " " + e.errorInfo);
  disconnect();
}

void NXMivoMirrorTool::innerNewTolmConnectionDisConnectToDevice(
    MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  MIV_INFO("link closed");
  disconnect();
}

void NXMivoMirrorTool::innerNewTolmMirrorOnError(MVInnerNewTolmMirror&, const LinkError& e) {
  // 453 from the box: taking over its screen is not allowed.
  if (e.code == -2402) responseCastingOccupy(false);
  disconnect();
}

void NXMivoMirrorTool::innerNewTolmMirrorDidMirrorToDevice(
    MVInnerNewTolmMirror&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  mirrorSuccessful();
}

void NXMivoMirrorTool::innerNewTolmMirrorDisMirrorToDevice(
    MVInnerNewTolmMirror&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  disconnect();
}

void NXMivoMirrorTool::mirrorSuccessful() {
  // Reached on the encoding queue: both effects move to the main queue, and
  // the completion is read when they run.
  std::weak_ptr<NXMivoMirrorTool*> weak = self_;
  queue_.async([weak] {
    auto self = weak.lock();
    if (!self || !*self) return;
    NXMivoMirrorTool& tool = **self;
    if (!tool.isMirroring_) tool.setIsMirroring(true);
    if (tool.mirrorBlock_) {
      tool.cancelResultTimer();
      tool.finishPending(true, std::nullopt);
    }
  });
}

void NXMivoMirrorTool::mirrorTimeout() {
  if (!mirrorBlock_) return;
  MIV_INFO("镜像超时");
  disconnect();
  finishPending(false, error(4001, "投屏超时失败"));
}

void NXMivoMirrorTool::publishServices() {
  if (!serviceModel_) return;
  const NXServiceModel& m = *serviceModel_;
  std::optional<std::string> name = m.name;
  if (m.name.empty()) name = m.codeNumber;
  std::weak_ptr<NXMivoMirrorTool*> weak = self_;
  NXMivoPlayManager::sharedManager().publishMivoPlayServicesName(
      name, m.ipAddress, m.mivoPlayPort, m.raopPort, m.mivoPlayTxt, m.mivoRaopTxt,
      [weak](bool ok, const std::optional<LinkError>&) {
        MIV_INFO(ok ? "发布服务成功" : "发布服务失败");
        auto self = weak.lock();
        if (!self || !*self || !(*self)->mirrorBlock_) return;
        NXMivoMirrorTool& tool = **self;
        tool.cancelResultTimer();
        tool.finishPending(
            false, ok ? error(4048, "dns发布成功,等待系统投屏") : error(4047, "dns发布失败"));
      });
}

void NXMivoMirrorTool::responseCastingOccupy(bool preemptionAllowed) {
  if (!mirrorBlock_) return;
  disconnect();
  char text[160];
  std::snprintf(text, sizeof text, kBusyText, preemptionAllowed ? 1 : 0);
  finishPending(false, error(preemptionAllowed ? 4002 : 4003, text));
}

void NXMivoMirrorTool::responseCastingNoAllowCast() {
  if (!mirrorBlock_) return;
  disconnect();
  finishPending(false, error(4008, "投屏失败，不允许投屏到该设备"));
}

void NXMivoMirrorTool::disconnect() {
  if (isMirroring_) {
    setIsMirroring(false);
    added_.clear();
    casting_.clear();
    serviceModel_.reset();
  }
  MIV_INFO("socket disconnect");
  linkWanted_ = false;
  if (connection_ && connection_->isConnected()) connection_->disConnect();
  if (mirror_) mirror_->stop();
  if (reverseCtrl_ && reverseCtrl_->isConnect()) reverseCtrl_->disconnectSocket();
  NXMivoPlayManager::sharedManager().stop();
  suspended_ = false;
}

void NXMivoMirrorTool::stopMirrorCompleteBlock(Completion completeBlock) {
  if (!isMirroring_ && linkConnected()) {
    LinkError e = error(4006, "关闭投屏失败，因为投屏已经处于关闭状态");
    if (mirrorBlock_)
      mirrorTimeout();
    else
      disconnect();
    if (completeBlock) completeBlock(false, e);
    castDisconnectDataClear();
  } else if (isSystemMirroring) {
    stopMirrorOrderFromReciverCompleteBlock(std::move(completeBlock));
  } else {
    disconnect();
    if (completeBlock) completeBlock(true, std::nullopt);
  }
}

void NXMivoMirrorTool::stopMirrorOrderFromReciverCompleteBlock(Completion completeBlock) {
  if (!serviceModel_ || !serviceModel_->ipAddress || serviceModel_->ipAddress->empty() ||
      serviceModel_->tolmPort == 0) {
    if (completeBlock) completeBlock(false, error(4049, "缺少设备信息，需先通过投屏码请求"));
    castDisconnectDataClear();
  } else if (!isMirroring_ && linkConnected()) {
    castDisconnectDataClear();
    if (completeBlock) completeBlock(false, error(4006, "关闭投屏失败，因为投屏已经处于关闭状态"));
  } else {
    stopMirrorOrderFromReciver(std::move(completeBlock));
    disconnect();
    castDisconnectDataClear();
  }
}

void NXMivoMirrorTool::stopMirrorOrderFromReciver(Completion completeBlock) {
  if (!serviceModel_ || serviceModel_->tolmPort == 0 || !serviceModel_->ipAddress ||
      serviceModel_->ipAddress->empty()) {
    if (completeBlock)
      completeBlock(false, error(4049, "关闭投屏失败，缺少设备信息，需先通过投屏码请求"));
    return;
  }
  defaults::Value info = defaults::Value::dict();
  info.set("stage", "stop");
  info.set("media", "mirror");
  NXGetTVDevicePorts::tolmCastWithIP(
      *serviceModel_->ipAddress, serviceModel_->tolmPort, info, kStopRequestTimeout,
      [completeBlock](const std::optional<defaults::Value>& dict, int64_t state) {
        MIV_INFO("state:" + std::to_string(state) + " dict:" + (dict ? describe(*dict) : "(null)"));
        if (!completeBlock) return;
        if (state == 1)
          completeBlock(true, std::nullopt);
        else
          completeBlock(false, error(4050, "关闭投屏失败，请求错误"));
      });
}

bool NXMivoMirrorTool::sameReceiver(const NXServiceModel& a, const NXServiceModel& b) {
  return a.ipAddress == b.ipAddress && a.raopPort == b.raopPort;
}

void NXMivoMirrorTool::addCastRemoteDevice(const std::shared_ptr<NXServiceModel>& receiver,
                                           std::optional<LinkError>* err) {
  auto fail = [err](LinkError e) {
    if (err) *err = std::move(e);
  };
  MIV_INFO("add receiver " + (receiver && receiver->ipAddress ? *receiver->ipAddress : ""));
  if (!receiver) return fail(error(4105, "远端设备模型为空"));
  if (!receiver->ipAddress || receiver->ipAddress->empty() || receiver->raopPort == 0)
    return fail(error(4106, "远端设备模型属性参数异常"));
  bool known = serviceModel_ && sameReceiver(*serviceModel_, *receiver);
  for (const auto& a : added_) known = known || sameReceiver(*a, *receiver);
  if (known) return fail(error(4107, "添加远端设备失败，因为已在投屏中或准备投屏"));
  added_.push_back(receiver);
  if (linkConnected())
    connection_->passthConnection().passthPositiveSocket().passthOfficeRemoteDeviceAry(
        getPassthServiceInfoAryWithServiceModelAry({receiver}), casting_.empty() ? 1 : 2);
}

void NXMivoMirrorTool::removeCastRemoteDevice(const std::shared_ptr<NXServiceModel>& receiver,
                                              std::optional<LinkError>* err) {
  auto fail = [err](LinkError e) {
    if (err) *err = std::move(e);
  };
  MIV_INFO("remove receiver " + (receiver && receiver->ipAddress ? *receiver->ipAddress : ""));
  if (!receiver) return fail(error(4105, "远端设备模型为空"));
  if (!receiver->ipAddress || receiver->ipAddress->empty())
    return fail(error(4106, "远端设备模型属性参数异常"));
  std::vector<std::shared_ptr<NXServiceModel>> matches;
  for (const auto& a : added_)
    if (sameReceiver(*a, *receiver)) matches.push_back(a);
  if (matches.empty()) {
    if (serviceModel_ && sameReceiver(*serviceModel_, *receiver)) {
      stopMirrorCompleteBlock(nullptr);
      return;
    }
    return fail(error(4110, "移除远端设备失败，因为不在投屏中"));
  }
  if (linkConnected()) {
    connection_->passthConnection().passthPositiveSocket().passthOfficeRemoteDeviceAry(
        getPassthServiceInfoAryWithServiceModelAry({receiver}), 3);
    return;
  }
  std::erase_if(added_, [&](const auto& a) { return sameReceiver(*a, *receiver); });
  if (delegate) delegate->riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(receiver);
}

void NXMivoMirrorTool::removeAllCastRemoteDevice() {
  MIV_INFO("remove all receivers");
  if (linkConnected()) {
    connection_->passthConnection().passthPositiveSocket().passthOfficeRemoteDeviceAry(
        getPassthServiceInfoAryWithServiceModelAry(added_), 3);
    return;
  }
  // Each is told while the list still holds them all; the list is emptied after.
  const auto removed = added_;
  if (delegate)
    for (const auto& r : removed)
      delegate->riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(r);
  added_.clear();
}

void NXMivoMirrorTool::remoteDeviceCastUpdateState(int64_t state, int64_t reason,
                                                   const std::string& ip) {
  auto byIp = [&](const std::vector<std::shared_ptr<NXServiceModel>>& list) {
    for (const auto& m : list)
      if (m->ipAddress == ip) return m;
    return std::shared_ptr<NXServiceModel>();
  };
  std::shared_ptr<NXServiceModel> r = byIp(added_);
  if (!r) return;  // not one of ours
  r->deviceState = state;
  r->stateReason = reason;
  std::shared_ptr<NXServiceModel> c = byIp(casting_);
  if (state == 2) {
    if (reason == 200 && !c) {
      casting_.push_back(r);
      if (delegate) delegate->riravaDoruAddRemoteDeviceCastSuccessful(r);
    }
    return;
  }
  if (c) std::erase(casting_, c);
  std::erase(added_, r);
  if (!delegate) return;
  switch (reason) {
    case 101:
      delegate->riravaDoruAddRemoteDeviceCastFailure(r,
                                                     error(4108, "添加远端设备失败，连接远端失败"));
      break;
    case 102:
      delegate->riravaDoruAddRemoteDeviceCastFailure(
          r, error(4109, "添加远端设备失败，因为不允许抢占"));
      break;
    case 110:
      delegate->riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(r);
      break;
    case 111:
      delegate->riravaDoruRemoteDeviceCastAbnormalDisconnect(
          r, error(4112, "远端设备断开，从远端主动断开"));
      break;
    case 112:
      if (c)
        delegate->riravaDoruRemoteDeviceCastAbnormalDisconnect(
            r, error(4111, "远端设备断开，被其它设备抢占"));
      break;
    case 113:
      if (c)
        delegate->riravaDoruRemoteDeviceCastAbnormalDisconnect(
            r, error(4113, "远端设备断开，从服务器后台控制断开"));
      break;
    case 114:
      if (c)
        delegate->riravaDoruRemoteDeviceCastAbnormalDisconnect(
            r, error(4110, "移除远端设备失败，因为不在接受端远端设备列表中"));
      break;
    default:
      delegate->riravaDoruRemoteDeviceCastAbnormalDisconnect(r,
                                                             error(4114, "远端设备断开，未知断开"));
  }
}

void NXMivoMirrorTool::tolmPassthReverseSocketResponseError(MVTolmPassthReverseSocket&,
                                                            const LinkError& e) {
  MIV_INFO("passthrough response error " + std::to_string(e.code) + " " + e.errorInfo);
}

void NXMivoMirrorTool::tolmPassthReverseSocketOfficeRemoteDeviceCastStateSync(
    MVTolmPassthReverseSocket&, const defaults::Value& entries) {
  officeRemoteDeviceCastStateSync(entries);
}

void NXMivoMirrorTool::officeRemoteDeviceCastStateSync(const defaults::Value& entries) {
  MIV_INFO("cast state sync " + describe(entries));
  if (!entries.isArray()) return;
  const defaults::Value::Array copy = *entries.array();  // the handlers may tear down
  for (const defaults::Value& e : copy) {
    if (!e.isDict()) continue;
    // Integer keys read as every integer key of a box message: missing reads 0.
    auto num = [&](const char* key) {
      const defaults::Value* v = e.find(key);
      return v ? v->intValue() : 0;
    };
    const defaults::Value* ip = e.find("ip");
    if (num("isNear") == 0) {
      if (ip && ip->isString())
        remoteDeviceCastUpdateState(num("status") != 0 ? 2 : 1, num("extra"), *ip->string());
    } else if (num("status") != 0) {
      mirrorSuccessful();
    } else {
      disconnect();
    }
  }
}

bool NXMivoMirrorTool::supportsAddedReceivers(const defaults::Value& connectBody) {
  const defaults::Value* sm = connectBody.isDict() ? connectBody.find("sm") : nullptr;
  return sm && sm->isString() && sm->string()->find("8,") != std::string::npos;
}

void NXMivoMirrorTool::tolmPassthReverseSocketConnectBodyDic(MVTolmPassthReverseSocket&,
                                                             const defaults::Value& body) {
  if (delegate)
    delegate->riravaDoruPrepareCastReceivingDevice(serviceModel_, supportsAddedReceivers(body));
}

void NXMivoMirrorTool::tolmPassthReverseSocketEventReverseControlBodyDic(
    MVTolmPassthReverseSocket& socket, const defaults::Value& body) {
  eventReverseControl(socket.ipAddress(), body);
}

void NXMivoMirrorTool::eventReverseControl(const std::string& boxIp, const defaults::Value& body) {
  // A key that is missing reads as 0.
  auto num = [&](const char* key) {
    const defaults::Value* v = body.isDict() ? body.find(key) : nullptr;
    return v ? v->intValue() : 0;
  };
  const int64_t port = num("tcpChannelPort");
  if (body.isDict() && port != 0 && num("status") == 0) {
    reverseCtrlSocket().connectToServerWithIp(boxIp, port);
  } else {
    MIV_ERROR("Receive event reverse control Port startup failed " + describe(body));
  }
}

void NXMivoMirrorTool::setMirScreenId(int64_t id) {
  mirScreenId_ = id;
  // The sender is made here when there is none yet, so that the start
  // captures the window chosen before it.
  tolmMirror().setMirrorScreenId(id);
}

void NXMivoMirrorTool::setSuspended(bool suspended) {
  suspended_ = suspended;
  MVInnerNewTolmMirror& sender = tolmMirror();
  if (suspended)
    sender.suspend();
  else
    sender.continues();
}

const std::vector<defaults::Value>& NXMivoMirrorTool::searchCanMirAllAppWindowInfo() {
  appWindowList_.clear();
  const MVSize screen = mainScreenSize ? mainScreenSize() : MVSize{};
  defaults::Value main = defaults::Value::dict();
  main.set("windowAppName", "主屏");
  main.set("windowOriginPoint", "0,0");
  main.set("windowSize", format("%.0f*%.0f", screen.width, screen.height));
  main.set("windowID", 0);
  main.set("windowLevel", 0);
  main.set("windowOrder", 0);
  appWindowList_.push_back(std::move(main));
  if (windowSource) {
    for (const NXWindowInfo& w : windowSource()) {
      if (w.sharingState == 0) continue;
      defaults::Value r = defaults::Value::dict();
      r.set("windowAppName",
            w.ownerName ? *w.ownerName : "((unknown)) (" + std::to_string(w.ownerPid) + ")");
      r.set("windowOriginPoint", format("%.0f,%.0f", w.x, w.y));
      r.set("windowSize", format("%.0f*%.0f", w.width, w.height));
      r.set("windowID", w.number);
      r.set("windowLevel", w.layer);
      r.set("windowOrder", static_cast<int64_t>(appWindowList_.size()));
      r.set("originalData", w.original);
      appWindowList_.push_back(std::move(r));
    }
  }
  std::string log = "appWindowList:";
  for (const auto& r : appWindowList_) log += " " + describe(r);
  MIV_INFO(log);
  return appWindowList_;
}

}  // namespace casting
