/*
 * Runs a link session in layers that call down directly and answer upward through delegates. A
 * suitable service goes to the inner connection, which opens the control socket; the TCP callback
 * sends the connect request, its accepted reply starts the heartbeat and opens the passthrough
 * connection, and the owner hears of success once that second connection is up. An orderly close
 * is a request too: the TCP connection ends when the box replies or the heartbeat gives up. Both
 * connections carry the same session id and work on the same queue.
 */
#include "casting/link/tolm_connection.h"

#include "casting/session/cast_foundation_tool.h"
#include "casting/session/cast_network_tool.h"
#include "casting/session/miv_log.h"
#include "casting/session/usage_reporter.h"
#include "platform/defaults/user_defaults.h"

namespace casting {

namespace {
using V = defaults::Value;
Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
}  // namespace

MVTolmConnectSocket::MVTolmConnectSocket(dispatch::Queue* queue) : MVTolmBaseSocket(queue) {}

// The timer's callback holds a bare pointer to this object, so the timer must be cancelled before
// the object goes.
MVTolmConnectSocket::~MVTolmConnectSocket() { stopHeartbeat(); }

// The advertising id, app id and model are looked up until found and then kept for later sessions,
// while the name and the versions are read afresh. A missing uuid or appID is left out of the
// body.
std::string MVTolmConnectSocket::connectBody() {
  if (!idfa_) idfa_ = NXCastFoundationTool::getIDFA();
  if (!mobileChannel_) mobileChannel_ = NXCastNetworkTool::appId();
  if (!deviceModel_) deviceModel_ = NXCastFoundationTool::getDeviceModel();
  V body = V::dict();
  body.set("tolmVer", "Glimmer5,0/500.0");
  if (idfa_) body.set("uuid", *idfa_);
  body.set("name", NXCastFoundationTool::getIphoneName());
  body.set("cu", cu());
  body.set("hid", hid());
  if (mobileChannel_) body.set("appID", *mobileChannel_);
  body.set("sdkVer", sdkVersion_);
  if (auto v = NXCastFoundationTool::getAppVersion()) body.set("appVer", *v);
  body.set("OSVer", NXCastFoundationTool::getIphoneVersion());
  body.set("model", *deviceModel_);
  body.set("platform", 102);
  // If the body cannot be written as JSON, an empty object is sent, so the request stays well
  // formed.
  return toJsonText(body, false).value_or("{}");
}

void MVTolmConnectSocket::tolmConnect() {
  std::string json = connectBody();
  // Content-Length counts bytes, so a device name with multi-byte characters is measured right.
  // The JSON is appended after formatText rather than passed through it, so a percent sign in the
  // name is not read as a format.
  std::string text = "POST /tolm-connect HTTP/1.1\r\n" + getHeadBasicKeyValue() +
                     "Content-Type: application/json\r\n" +
                     formatText("Content-Length: %zu\r\n\r\n", json.size()) + json;
  MIV_INFO("tolmConnect");
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(textBytes(text), kTagTolmConnect));
}

void MVTolmConnectSocket::tolmFeedback() {
  std::string text =
      "POST /tolm-feedback HTTP/1.1\r\n" + getHeadBasicKeyValue() + "Content-Length: 0\r\n\r\n";
  MIV_INFO("tolmFeedback");
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(textBytes(text), kTagTolmFeedback));
}

// Leaves the TCP connection open: the request may still wait behind another one, and closing here
// could drop it. The reply handler closes the socket.
void MVTolmConnectSocket::tolmDisconnect() {
  std::string text =
      "POST /tolm-disconnect HTTP/1.1\r\n" + getHeadBasicKeyValue() + "Content-Length: 0\r\n\r\n";
  MIV_INFO("tolmDisconnect");
  addSingleDataMayEncryptHandleToQueueSend(
      MVWriteSingleData::writeSingleData(textBytes(text), kTagTolmDisconnect));
}

