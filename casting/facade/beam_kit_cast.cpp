#include "casting/facade/beam_kit_cast.h"

#include <chrono>

#include "casting/facade/bk_log.h"
#include "casting/facade/box_info.h"
#include "casting/facade/experience_entry.h"
#include "casting/facade/http_session_mgr.h"
#include "casting/facade/mqtt_manager.h"
#include "platform/defaults/property_list.h"

namespace casting {
namespace {

using V = defaults::Value;

LinkError cocoaError(int64_t code, std::string text) { return LinkError{"NSCocoaErrorDomain", code, std::move(text)}; }

std::string textOf(const std::optional<std::string>& t) { return t.value_or(""); }

}  // namespace

V experience(const std::string& timestamp, const char* action, bool ok, const std::optional<LinkError>& error,
             const BoxFacts& facts) {
  V data = V::dict();
  data.set("type", facts.type);
  data.set("mode", facts.mode);
  data.set("meetingName", facts.meetingName);
  data.set("deviceIp", facts.deviceIp);
  data.set("isMainScreen", facts.isMainScreen);
  data.set("ipTimeStamp", facts.ipTimeStamp);
  V detail = V::dict();
  detail.set("module", "wqrt-mac");
  detail.set("action", action);
  detail.set("timecost", "0");
  detail.set("status", ok ? "1" : "0");
  detail.set("code", error ? V(error->code) : V("0"));
  detail.set("msg", error ? error->errorInfo : std::string("success"));
  detail.set("data", std::move(data));
  V entry = V::dict();
  entry.set("timestamp", timestamp);
  entry.set("type", "experience");
  entry.set("detail", std::move(detail));
  return entry;
}

namespace {

// The facts of a box the session layer reports on.
BoxFacts reportedFacts(const BKBoxInfo& box, size_t boxes) {
  BoxFacts f;
  f.type = box.isAirplay ? "0" : "1";
  f.mode = boxes < 2 ? "0" : "1";
  f.meetingName = textOf(box.roomName);
  f.deviceIp = textOf(box.clientIP);
  f.isMainScreen = box.tag != 0 ? "1" : "0";
  return f;
}

}  // namespace

BeamKitCast& BeamKitCast::shared() {
  static auto* facade = [] {
    // Without its file the log goes nowhere; casting works all the same.
    BKLog::addFileLogger();
    return new BeamKitCast(MVOfficeIPCast::sharedOfficeIPCast(), BKHTTPSessionMgr::manager(),
                           BKMQTTManager::sharedManager());
  }();
  return *facade;
}

BeamKitCast::BeamKitCast(MVOfficeIPCast& session, BKHTTPSessionMgr& client, BKMQTTManager& remote)
    : session_(session), client_(client), remote_(remote) {
  session_.delegate = this;
}

BeamKitCast::~BeamKitCast() {
  releaseCommandHook();
  if (session_.delegate == this) session_.delegate = nullptr;
}

void BeamKitCast::setDelegate(BeamKitCastDelegate* delegate) {
  std::lock_guard guard(lock_);
  // Waits for a log line being handed to the old delegate on another thread, so a delegate
  // that lets go can be freed at once.
  std::lock_guard handing(logHandoffLock_);
  delegate_ = delegate;
}

BeamKitCastDelegate* BeamKitCast::delegate() const {
  std::lock_guard guard(lock_);
  return delegate_;
}

void BeamKitCast::initialConfiguration(const std::shared_ptr<BKCConfig>& config) {
  if (!config) return;
  std::lock_guard guard(lock_);
  userConfig_ = config;
  auto& prefs = BKPreferencesMgr::shared();
  prefs.serverAddr = config->serverURL;
  prefs.userName = config->userName;
}

void BeamKitCast::resetServerURL(const std::optional<std::string>& url) {
  if (!url || url->empty()) return;
  std::lock_guard guard(lock_);
  if (userConfig_) userConfig_->serverURL = url;
  BKPreferencesMgr::shared().serverAddr = url;
}

std::shared_ptr<BKCConfig> BeamKitCast::userConfig() const {
  std::lock_guard guard(lock_);
  return userConfig_;
}

void BeamKitCast::setValueForOption(const std::string& value, const std::string& option) {
  session_.setValueForOption(V(value), option);
}

void BeamKitCast::setCastWindowID(int64_t id) {
  std::lock_guard guard(lock_);
  castWindowID_ = id;
  session_.setCastWindowId(id);
}

void BeamKitCast::setRecordFPS(uint64_t fps) {
  std::lock_guard guard(lock_);
  recordFPS_ = fps;
  session_.setRecFps(fps);
}

void BeamKitCast::setOutputStream(uint64_t level) {
  std::lock_guard guard(lock_);
  outputStream_ = level;
  session_.setOutStream(level);
}

void BeamKitCast::setIsHardcode(bool on) {
  std::lock_guard guard(lock_);
  isHardcode_ = on;
  session_.setIsHardEncoder(on);
}

int64_t BeamKitCast::castWindowID() const {
  std::lock_guard guard(lock_);
  return castWindowID_;
}
uint64_t BeamKitCast::recordFPS() const {
  std::lock_guard guard(lock_);
  return recordFPS_;
}
uint64_t BeamKitCast::outputStream() const {
  std::lock_guard guard(lock_);
  return outputStream_;
}
bool BeamKitCast::isHardcode() const {
  std::lock_guard guard(lock_);
  return isHardcode_;
}

std::string BeamKitCast::getCurTimestamp() {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(ms.count());
}

LinkError BeamKitCast::lookupError(int64_t kind) {
  switch (kind) {
    case 1: return cocoaError(4045, "输入的投屏码有误");
    case 2: return cocoaError(4046, "服务器返回值异常");
    case 3: return cocoaError(4201, "服务器请求超时");
    default: return cocoaError(4044, "网络异常");
  }
}

void BeamKitCast::reportEventData(const Entries& entries) {
  V record = V::dict();
  {
    std::lock_guard guard(lock_);
    auto& prefs = BKPreferencesMgr::shared();
    record.set("traceId", textOf(prefs.traceId));
    record.set("userName", textOf(prefs.userName));
  }
  record.set("businessDir", "wqrt-sws");
  record.set("product", "wirelessScreen");
  record.set("protocol", "http");
  record.set("timestamp", getCurTimestamp());
  record.set("content", V(entries));
  client_.reportTraceData(record);
}

void BeamKitCast::officeIPCastLogOutput(const std::string& line, unsigned level) {
  // Log lines come from any thread, also while another holds `lock_` and waits for this one;
  // the hand-off lock alone keeps the delegate alive through the call.
  std::lock_guard handing(logHandoffLock_);
  if (delegate_) delegate_->beamKitCastLogOutput(line, static_cast<BKLogLevelType>(level));
}

void BeamKitCast::officeIPCastSuccessful(const std::string& ip) {
  std::lock_guard guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  auto& prefs = BKPreferencesMgr::shared();
  auto box = boxes.findBoxInfoByIP(ip);
  if (!box) return;
  box->state = 1;
  const size_t n = boxes.arrBoxInfo().size();
  const std::string category = n < 2 ? "1" : "2";
  // A new main cast is a new screen record.
  if (box->tag == 0) prefs.setRecordID(std::nullopt);
  client_.reportScreenRecord(category, ip, textOf(box->tpCode), box->tag == 0 ? 1 : 0);
  if (delegate_) delegate_->beamKitCastSuccessful(textOf(box->tpCode));
  client_.reportTraceID(prefs.traceId, ip);
  reportEventData({experience(getCurTimestamp(), "startScreenCall", true, std::nullopt, reportedFacts(*box, n))});
}

void BeamKitCast::officeIPCastFailure(const std::string& ip, const LinkError& error) {
  std::unique_lock guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  if (auto box = boxes.findBoxInfoByIP(ip)) {
    if (delegate_) delegate_->beamKitCastFailure(textOf(box->tpCode), error);
    reportEventData({experience(getCurTimestamp(), "startScreenCall", false, error,
                                reportedFacts(*box, boxes.arrBoxInfo().size()))});
    boxes.removeInfo(box);
  }
  // Already casting or about to: the session layer lets go of it.
  if (!ip.empty() && error.code == 4107) session_.removeCastWithIPArray({ip});
}

void BeamKitCast::officeIPCastDisconnect(const std::string& ip, const std::optional<LinkError>& error) {
  std::lock_guard guard(lock_);
  auto& boxes = BKBoxInfoMgr::shared();
  auto box = boxes.findBoxInfoByIP(ip);
  if (!box) return;
  if (delegate_) delegate_->beamKitCastDisconnect(textOf(box->tpCode), error);
  const BoxFacts facts = reportedFacts(*box, boxes.arrBoxInfo().size());
  if (error)
    reportEventData({experience(getCurTimestamp(), "errorStopCall", error->code == 4704, error, facts)});
  else
    reportEventData({experience(getCurTimestamp(), "stopScreenCall", true, std::nullopt, facts)});
  boxes.removeInfo(box);
}

}  // namespace casting
