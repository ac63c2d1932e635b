/*
 * Drives two sockets through a fixed handshake in which each reply starts the next step. The
 * control socket connects, asks for the player information, sets up and is verified; then the
 * event socket connects, sets up, is verified and asks for the play events. The delegate hears of
 * a connection when that last request is answered. Both sockets report to the same private
 * overrides, which tell them apart by address.
 */
#include "casting/link/player_connection.h"

#include "casting/session/miv_log.h"

namespace casting {

MVTolmPlayerConnection::MVTolmPlayerConnection(std::shared_ptr<MVInnerTolmDeviceModel> device,
                                               MVTolmPlayerConnectionDelegate* delegate,
                                               dispatch::Queue* queue)
    : deviceModel(std::move(device)), delegate(delegate), positive_(queue), reverse_(queue) {
  // Both delegate kinds share one base; either path reaches the same overrides.
  positive_.connectionDelegate = static_cast<MVTolmPositiveSocketConnectionDelegate*>(this);
  positive_.positiveDelegate = this;
  reverse_.connectionDelegate = static_cast<MVTolmReverseSocketConnectionDelegate*>(this);
  reverse_.reverseDelegate = this;
}

MVTolmPlayerConnection::~MVTolmPlayerConnection() {
  // The pointers are cleared before disConnect(), so closing the sockets cannot call back into an
  // object that is being destroyed.
  positive_.connectionDelegate = nullptr;
  positive_.positiveDelegate = nullptr;
  reverse_.connectionDelegate = nullptr;
  reverse_.reverseDelegate = nullptr;
  disConnect();
}

void MVTolmPlayerConnection::reportError(const LinkError& error) {
  MIV_ERROR(formatText("player connection: %lld %s", static_cast<long long>(error.code),
                       error.errorInfo.c_str()));
  if (delegate) delegate->tolmPlayerConnectionOnError(*this, error);
}

void MVTolmPlayerConnection::connect() { connectWithInnerTolmDeviceModel(deviceModel); }

void MVTolmPlayerConnection::connectWithInnerTolmDeviceModel(
    std::shared_ptr<MVInnerTolmDeviceModel> device) {
  // A device with at least one service record is stored before it is checked. A device refused as
  // too old therefore still becomes deviceModel, and its connect report has a start time.
  if (device && (device->apkModel || device->sdkModel)) {
    startConnectDate_ = std::chrono::steady_clock::now();
    deviceModel = device;
  }
  const MediaConnectCheck check = checkMediaDevice(device);
  if (check.error) {
    reportError(*check.error);
    if (check.olderDevice) reportOlderDeviceConnect(startConnectDate_);
    return;
  }
  // No error and not connectable is the case of an SDK-only device at version 3.0 or later: the
  // call ends here without a callback.
  if (!check.connectable) return;
  if (isConnected()) disConnect();
  // The ids are copied at each connect, so a change to them afterwards reaches the sockets with
  // the next connect.
  for (MVTolmBaseSocket* s :
       {static_cast<MVTolmBaseSocket*>(&positive_), static_cast<MVTolmBaseSocket*>(&reverse_)}) {
    s->sessionId = sessionId;
    s->screenCode = screenCode;
  }
  positive_.uuid = uuId;
  reverse_.uuid = uuId;
  // connectable implies an app-service record, so apkModel can be dereferenced here.
  positive_.connectToServerWithIp(device->ipAddress.value_or(""), device->apkModel->tolmport);
}

bool MVTolmPlayerConnection::isConnected() const {
  return reverse_.isConnect() && positive_.isConnect();
}

void MVTolmPlayerConnection::disConnect() {
  // Each socket is tested by itself, because a failed handshake can leave just one of them open.
  if (positive_.isConnect()) positive_.disconnectSocket();
  if (reverse_.isConnect()) reverse_.disconnectSocket();
}

void MVTolmPlayerConnection::tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket& socket,
                                                                const std::string&, uint16_t) {
  if (&socket == &positive_)
    positive_.tolmPlayerInfo();
  else
    reverse_.tolmSetup();
}

void MVTolmPlayerConnection::tolmPositiveSocketPlayerInfoReply(MVTolmPositiveSocket&,
                                                               const defaults::Value& reply) {
  // The event socket is not connected yet, but it never asks for the player information itself, so
  // it gets its versions here, before its own setup.
  applyPlayerVersions(reply, deviceModel.get(), {&positive_, &reverse_});
  positive_.tolmSetup();
}

void MVTolmPlayerConnection::tolmBaseSocketVerifySecondReply(MVTolmBaseSocket& socket) {
  if (&socket == &positive_) {
    if (deviceModel && deviceModel->apkModel)
      reverse_.connectToServerWithIp(deviceModel->ipAddress.value_or(""),
                                     deviceModel->apkModel->tolmport);
  } else {
    reverse_.tolmReverse();
  }
}

void MVTolmPlayerConnection::tolmReverseSocketReverseReply(MVTolmReverseSocket&,
                                                           const defaults::Value&) {
  if (delegate) delegate->tolmPlayerConnectionDidConnectToDevice(*this, deviceModel);
}

void MVTolmPlayerConnection::tolmBaseSocketDisconnect(MVTolmBaseSocket& socket) {
  // Only the control socket's end is reported.
  if (&socket == &positive_ && delegate)
    delegate->tolmPlayerConnectionDisConnectToDevice(*this, deviceModel);
}

void MVTolmPlayerConnection::tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError& error) {
  if (delegate) delegate->tolmPlayerConnectionOnError(*this, error);
  disConnect();
}

}  // namespace casting
