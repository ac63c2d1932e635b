/*
 * Each step here is a socket callback that sends the next request: connect asks for player
 * information, that reply starts pairing, the second verify reply creates the AES session and asks
 * for video, and a usable video reply opens the video socket and asks for audio. A reply that does
 * not fit ends the chain where it stands. The delegate hears of a connection when the video socket
 * is up, not the control socket. Taking down is chained in the same way, video first and then
 * audio, with strongDisConnect as the step that closes whatever is still open.
 */
#include "casting/link/cast_connection.h"

#include <cmath>
#include <cstdlib>

#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "casting/session/usage_reporter.h"
#include "platform/defaults/user_defaults.h"

namespace casting {

// Reads the first entry only. A reply with streams [{type: 97, data-port: 7000}] gives {97, 7000};
// a missing or empty list gives {0, 0}, which both SETUP handlers turn away because of the port.
std::pair<int64_t, int64_t> MVTolmCastConnection::setupReplyStream(const defaults::Value& reply) {
  const defaults::Value* streams = reply.find("streams");
  if (!streams || !streams->array() || streams->array()->empty()) return {0, 0};
  const defaults::Value& first = streams->array()->front();
  const defaults::Value* type = first.find("type");
  const defaults::Value* port = first.find("data-port");
  return {type ? type->intValue() : 0, port ? port->intValue() : 0};
}

// queue_ is a reference and the sockets get its address, so it is declared before them and a queue
// passed in must outlive the connection.
MVTolmCastConnection::MVTolmCastConnection(std::shared_ptr<MVInnerTolmDeviceModel> device,
                                           MVTolmCastConnectionDelegate* delegate,
                                           dispatch::Queue* queue)
    : deviceModel(std::move(device)),
      delegate(delegate),
      queue_(queue ? *queue : dispatch::mainQueue()),
      positive_(&queue_),
      video_(this, &queue_),
      audio_(&queue_) {
  positive_.connectionDelegate = this;
  positive_.positiveDelegate = this;
}

MVTolmCastConnection::~MVTolmCastConnection() {
  // The sockets tell a connection that is going nothing more; the box still
  // hears the video TEARDOWN while the control socket is up, and the sockets
  // close as they go.
  positive_.connectionDelegate = nullptr;
  positive_.positiveDelegate = nullptr;
  video_.delegate = nullptr;
  // With the delegates cleared, no reply can lead on to the audio TEARDOWN or call into a
  // half-destroyed object.
  disConnect();
}

// Tells the delegate but leaves the sockets alone, unlike the socket error handlers, which also
// disconnect.
void MVTolmCastConnection::reportError(int64_t code, const std::string& info) {
  const LinkError error = connectionError(code, info);
  MIV_ERROR(formatText("cast connection: %lld %s", static_cast<long long>(code), info.c_str()));
  if (delegate) delegate->tolmCastConnectionOnError(*this, error);
}

void MVTolmCastConnection::connect() { connectWithInnerTolmDeviceModel(deviceModel); }

void MVTolmCastConnection::connectWithInnerTolmDeviceModel(
    std::shared_ptr<MVInnerTolmDeviceModel> device) {
  // A device with neither model is still checked below, but it does not replace the stored
  // deviceModel or restart the clock.
  if (device && (device->apkModel || device->sdkModel)) {
    startConnectDate_ = std::chrono::steady_clock::now();
    deviceModel = device;
  }
  const MediaConnectCheck check = checkMediaDevice(device);
  if (check.error) {
    reportError(check.error->code, check.error->errorInfo);
    if (check.olderDevice) reportOlderDeviceConnect(startConnectDate_);
    return;
  }
  // Neither an error nor connectable: the call ends without telling the delegate.
  if (!check.connectable) return;
  if (isConnected()) disConnect();
  // The ids are handed over at each connect, so a change to the public fields takes effect with
  // the next one.
  positive_.sessionId = sessionId;
  positive_.uuid = uuId;
  positive_.screenCode = screenCode;
  positive_.connectToServerWithIp(device->ipAddress.value_or(""), device->apkModel->tolmport);
}

bool MVTolmCastConnection::isConnected() const { return positive_.isConnect(); }

void MVTolmCastConnection::tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&, const std::string&,
                                                              uint16_t) {
  positive_.tolmPlayerInfo();
}

