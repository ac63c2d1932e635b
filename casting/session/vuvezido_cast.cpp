/*
 * Runs one cast session on top of the mirror tool: it starts, stops, pauses, resumes and retries
 * the mirror and reports what happens to the delegate and the casting observers. Changes of the
 * mirror's state arrive through an observer, move to the main queue and end in mirroringChanged,
 * which updates the casting flag and the display-sleep assertion. serviceModel_ is the box in use,
 * and lastServiceModel_ the one continueCastCompleteBlock returns to. Callbacks that may arrive
 * late hold a weak reference to self_, whose pointer the destructor clears, and do nothing to the
 * session once it is gone.
 */
#include "casting/session/vuvezido_cast.h"

#include <algorithm>
#include <atomic>

#include "casting/link/control_socket.h"
#include "casting/mirror/dovozi_installer.h"
#include "casting/mirror/output_switcher.h"
#include "casting/session/cast_foundation_tool.h"
#include "casting/session/get_tv_device_ports.h"
#include "casting/session/miv_log.h"
#include "casting/session/mivo_play_manager.h"
#include "casting/session/system_authorize.h"
#include "platform/defaults/user_defaults.h"
#include "platform/power/display_sleep.h"

namespace casting {
namespace {

using V = defaults::Value;

// One box may send its take-over twice; the second within this window is the
// same event. Process-wide, as the box is.
std::atomic<bool> gOccupyQuiet{false};

std::string errorText(const std::optional<LinkError>& e) {
  return e ? formatText("%lld %s", static_cast<long long>(e->code), e->errorInfo.c_str())
           : "(null)";
}

std::string describe(const std::shared_ptr<NXServiceModel>& m) {
  return m ? m->ipAddress.value_or("(null)") : "(null)";
}

}  // namespace

VUVezidoCast& VUVezidoCast::sharedRiravaDoru() {
  static auto* core = [] {
    auto* made = new VUVezidoCast(NXMivoMirrorTool::sharedMivoMirrorTool());
    // The touch control sockets of applications follow this session's window.
    NXControlSocket::setCastWindowIdSource([] { return sharedRiravaDoru().castWindowId.load(); });
    return made;
  }();
  return *core;
}

VUVezidoCast::VUVezidoCast(NXMivoMirrorTool& mirror)
    : mirror_(mirror), random_(std::random_device{}()) {
  publishServiceSuffixStr_ = std::to_string(std::uniform_int_distribution<int>(0, 999)(random_));
  publishServiceDeviceId_ = makeDeviceId(random_);
  mirror_.delegate = this;
  // self_ is a shared cell holding this object's address. A callback has to check both that the
  // cell still exists and that the address in it has not been cleared.
  std::weak_ptr<VUVezidoCast*> weak = self_;
  VUVezidoCast* self = this;
  mirror_.addIsMirroringObserver([weak, self](bool oldValue, bool newValue) {
    auto& main = dispatch::mainQueue();
    // Whether this side asked for the end is read now: by the time the main
    // queue runs the report, the stop may have finished.
    const bool initiative = self->initiativeDisconnect_;
    auto deliver = [weak, oldValue, newValue, initiative] {
      if (auto s = weak.lock(); s && *s) (*s)->mirroringChanged(oldValue, newValue, initiative);
    };
    // A fall noticed on another thread of the mirror path moves to the main queue.
    if (main.isCurrent())
      deliver();
    else
      main.async(deliver);
  });
}

VUVezidoCast::~VUVezidoCast() {
  *self_ = nullptr;
  // Cleared only if it is still this object, so a delegate installed later by someone else is
  // kept.
  if (mirror_.delegate == this) mirror_.delegate = nullptr;
  if (retryTimer_) dispatch::mainQueue().cancel(retryTimer_);
  if (assertionID_) power::displaySleepInhibitor().releaseAssertion(assertionID_);
  // The log is detached before the file is closed, so no later line is directed to a closed
  // handle.
  MIVLog::redirectMIVLogToTarget(nullptr);
  if (std::FILE* file = logFileHandle_) std::fclose(file);
}

// Produces six pairs of lower-case hex digits with colons between them, in the form
// "3f:a0:1c:d2:07:be". The text starts as 17 colons, and indexes 2, 5, 8, 11 and 14 are simply
// left alone.
std::string VUVezidoCast::makeDeviceId(std::mt19937& random) {
  std::string id(17, ':');
  std::uniform_int_distribution<int> letter(0, 5), digit(0, 9);
  for (size_t i = 0; i < id.size(); ++i) {
    if (i % 3 == 2) continue;  // positions 3, 6, 9, 12 and 15
    id[i] = (random() & 1) ? char('a' + letter(random)) : char('0' + digit(random));
  }
  return id;
}

// Created on first use. Code that must not bring the service into being tests receiveService_
// directly, as continueCastCompleteBlock does.
NXCastReceiveService& VUVezidoCast::receiveService() {
  if (!receiveService_)
    receiveService_ =
        std::make_unique<NXCastReceiveService>(static_cast<NXCastReceiveServiceDelegate*>(this));
  return *receiveService_;
}

void VUVezidoCast::startGlimmerWithServiceModel(std::shared_ptr<NXServiceModel> model,
                                                Completion completeBlock) {
  // Either of the two permission checks is enough, and system casting needs neither. A refusal
  // returns before anything is changed, so the current model and a running playback stay as they
  // were.
  if (!enableSystemCast && !NXSystemAuthorize::canRecordScreen() &&
      !NXSystemAuthorize::canRecordScreenNew()) {
    const LinkError e = NXMivoMirrorTool::error(4009, "录制屏幕未获得系统授权");
    MIV_ERROR(e.errorInfo);
    if (completeBlock) completeBlock(false, e);
    return;
  }
  NXMivoPlayManager::sharedManager().stop();
  serviceModel_ = std::move(model);
  // These options are handed to the mirror at a start or a continue; changing the public fields in
  // between does not reach it.
  mirror_.isOpenUdpSend = isOpenUdpSend;
  mirror_.isOccupyCast = isOccupyCast;
  auto& events = receiveService();
  // Only the box being cast to may report events.
  events.setCurrentBoxAddress(serviceModel_ ? serviceModel_->ipAddress.value_or("") : "");
  defaults::UserDefaults::standard().set(kReceiveServiceOnPortKey,
                                         V(static_cast<int64_t>(events.onPort())));
  mirror_.defVolume = 0;
  std::weak_ptr<VUVezidoCast*> weak = self_;
  mirror_.startMirrorTvWith(serviceModel_, [weak, completeBlock](bool ok, const auto& error) {
    MIV_INFO(formatText("投屏是否成功:%d error:%s", ok ? 1 : 0, errorText(error).c_str()));
    auto self = weak.lock();
    // After this particular failure the box is remembered, so continueCastCompleteBlock can try it
    // again. Other failures leave the remembered box unchanged.
    if (self && *self && !ok && error && error->code == 4002)
      (*self)->lastServiceModel_ = (*self)->serviceModel_;
    // The caller is answered even if the session object has gone in the meantime, so this stands
    // outside the check on self.
    if (completeBlock) completeBlock(ok, ok ? std::nullopt : error);
  });
}

void VUVezidoCast::stopGlimmerCompleteBlock(Completion completeBlock) {
  MIV_INFO("stopGlimmerCompleteBlock");
  NXMivoPlayManager::sharedManager().stop();
  // Raised before the stop begins, because the mirror observer reads it to tell a requested end
  // from a lost connection. It is lowered only when the stop completes.
  initiativeDisconnect_ = true;
  std::weak_ptr<VUVezidoCast*> weak = self_;
  mirror_.stopMirrorCompleteBlock([weak, completeBlock](bool ok, const auto& error) {
    if (completeBlock) completeBlock(ok, ok ? std::nullopt : error);
    auto self = weak.lock();
    if (!self || !*self) return;
    (*self)->serviceModel_.reset();
    (*self)->initiativeDisconnect_ = false;
  });
}

void VUVezidoCast::pauseCastCompleteBlock(Completion completeBlock) {
  // Saved before the stop, whose completion clears serviceModel_; without this copy there would be
  // nothing to continue.
  lastServiceModel_ = serviceModel_;
  stopGlimmerCompleteBlock(std::move(completeBlock));
}

void VUVezidoCast::continueCastCompleteBlock(Completion completeBlock) {
  serviceModel_ = lastServiceModel_;
  mirror_.isOpenUdpSend = isOpenUdpSend;
  mirror_.isOccupyCast = isOccupyCast;
  // Only an existing event service is given the box's address; continuing does not create one.
  if (receiveService_ && serviceModel_)
    receiveService_->setCurrentBoxAddress(serviceModel_->ipAddress.value_or(""));
  mirror_.startMirrorTvWith(serviceModel_, [completeBlock](bool ok, const auto& error) {
    if (completeBlock) completeBlock(ok, ok ? std::nullopt : error);
  });
}

// Returns true when an attempt has been started, not when it has succeeded. The count goes from 0
// to 1 and from 1 to 2 over two failed attempts; the third call finds 2, gives up and returns
// false.
bool VUVezidoCast::autoReconnect() {
  MIV_INFO(formatText("尝试重新连接 %s,serviceModel:%s,reconnectCount:%ld", __func__,
                      describe(serviceModel_).c_str(), static_cast<long>(reconnectCount_)));
  if (serviceModel_ && reconnectCount_ <= 1) {
    ++reconnectCount_;
    std::weak_ptr<VUVezidoCast*> weak = self_;
    // The new start waits for the old mirror's stop to complete, so the two do not overlap.
    mirror_.stopMirrorCompleteBlock([weak](bool, const auto&) {
      auto self = weak.lock();
      if (!self || !*self) return;
      VUVezidoCast& core = **self;
      core.mirror_.startMirrorTvWith(core.serviceModel_, [weak](bool ok, const auto&) {
        auto self = weak.lock();
        if (!self || !*self) return;
        VUVezidoCast& core = **self;
        if (ok) {
          core.reconnectCount_ = 0;
          return;
        }
        // The timer id is kept so that the destructor can cancel a pending retry. It is zeroed
        // when the timer fires, before the next attempt may set a new one.
        core.retryTimer_ = dispatch::mainQueue().after(kReconnectRetry, [weak] {
          auto self = weak.lock();
          if (!self || !*self) return;
          (*self)->retryTimer_ = 0;
          (*self)->autoReconnect();
        });
      });
    });
    return true;
  }
  setIsCasting(false);
  if (delegate) delegate->riravaDoruDisconnect();
  // Reset on giving up, so a later call has its full number of attempts again.
  reconnectCount_ = 0;
  return false;
}

void VUVezidoCast::mirroringChanged(bool oldValue, bool newValue, bool initiative) {
  MIV_INFO(
      formatText("%s change:{old = %d; new = %d}", __func__, oldValue ? 1 : 0, newValue ? 1 : 0));
  // A rise or a requested end only updates the flag. A fall nobody asked for is a lost connection
  // and is also announced to the delegate.
  if (newValue || initiative) {
    setIsCasting(newValue);
  } else {
    setIsCasting(false);
    if (delegate) delegate->riravaDoruDisconnect();
  }
  // The mirror's present state is compared here, not newValue, because the report may have waited
  // in the queue. If a rise from false is delivered after the mirror has already stopped, both
  // sides are false and no start work is done.
  if (oldValue != mirror_.isMirroring()) {
    if (mirror_.isMirroring())
      startMivoCastSuccessful();
    else
      endMivoCastSuccessful();
  }
}

// Observers are told on every call, even when the value stays the same. An observer must not
// register another from within its call, as that could reallocate the list being walked.
void VUVezidoCast::setIsCasting(bool on) {
  const bool old = isCasting_;
  isCasting_ = on;
  for (auto& o : castingObservers_) o(old, on);
}

void VUVezidoCast::addIsCastingObserver(std::function<void(bool, bool)> observer) {
  castingObservers_.push_back(std::move(observer));
}

// Takes the mirror's current state as the answer and stores it without telling the observers.
bool VUVezidoCast::isIsCasting() {
  isCasting_ = mirror_.isMirroring();
  return isCasting_;
}

void VUVezidoCast::startMivoCastSuccessful() {
  if (enableSystemCast) reportClientInfoOrderFromReciver();
  if (serviceModel_ && serviceModel_->tolmPort == 0) MIV_INFO("serviceModel缺少tolmPort");
  // A second assertion would overwrite the id of the first, which could then no longer be
  // released.
  if (assertionID_) return;  // one rise, one assertion
  assertionID_ = power::displaySleepInhibitor().createAssertion("Describe Activity Type");
  if (assertionID_)
    MIV_INFO(formatText("投屏成功，设置不熄屏成功,%d", 0));
  else
    MIV_ERROR("投屏成功，设置不熄屏失败");
}

void VUVezidoCast::endMivoCastSuccessful() {
  if (!assertionID_) return;
  const bool released = power::displaySleepInhibitor().releaseAssertion(assertionID_);
  // Forgotten whether or not the release worked, so the next rise can create a new assertion. The
  // log line prints 0 for success and 1 for failure.
  assertionID_ = 0;
  MIV_INFO(formatText("结束投屏，注销不熄屏成功与否：%d", released ? 0 : 1));
}

void VUVezidoCast::castReceiveServiceReceivedOccupy() {
  // exchange sets the flag and returns its old value in one step, so of two simultaneous events
  // just one gets past this line.
  if (gOccupyQuiet.exchange(true)) return;
  // The timer captures no object, so it reopens the window even if the session has been destroyed
  // by then.
  dispatch::mainQueue().after(kOccupyQuiet, [] { gOccupyQuiet = false; });
  if (delegate) delegate->riravaDoruOccupy();
  lastServiceModel_ = serviceModel_;
}

void VUVezidoCast::castReceiveServiceReceivedUserStop() {
  if (delegate) delegate->riravaDoruReceivedUserStop();
  // Remembered so that the cast can later be continued on the same box, as after a take-over.
  // Repeated stops are not filtered here.
  lastServiceModel_ = serviceModel_;
}

defaults::Value VUVezidoCast::clientInfoBody() {
  V info = V::dict();
  // receiveService() creates the service if needed, so the port comes from a real service object
  // even when none was in use before.
  info.set("event-port", V(static_cast<int64_t>(receiveService().onPort())));
  // Left out when empty, so the box sees a missing user and not a blank one.
  if (!userId_.empty()) info.set("user-id", V(userId_));
  info.set("device-type", V("macOS-" + NXCastFoundationTool::getSystemVersion().value_or("")));
  info.set("sdk-version", V(kSdkVersion));
  V body = V::dict();
  body.set("stage", V("setup"));
  body.set("media", V("mirror"));
  body.set("info", std::move(info));
  return body;
}

void VUVezidoCast::reportClientInfoOrderFromReciver() {
  V body = clientInfoBody();
  MIV_INFO("bodyDic:" + toJsonText(body, false).value_or(""));
  const int64_t port = serviceModel_ ? serviceModel_->tolmPort : 0;
  const std::string ip = serviceModel_ ? serviceModel_->ipAddress.value_or("") : "";
  // Both the port and the address are needed; without either one the failure is logged and nothing
  // is sent.
  if (port == 0 || ip.empty()) {
    MIV_ERROR(formatText("Report client info failure tolmPort:%lld ipAddress:%s",
                        static_cast<long long>(port), ip.empty() ? "(null)" : ip.c_str()));
    return;
  }
  // The box's answer is only logged. It neither changes the session nor reaches the delegate.
  NXGetTVDevicePorts::tolmCastWithIP(
      ip, port, body, kReportTimeout, [](const std::optional<V>& info, int64_t state) {
        MIV_INFO(formatText("reportClientInfoOrderFromReciver state:%lld dict:%s",
                            static_cast<long long>(state),
                            info ? toJsonText(*info, false).value_or("").c_str() : "(null)"));
      });
}

void VUVezidoCast::searchServiceCompleteBlock(SearchBlock block) {
  // Ends an earlier search first, so at most one search tool exists and the old block is not kept
  // alongside the new one.
  stopSearchService();
  searchServiceTool_ = std::make_unique<NXSearchServiceTool>();
  searchServiceTool_->searchServiceType("_raop._tcp", std::move(block));
}

void VUVezidoCast::stopSearchService() {
  // The search is stopped before its tool is destroyed. With no search running the call does
  // nothing, which lets searchServiceCompleteBlock call it unconditionally.
  if (searchServiceTool_) searchServiceTool_->stopSearch();
  searchServiceTool_.reset();
}

void VUVezidoCast::setServiceIp(const std::string& ip, int64_t port, const std::string& userId,
                                const std::string& department, bool isHttpsRequest) {
  serviceIpAddress_ = ip;
  servicePort_ = port;
  isHttpsRequest_ = isHttpsRequest;
  mirror_.infoDic().set("userId", V(userId));
  mirror_.infoDic().set("department", V(department));
  MIV_INFO(
      formatText("serviceIpAddress:%s servicePort:%lld userId:%s department:%s "
                 "isHttpsRequest:%d",
                 ip.c_str(), static_cast<long long>(port), userId.c_str(), department.c_str(),
                 isHttpsRequest ? 1 : 0));
}

void VUVezidoCast::setIsLogEnable(bool on) {
  isLogEnable = on;
  MIVLog::enableMIVLog(on);
}

// Style 0 ends the redirection, 1 passes lines to the delegate and 2 writes them to a file;
// logLine makes that choice for each line.
void VUVezidoCast::setLogOutputStyle(uint64_t style) {
  logOutputStyle = style;
  if (style == 0) {
    MIVLog::redirectMIVLogToTarget(nullptr);
    return;
  }
  // The file is opened once and kept until the destructor, so switching away from style 2 and back
  // continues in the same file.
  if (style == 2 && !logFileHandle_) {
    const auto path = MIVLog::getRedirectCurrentLogFilePath();
    std::error_code ec;
    // A failure here is not checked, because the fopen below then fails as well and is logged.
    std::filesystem::create_directories(path.parent_path(), ec);
    // Append mode keeps what an earlier run wrote to the same path.
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
      logFilePath_ = path;
      logFileHandle_ = file;
    } else {
      MIV_ERROR("log file cannot be opened: " + path.string());
    }
  }
  std::weak_ptr<VUVezidoCast*> weak = self_;
  MIVLog::redirectMIVLogToTarget([weak](const std::string& line, unsigned level) {
    if (auto self = weak.lock(); self && *self) (*self)->logLine(line, level);
  });
}