// The awaited tag is read again after the base call, because the base reports a failing status to
// the owner, who may close the socket and so clear the tag. A refused /tolm-connect then matches
// no case and starts no heartbeat.
bool MVTolmConnectSocket::parseSingleData(const MVWriteSingleData& item) {
  // An answer of whatever status shows that the box is alive, so the count is cleared before the
  // status is checked.
  if (waitReplyTag() == kTagTolmFeedback) missedHeartbeats_ = 0;
  const bool passed = MVTolmBaseSocket::parseSingleData(item);
  switch (waitReplyTag()) {
    case kTagTolmConnect:
      if (connectDelegate) connectDelegate->tolmConnectSocketConnectSucceedReply(*this);
      // An earlier timer is cancelled first; otherwise its id would be overwritten, it could no
      // longer be stopped, and two timers would count misses side by side.
      stopHeartbeat();
      missedHeartbeats_ = 0;
      heartBeatTimer_ = queue().every(kHeartbeatInterval, [this] { heartBeatTimerSelector(); });
      break;
    case kTagTolmDisconnect:
      if (connectDelegate) connectDelegate->tolmConnectSocketDisconnectReply(*this);
      break;
    default:
      break;
  }
  return passed;
}

void MVTolmConnectSocket::heartBeatTimerSelector() {
  // The ticks that find the last heartbeat unanswered count; a box that misses
  // too many is gone. The next heartbeat waits behind the unanswered one, but
  // no more than one waits, so a silent box does not grow the queue.
  const bool unanswered = waitReplyTag() == kTagTolmFeedback || queuedCount() > 0;
  // With a box silent from the start, the tick at 5 s sends a heartbeat, the one at 10 s counts 1
  // and queues another, the one at 15 s counts 2 and queues nothing, and the one at 20 s counts 3
  // and closes.
  if (unanswered && ++missedHeartbeats_ >= kMaxMissedHeartbeats) {
    MIV_ERROR(formatText("%d heartbeats unanswered, closing", missedHeartbeats_));
    stopHeartbeat();
    disconnectSocket();
    return;
  }
  if (queuedCount() == 0) tolmFeedback();
}

void MVTolmConnectSocket::stopHeartbeat() {
  if (heartBeatTimer_) queue().cancel(heartBeatTimer_);
  heartBeatTimer_ = 0;
}

void MVTolmConnectSocket::connectionReplaced() {
  stopHeartbeat();
  missedHeartbeats_ = 0;
}

// Replaces the base version, so it has to tell the delegate itself; calling the base as well would
// tell it twice.
void MVTolmConnectSocket::socketDisconnected() {
  MIV_INFO("control socket disconnected");
  if (connectionDelegate) connectionDelegate->tolmBaseSocketDisconnect(*this);
  stopHeartbeat();
}

MVInnerNewTolmConnection::MVInnerNewTolmConnection(std::shared_ptr<MVInnerTolmDeviceModel> device,
                                                   MVInnerNewTolmConnectionDelegate* delegate,
                                                   dispatch::Queue* queue)
    : deviceModel(std::move(device)),
      delegate(delegate),
      queue_(queue ? *queue : dispatch::mainQueue()),
      connectSocket_(queue),
      passth_(nullptr, nullptr, queue) {
  // The socket has two delegate pointers: the first brings TCP events and errors, the second the
  // replies to connect and disconnect. The session needs both, since the handlers below drive each
  // next step.
  connectSocket_.connectionDelegate = this;
  connectSocket_.connectDelegate = this;
  passth_.delegate = this;
  // Each link connection turns the usage reports on and starts them off the main queue; only
  // the first start of the process sends its login report.
  REVorUreva::setStatics(true);
  // The app id is read here and captured by value, and the task holds no pointer to this object,
  // so it may run after the connection is gone.
  dispatch::globalAsync(dispatch::GlobalPriority::kDefault, [channel = NXCastNetworkTool::appId()] {
    REVorUreva::startWithAppkey(std::string(kMVAppId), channel, std::string(kMVSDKVersion));
  });
}

// Clears the delegates after asking for the close, because the members are destroyed after this
// body and a late callback would reach an object being torn down. playerConnection is called here
// too, so it must still exist or be null.
MVInnerNewTolmConnection::~MVInnerNewTolmConnection() {
  disConnect();
  connectSocket_.connectionDelegate = nullptr;
  connectSocket_.connectDelegate = nullptr;
  passth_.delegate = nullptr;
}