void MVTolmCastConnection::tolmPositiveSocketPlayerInfoReply(MVTolmPositiveSocket&,
                                                             const defaults::Value& reply) {
  // A null reply keeps the player information of an earlier one; pairing goes ahead either way.
  if (!reply.isNull()) playerInfo_ = reply;
  applyPlayerVersions(reply, deviceModel.get(), {&positive_});
  positive_.tolmSetup();
}

// The session is built outside the lock, which then covers just the pointer change. When none can
// be made, the previous one stays.
void MVTolmCastConnection::initIDataAesSessionWith(const std::string& streamTime) {
  auto session = MediaAesSession::fromStreamTime(streamTime, kTolmUserAgent);
  if (!session) return;
  std::lock_guard lock(sessionMutex_);
  session_ = std::move(session);
}

void MVTolmCastConnection::tolmBaseSocketVerifySecondReply(MVTolmBaseSocket&) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Whole seconds, rounded to the nearest: 1700000000.6 becomes "1700000001". The same text makes
  // the session and goes into the video request, so the two cannot differ.
  const std::string streamTime = formatText("%.0f", std::chrono::duration<double>(now).count());
  initIDataAesSessionWith(streamTime);
  const int64_t eventPort = defaults::UserDefaults::standard().integer("receiveServiceOnPort");
  positive_.tolmSetupRtspVideoEventPort(eventPort, streamTime);
}

void MVTolmCastConnection::tolmPositiveSocketSetupVideoReply(MVTolmPositiveSocket&,
                                                             const defaults::Value& reply) {
  MIV_INFO("setupVideoReply:" + toJsonText(reply, false).value_or(""));
  const auto [type, port] = setupReplyStream(reply);
  if (type != 97 || port == 0) return;
  video_.connectToServerWithIp(deviceModel->ipAddress.value_or(""), port);
  // Audio is requested right away, without waiting for the video socket to connect.
  positive_.tolmSetupRtspAudio();
}

void MVTolmCastConnection::tolmPositiveSocketSetupAudioReply(MVTolmPositiveSocket&,
                                                             const defaults::Value& reply) {
  MIV_INFO("setupAudioReply:" + toJsonText(reply, false).value_or(""));
  const auto [type, port] = setupReplyStream(reply);
  if (type != 96 || port == 0) return;
  audio_.connectToServerWithIp(deviceModel->ipAddress.value_or(""), port);
}

void MVTolmCastConnection::tolmVideoSocketConnectSucceedToHost(MVTolmVideoSocket&,
                                                               const std::string&, uint16_t) {
  if (delegate) delegate->tolmCastConnectionDidConnectToDevice(*this, deviceModel);
}

void MVTolmCastConnection::tolmVideoSocketDisconnect(MVTolmVideoSocket&) {
  if (delegate) delegate->tolmCastConnectionDisConnectToDevice(*this, deviceModel);
}

void MVTolmCastConnection::tolmVideoSocketOnError(MVTolmVideoSocket&, const LinkError& error) {
  if (delegate) delegate->tolmCastConnectionOnError(*this, error);
  disConnect();
}

// The delegate hears the error first, while deviceModel and the session are still in place.
void MVTolmCastConnection::tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError& error) {
  if (delegate) delegate->tolmCastConnectionOnError(*this, error);
  disConnect();
}

void MVTolmCastConnection::disConnect() {
  // The sockets close when the box has answered both TEARDOWNs.
  if (!positive_.isConnect()) return strongDisConnect();
  positive_.tolmDisconnectVideo();
}

// The control socket may have dropped since the request; then no audio reply could come, so
// everything is closed at once.
void MVTolmCastConnection::tolmPositiveSocketReplyDisconnectVideo(MVTolmPositiveSocket&) {
  if (positive_.isConnect())
    positive_.tolmDisconnectAudio();
  else
    strongDisConnect();
}

void MVTolmCastConnection::tolmPositiveSocketReplyDisconnectAudio(MVTolmPositiveSocket&) {
  strongDisConnect();
}

void MVTolmCastConnection::strongDisConnect() {
  if (positive_.isConnect()) positive_.disconnectSocket();
  if (video_.isConnect()) video_.disconnectSocket();
  if (audio_.isConnect()) audio_.disconnectSocket();
  releaseEcryptParam();
}

// The pointer is swapped out under the lock and released after it, so the encoder's queue never
// waits for a session's destruction. A session the encoder still holds lives until it lets go.
void MVTolmCastConnection::releaseEcryptParam() {
  std::shared_ptr<MediaAesSession> dropped;
  {
    std::lock_guard lock(sessionMutex_);
    dropped.swap(session_);
  }
}

}  // namespace casting
