#include "casting/session/office_ip_cast.h"

#include "casting/session/get_tv_device_ports.h"
#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/defaults/user_defaults.h"

namespace casting {
namespace {

using V = defaults::Value;

LinkError cocoaError(int64_t code, std::string text) {
  return NXMivoMirrorTool::error(code, std::move(text));
}

// A probe value that is present and non-empty.
std::optional<std::string> filledText(const V& info, const char* key) {
  const V* v = info.find(key);
  if (!v || v->isNull()) return std::nullopt;
  std::string text = v->text();
  if (text.empty()) return std::nullopt;
  return text;
}

void setTxt(V& txt, const char* key, const std::string& value) {
  if (!txt.isDict()) txt = V::dict();
  txt.set(key, V(value));
}

}  // namespace

MVOfficeIPCast& MVOfficeIPCast::sharedOfficeIPCast() {
  static auto* entry = new MVOfficeIPCast(VUVezidoCast::sharedRiravaDoru());
  return *entry;
}

MVOfficeIPCast::MVOfficeIPCast(VUVezidoCast& core) : core_(core) {
  core_.setIsLogEnable(true);
  core_.delegate = this;
  auto& store = defaults::UserDefaults::standard();
  // Each process starts without stored capture settings until a setter runs.
  store.remove(kCastModelKey);
  store.remove(kIsHardEncoderKey);
  std::weak_ptr<MVOfficeIPCast*> weak = self_;
  MIVLog::redirectMIVLogToTarget([weak](const std::string& line, unsigned level) {
    if (auto self = weak.lock(); self && *self) (*self)->reportOfficeIPCastLogOutput(line, level);
  });
  core_.addIsCastingObserver([weak](bool oldValue, bool newValue) {
    if (auto self = weak.lock(); self && *self) (*self)->castingChanged(oldValue, newValue);
  });
}

MVOfficeIPCast::~MVOfficeIPCast() {
  *self_ = nullptr;
  if (core_.delegate == this) core_.delegate = nullptr;
  MIVLog::redirectMIVLogToTarget(nullptr);
}

std::shared_ptr<NXServiceModel> MVOfficeIPCast::getServiceModelWithIp(
    const std::string& ip, const std::string& name) const {
  auto model = std::make_shared<NXServiceModel>();
  model->ipAddress = ip;
  model->name = name.empty() ? kDefaultRoomName : name;
  model->tolmPort = model->raopPort = model->mivoPlayPort = static_cast<int64_t>(mainPort_);
  return model;
}

std::string MVOfficeIPCast::mainAddress() const {
  const auto& model = core_.serviceModel();
  return model ? model->ipAddress.value_or("") : "";
}

void MVOfficeIPCast::startCastWithIPArray(const std::optional<std::vector<std::string>>& ipArray) {
  if (!ipArray || ipArray->empty()) {
    MIV_ERROR("ipArray 为空");
    return;
  }
  auto main = getServiceModelWithIp(ipArray->front(), "");
  core_.setEnableSystemCast(false);
  std::weak_ptr<MVOfficeIPCast*> weak = self_;
  const std::string mainIp = ipArray->front();
  core_.startGlimmerWithServiceModel(main, [weak, mainIp](bool ok, const auto& error) {
    auto self = weak.lock();
    if (!self || !*self) return;
    if (ok)
      (*self)->reportOfficeIPCastSuccessfulIp(mainIp);
    else
      (*self)->reportOfficeIPCastFailure(mainIp, error.value_or(LinkError{}));
  });
  // The extra boxes go at once, before the main start completes.
  addCastWithIPArray(std::vector<std::string>(ipArray->begin() + 1, ipArray->end()));
}

void MVOfficeIPCast::addCastWithIPArray(const std::vector<std::string>& ipArray) {
  for (const auto& ip : ipArray) {
    std::optional<LinkError> error;
    core_.addCastRemoteDevice(getServiceModelWithIp(ip, ""), &error);
    if (error) reportOfficeIPCastFailure(ip, *error);
  }
}

void MVOfficeIPCast::removeCastWithIPArray(const std::vector<std::string>& ipArray) {
  for (const auto& ip : ipArray) {
    std::optional<LinkError> error;
    core_.removeCastRemoteDevice(getServiceModelWithIp(ip, ""), &error);
    if (error) reportOfficeIPCastFailure(ip, *error);
  }
}

void MVOfficeIPCast::stopAllCast() {
  std::weak_ptr<MVOfficeIPCast*> weak = self_;
  core_.stopGlimmerCompleteBlock([weak](bool, const auto& error) {
    // The core still holds the main record while this runs.
    if (auto self = weak.lock(); self && *self)
      (*self)->reportOfficeIPCastDisconnect((*self)->mainAddress(), error);
  });
}

void MVOfficeIPCast::startPublishMivoPlayServicesWithIP(const std::string& ip,
                                                        const std::string& name, Completion block) {
  auto model = getServiceModelWithIp(ip, name);
  std::weak_ptr<MVOfficeIPCast*> weak = self_;
  getTVDeviceInfoWithServiceModel(model, [weak, model, block](bool ok, const auto& error) {
    auto self = weak.lock();
    if (!self || !*self) return;
    if (!ok) {
      if (block) block(false, error);
      return;
    }
    (*self)->core_.setEnableSystemCast(true);
    // A system-mirroring start's own answer, 4048 included, goes on unchanged.
    (*self)->core_.startGlimmerWithServiceModel(model, [block](bool ok, const auto& error) {
      if (block) block(ok, ok ? std::nullopt : error);
    });
  });
}

void MVOfficeIPCast::stopMivoPlayCastBlock(Completion block) {
  core_.setEnableSystemCast(true);
  core_.stopGlimmerCompleteBlock([block](bool ok, const auto& error) {
    if (block) block(ok, ok ? std::nullopt : error);
  });
}

LinkError MVOfficeIPCast::probeError(int64_t result) {
  switch (result) {
    case -1:
      return cocoaError(4700, "连接电视超时失败,确保与TV端在同一网络");
    case 0:
      return cocoaError(4700, "连接电视失败,确保与TV端在同一网络");
    case 2:
      return cocoaError(4701, "连接成功，无返回信息异常断开");
    case 3:
      return cocoaError(4701, "连接成功，返回信息不完整");
    case 4:
      return cocoaError(4000, "获取电视端信息繁忙");
    default:
      return cocoaError(4701, "获取电视端信息失败");
  }
}

std::optional<LinkError> MVOfficeIPCast::probeOutcome(bool hasInfo, int64_t result) {
  // Without the box's dictionary there is nothing to complete the record
  // with, whatever the box answered.
  if (hasInfo) return std::nullopt;
  return probeError(result);
}

void MVOfficeIPCast::fillServiceModelWithProbeInfo(NXServiceModel& model, const V& info) {
  if (auto v = filledText(info, "feature")) setTxt(model.mivoPlayTxt, "features", *v);
  if (auto v = filledText(info, "ft")) setTxt(model.mivoRaopTxt, "ft", *v);
  if (auto v = filledText(info, "pk")) {
    setTxt(model.mivoPlayTxt, "pk", *v);
    setTxt(model.mivoRaopTxt, "pk", *v);
  }
  if (auto v = filledText(info, "mac")) setTxt(model.mivoPlayTxt, "deviceid", *v);
  if (const V* v = info.find("eventPort"); v && v->intValue() > 0) model.raopPort = v->intValue();
  if (const V* v = info.find("airplayPort"); v && v->intValue() > 0)
    model.mivoPlayPort = v->intValue();
}

void MVOfficeIPCast::getTVDeviceInfoWithServiceModel(const std::shared_ptr<NXServiceModel>& model,
                                                     Completion comBlock) {
  if (isCasting_) {
    const char* text = "您的设备已经处于投屏状态了，您没有必要重复打开！";
    MIV_INFO(formatText("Method: %s, Line: %d %s", __func__, __LINE__, text));
    if (comBlock) comBlock(false, cocoaError(4005, text));
    return;
  }
  const std::string ip = model->ipAddress.value_or("");
  MIV_INFO(formatText("准备获取ip:%s TV端设备信息", ip.c_str()));
  NXGetTVDevicePorts::getTVDevicePortsWithIP(
      ip, model->tolmPort, true, 0, kProbeTimeout,
      [model, comBlock](const std::optional<V>& info, int64_t result) {
        MIV_INFO(formatText("获取到TV端信息,dict:%s，state:%ld",
                            info ? toJsonText(*info, false).value_or("").c_str() : "(null)",
                            static_cast<long>(result)));
        if (auto error = probeOutcome(info.has_value(), result)) {
          if (comBlock) comBlock(false, error);
          return;
        }
        if (info) fillServiceModelWithProbeInfo(*model, *info);
        if (comBlock) comBlock(true, std::nullopt);
      });
}

void MVOfficeIPCast::castingChanged(bool oldValue, bool newValue) {
  if (oldValue != newValue) {
    MIV_INFO(formatText("isCasting:%d", newValue ? 1 : 0));
    isCasting_ = newValue;
  }
  // In system mirroring no completion reports the start: every report of
  // the core's value is passed on, a repeated one too.
  if (!core_.enableSystemCast) return;
  if (newValue)
    reportOfficeIPCastSuccessfulIp(mainAddress());
  else
    reportOfficeIPCastDisconnect(mainAddress(), std::nullopt);
}

bool MVOfficeIPCast::isIsCasting() {
  isCasting_ = core_.isIsCasting();
  return isCasting_;
}

std::vector<std::string> MVOfficeIPCast::allAddIPArray() const {
  std::vector<std::string> out;
  if (const auto& m = core_.serviceModel(); m && m->ipAddress) out.push_back(*m->ipAddress);
  for (const auto& r : core_.allAddRemoteDeviceAry())
    if (r && r->ipAddress) out.push_back(*r->ipAddress);
  return out;
}

std::vector<std::string> MVOfficeIPCast::allCastingIPArray() const {
  std::vector<std::string> out;
  if (const auto& m = core_.serviceModel(); m && m->ipAddress && core_.isCasting())
    out.push_back(*m->ipAddress);
  for (const auto& r : core_.allCastingRemoteDeviceAry())
    if (r && r->ipAddress) out.push_back(*r->ipAddress);
  return out;
}

void MVOfficeIPCast::setMainPort(uint64_t port) {
  if (port <= 65535) mainPort_ = port;
}

void MVOfficeIPCast::writeCastModel(uint64_t frame, uint64_t stream) {
  defaults::UserDefaults::standard().set(kCastModelKey,
                                         V(V::Dict{{"castModel", V(int64_t{2})},
                                                   {"frame", V(static_cast<int64_t>(frame))},
                                                   {"stream", V(static_cast<int64_t>(stream))}}));
}

void MVOfficeIPCast::setRecFps(uint64_t fps) {
  if (fps == 0) return;
  writeCastModel(fps, outStream_);
  recFps_ = fps;
}

void MVOfficeIPCast::setOutStream(uint64_t stream) {
  if (stream == 0) return;
  writeCastModel(recFps_, stream);
  outStream_ = stream;
}

void MVOfficeIPCast::setIsHardEncoder(bool on) {
  isHardEncoder_ = on;
  defaults::UserDefaults::standard().set(kIsHardEncoderKey, V(on));
}

void MVOfficeIPCast::setCastWindowId(int64_t id) {
  core_.setCastWindowId(id);
  castWindowId_ = core_.castWindowId;
}

void MVOfficeIPCast::riravaDoruDisconnect() {
  reportOfficeIPCastDisconnect(mainAddress(), cocoaError(4705, "异常断开"));
}
void MVOfficeIPCast::riravaDoruOccupy() {
  reportOfficeIPCastDisconnect(mainAddress(), cocoaError(4704, "被抢占断开"));
}
void MVOfficeIPCast::riravaDoruReceivedUserStop() {
  reportOfficeIPCastDisconnect(mainAddress(), cocoaError(4703, "接收端主动断开"));
}
void MVOfficeIPCast::riravaDoruAddRemoteDeviceCastSuccessful(
    const std::shared_ptr<NXServiceModel>& m) {
  reportOfficeIPCastSuccessfulIp(m ? m->ipAddress.value_or("") : "");
}
void MVOfficeIPCast::riravaDoruAddRemoteDeviceCastFailure(const std::shared_ptr<NXServiceModel>& m,
                                                          const LinkError& e) {
  reportOfficeIPCastFailure(m ? m->ipAddress.value_or("") : "", e);
}
void MVOfficeIPCast::riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(
    const std::shared_ptr<NXServiceModel>& m) {
  reportOfficeIPCastDisconnect(m ? m->ipAddress.value_or("") : "", std::nullopt);
}
void MVOfficeIPCast::riravaDoruRemoteDeviceCastAbnormalDisconnect(
    const std::shared_ptr<NXServiceModel>& m, const LinkError& e) {
  reportOfficeIPCastDisconnect(m ? m->ipAddress.value_or("") : "", e);
}

void MVOfficeIPCast::reportOfficeIPCastLogOutput(const std::string& line, unsigned level) {
  if (delegate) delegate->officeIPCastLogOutput(line, level);
}
void MVOfficeIPCast::reportOfficeIPCastSuccessfulIp(const std::string& ip) {
  if (delegate) delegate->officeIPCastSuccessful(ip);
}
void MVOfficeIPCast::reportOfficeIPCastFailure(const std::string& ip, const LinkError& error) {
  if (delegate) delegate->officeIPCastFailure(ip, error);
}
void MVOfficeIPCast::reportOfficeIPCastDisconnect(const std::string& ip,
                                                  const std::optional<LinkError>& error) {
  if (delegate) delegate->officeIPCastDisconnect(ip, error);
}

}  // namespace casting