void VUVezidoCast::logLine(const std::string& line, unsigned level) {
  // Read once, so both tests below judge the same value even if the style changes meanwhile.
  const uint64_t style = logOutputStyle;
  if (style == 1 && delegate) {
    delegate->riravaDoruLogOutput(line, level);
  } else if (std::FILE* file = logFileHandle_; style == 2 && file) {
    // One write per line, so lines from two threads never interleave.
    const std::string record = line + "\r\n";
    std::fwrite(record.data(), 1, record.size(), file);
    // Flushed after each line, so the last lines before a crash are not lost in the stdio buffer.
    std::fflush(file);
  }
}

// The flag is kept twice: the session uses its own for the permission check and the client report,
// and the mirror needs a copy. Setting it here keeps the two equal.
void VUVezidoCast::setEnableSystemCast(bool on) {
  enableSystemCast = on;
  mirror_.isSystemMirroring = on;
}

void VUVezidoCast::setCastWindowId(int64_t id) {
  castWindowId = id;
  mirror_.setMirScreenId(id);
}

void VUVezidoCast::setValueForOption(const defaults::Value& value, const std::string& option) {
  // Only "audioModel" is understood; other options are ignored without an error.
  if (option == "audioModel") mirror_.audioModel = value.intValue();
}

// True when some device name appears both as a capture device and as an output, which is how a
// device that loops sound back shows itself.
bool VUVezidoCast::isSupportCastSystemSound() {
  const auto outputs = AOCOutputSwitcher::outputDeviceNames();
  for (const auto& capture : AOCOutputSwitcher::captureDeviceNames())
    if (std::find(outputs.begin(), outputs.end(), capture) != outputs.end()) return true;
  return false;
}