bool MVInnerNewTolmConnection::isConnected() const { return connectSocket_.isConnect(); }

void MVInnerNewTolmConnection::reportError(const LinkError& error) {
  MIV_ERROR(error.errorInfo);
  if (delegate) delegate->innerNewTolmConnectionOnError(*this, error);
}

void MVInnerNewTolmConnection::connect() { connectWithInnerTolmDeviceModel(deviceModel); }

// A device that fails the first two checks leaves the current device and connection as they are.
// The parameter is a pointer copy, so connect() can pass the very member that is assigned from it
// below.
void MVInnerNewTolmConnection::connectWithInnerTolmDeviceModel(
    std::shared_ptr<MVInnerTolmDeviceModel> device) {
  if (!device) return reportError(connectionError(-2100, "deviceModel is nil!"));
  if (!device->apkModel && !device->sdkModel)
    return reportError(connectionError(-2100, "tolm service is nil!"));
  startConnectDate_ = queue_.now();
  deviceModel = std::move(device);
  if (deviceModel->apkModel) {
    // The end of a replaced connection is never told, so the owner gets no disconnect callback for
    // the old session when the new connect takes its place.
    if (isConnected()) disConnect();
    // Each attempt gets a new session id, kept here so that the passthrough connection can join
    // the same session later.
    sessionId_ = NXCastFoundationTool::getSessionID();
    connectSocket_.sessionId = sessionId_;
    connectSocket_.connectToServerWithIp(deviceModel->ipAddress.value_or(""),
                                         deviceModel->apkModel->tolmport);
    return;
  }
  // Without an apkModel no socket is opened. The version is compared as a number: "2.9" is below
  // 3.0 and gives error -2101 plus a report with status 0.
  double version = V(deviceModel->sdkModel->version.value_or("")).realValue();
  if (version < 3.0) {
    reportError(connectionError(-2101, "TV device is lower, please update!"));
    sendConnectReport("0", std::string("2101"));
  }
}

// The time runs from the moment the device passed the checks; 1234 ms are sent as "1.234".
void MVInnerNewTolmConnection::sendConnectReport(const std::string& status,
                                                 const std::optional<std::string>& errorType) {
  double seconds = static_cast<double>((queue_.now() - startConnectDate_).count()) / 1000.0;
  REVorUreva::shareInstance().reportConnWithSn("6", formatText("%.3f", seconds), status, errorType);
}

// The control socket is only asked to close and stays up until the box replies. If no reply comes,
// a running heartbeat goes on ticking, counts the requests left waiting and closes the socket.
void MVInnerNewTolmConnection::disConnect() {
  if (connectSocket_.isConnect()) connectSocket_.tolmDisconnect();
  if (playerConnection && playerConnection->isConnected()) playerConnection->disConnect();
  if (passth_.isConnected()) passth_.disConnect();
}

void MVInnerNewTolmConnection::tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&,
                                                                  const std::string&, uint16_t) {
  connectSocket_.tolmConnect();
}

void MVInnerNewTolmConnection::tolmConnectSocketConnectSucceedReply(MVTolmConnectSocket&) {
  // The box connected last: one without a MAC address leaves none stored.
  auto& store = defaults::UserDefaults::standard();
  if (deviceModel && deviceModel->devicemac)
    store.set("NXHistoricalConnectionMac", *deviceModel->devicemac);
  else
    store.remove("NXHistoricalConnectionMac");
  // Success is reported as soon as the box accepts the session, so the time does not include
  // opening the passthrough connection.
  sendConnectReport("1", std::nullopt);
  passth_.sessionId = sessionId_;
  passth_.connectWithInnerTolmDeviceModel(deviceModel);
}

void MVInnerNewTolmConnection::tolmPassthConnectionDidConnectToDevice(
    MVTolmPassthConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  if (delegate) delegate->innerNewTolmConnectionDidConnectToDevice(*this, deviceModel);
}

// The control socket stays open after a passthrough error; closing it is left to the owner.
void MVInnerNewTolmConnection::tolmPassthConnectionOnError(MVTolmPassthConnection&,
                                                           const LinkError& error) {
  if (delegate) delegate->innerNewTolmConnectionOnError(*this, error);
}

void MVInnerNewTolmConnection::tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError& error) {
  if (delegate) delegate->innerNewTolmConnectionOnError(*this, error);
  // This close keeps a refused /tolm-connect from being handled as accepted, so it must happen
  // within this call and not on a later turn of the queue.
  connectSocket_.disconnectSocket();
}

void MVInnerNewTolmConnection::tolmConnectSocketDisconnectReply(MVTolmConnectSocket&) {
  connectSocket_.disconnectSocket();
}

// Reached after an orderly close and after a lost connection alike; the passthrough connection
// does not outlast the control socket.
void MVInnerNewTolmConnection::tolmBaseSocketDisconnect(MVTolmBaseSocket&) {
  if (delegate) delegate->innerNewTolmConnectionDisConnectToDevice(*this, deviceModel);
  if (passth_.isConnected()) passth_.disConnect();
}

MVTolmConnection::MVTolmConnection(std::shared_ptr<MVTolmService> service,
                                   MVTolmConnectionDelegate* delegate, dispatch::Queue* queue)
    : tolmService(std::move(service)), delegate(delegate), inner_(nullptr, nullptr, queue) {
  inner_.delegate = this;
}

bool MVTolmConnection::isConnected() const { return inner_.isConnected(); }

void MVTolmConnection::connect() { connectToTolmService(tolmService); }

void MVTolmConnection::connectErrorDelegate(const LinkError& error) {
  MIV_ERROR(error.errorInfo);
  if (delegate) delegate->tolmConnectionOnError(*this, error);
}

void MVTolmConnection::connectToTolmService(std::shared_ptr<MVTolmService> service) {
  if (!service) return connectErrorDelegate(connectionError(-2001, "tolmService is nil!"));
  if (isConnected()) disConnect();
  tolmService = std::move(service);
  const MVTolmService& s = *tolmService;
  // Type 1 connects without asking whether the link service is available, 3, 5 and 7 ask first,
  // and 2, 4 and 6 only log. Another type goes by what is present: it connects if the link service
  // is available, stays quiet if isImServiceAvailable holds, and otherwise reports -2002.
  switch (s.serviceType) {
    case 1:
      tolmConnectService(s);
      break;
    case 3:
    case 5:
    case 7:
      if (s.isInnerTolmServiceAvailable()) tolmConnectService(s);
      break;
    case 2:
    case 4:
    case 6:
      MIV_INFO(formatText("service type %llu has no link service",
                          static_cast<unsigned long long>(s.serviceType)));
      break;
    default:
      if (s.isInnerTolmServiceAvailable())
        tolmConnectService(s);
      else if (!s.isImServiceAvailable())
        connectErrorDelegate(connectionError(-2002, "MVTolmServiceType is not correct!"));
      break;
  }
}

// The device needs an apkModel whose vv is above 1: "2" connects, "1" does not. A device turned
// away here gives the owner no callback.
void MVTolmConnection::tolmConnectService(const MVTolmService& service) {
  auto device = service.innerTolmDevice;
  if (!device || !device->apkModel) return;
  if (V(device->apkModel->vv.value_or("")).intValue() > 1) {
    inner_.deviceModel = device;
    inner_.connect();
  }
}

void MVTolmConnection::disConnect() {
  if (inner_.isConnected()) inner_.disConnect();
}

void MVTolmConnection::innerNewTolmConnectionOnError(MVInnerNewTolmConnection&,
                                                     const LinkError& error) {
  if (delegate) delegate->tolmConnectionOnError(*this, error);
}

void MVTolmConnection::innerNewTolmConnectionDidConnectToDevice(
    MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  // The owner is given the service, not the device. tolmService is a public member that may have
  // been cleared, hence the check before it is dereferenced.
  if (delegate && tolmService) delegate->tolmConnectionDidConnectToService(*this, *tolmService);
}

void MVTolmConnection::innerNewTolmConnectionDisConnectToDevice(
    MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {
  if (delegate && tolmService) delegate->tolmConnectionDisConnectToService(*this, *tolmService);
}

}  // namespace casting