bool VUVezidoCast::isInstallRelayaudioDriver() {
  const auto outputs = AOCOutputSwitcher::outputDeviceNames();
  const bool relay =
      std::find(outputs.begin(), outputs.end(), DOVoziInstaller::kDeviceName) != outputs.end();
  // Asked once per capture device: none listed answers false.
  return relay && !AOCOutputSwitcher::captureDeviceNames().empty();
}

bool VUVezidoCast::installAudioDriver() { return DOVoziInstaller::doInstall(); }
bool VUVezidoCast::uninstallAudioDriver() { return DOVoziInstaller::doRemove(); }

bool VUVezidoCast::inTheSameWifi(const std::string& a, const std::string& b) {
  // The first three components; a text with fewer has none to compare.
  auto prefix = [](const std::string& ip) -> std::optional<std::string> {
    size_t dots = 0;
    for (size_t i = 0; i < ip.size(); ++i)
      if (ip[i] == '.' && ++dots == 3) return ip.substr(0, i);
    // Exactly two dots means the text is already three components long, so it is compared whole.
    if (dots == 2) return ip;
    return std::nullopt;
  };
  auto pa = prefix(a), pb = prefix(b);
  return pa && pb && *pa == *pb;
}

// This and the calls below pass the mirror's remote-device events on unchanged; without a delegate
// they are dropped.
void VUVezidoCast::riravaDoruPrepareCastReceivingDevice(const std::shared_ptr<NXServiceModel>& m,
                                                        bool supportAddRemote) {
  if (delegate) delegate->riravaDoruPrepareCastReceivingDevice(m, supportAddRemote);
}
void VUVezidoCast::riravaDoruAddRemoteDeviceCastSuccessful(
    const std::shared_ptr<NXServiceModel>& m) {
  if (delegate) delegate->riravaDoruAddRemoteDeviceCastSuccessful(m);
}
void VUVezidoCast::riravaDoruAddRemoteDeviceCastFailure(const std::shared_ptr<NXServiceModel>& m,
                                                        const LinkError& e) {
  if (delegate) delegate->riravaDoruAddRemoteDeviceCastFailure(m, e);
}
void VUVezidoCast::riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(
    const std::shared_ptr<NXServiceModel>& m) {
  if (delegate) delegate->riravaDoruRemoveRemoteDeviceCastOrNormalDisconnectSuccessful(m);
}
void VUVezidoCast::riravaDoruRemoteDeviceCastAbnormalDisconnect(
    const std::shared_ptr<NXServiceModel>& m, const LinkError& e) {
  if (delegate) delegate->riravaDoruRemoteDeviceCastAbnormalDisconnect(m, e);
}

}  // namespace casting
