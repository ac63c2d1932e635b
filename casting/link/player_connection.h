#pragma once
// MVTolmPlayerConnection: the media player's own pair of link sockets to a
// box for one play: the player control socket reads the player information
// and pairs, then the reverse event socket connects to the same port, pairs
// and asks for the play events. Any error of either socket closes the pair.
// Everything runs on the sockets' queue.
#include <chrono>
#include <memory>
#include <string>

#include "casting/link/passth_connection.h"
#include "casting/link/positive_socket.h"
#include "casting/link/tolm_connection.h"

namespace casting {

class MVTolmPlayerConnection;

class MVTolmPlayerConnectionDelegate {
 public:
  virtual ~MVTolmPlayerConnectionDelegate() = default;
  virtual void tolmPlayerConnectionOnError(MVTolmPlayerConnection&, const LinkError&) {}
  virtual void tolmPlayerConnectionDidConnectToDevice(
      MVTolmPlayerConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
  virtual void tolmPlayerConnectionDisConnectToDevice(
      MVTolmPlayerConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
};

class MVTolmPlayerConnection : public MVAttachedConnection,
                               private MVTolmPositiveSocketConnectionDelegate,
                               private MVTolmReverseSocketConnectionDelegate {
 public:
  explicit MVTolmPlayerConnection(std::shared_ptr<MVInnerTolmDeviceModel> device = nullptr,
                                  MVTolmPlayerConnectionDelegate* delegate = nullptr,
                                  dispatch::Queue* queue = nullptr);
  ~MVTolmPlayerConnection() override;

  void connect();
  void connectWithInnerTolmDeviceModel(std::shared_ptr<MVInnerTolmDeviceModel> device);
  void disConnect() override;
  // Both sockets are connected.
  bool isConnected() const override;

  std::shared_ptr<MVInnerTolmDeviceModel> deviceModel;
  MVTolmPlayerConnectionDelegate* delegate;
  std::string sessionId;
  std::string uuId;
  std::string screenCode;
  MVTolmPositiveSocket& tolmPositiveSocket() { return positive_; }
  MVTolmReverseSocket& tolmReverseSocket() { return reverse_; }

 private:
  void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&, const std::string&, uint16_t) override;
  void tolmBaseSocketDisconnect(MVTolmBaseSocket&) override;
  void tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError&) override;
  void tolmBaseSocketVerifySecondReply(MVTolmBaseSocket&) override;
  void tolmPositiveSocketPlayerInfoReply(MVTolmPositiveSocket&, const defaults::Value&) override;
  void tolmReverseSocketReverseReply(MVTolmReverseSocket&, const defaults::Value&) override;
  void reportError(const LinkError& error);

  MVTolmPositiveSocket positive_;
  MVTolmReverseSocket reverse_;
  std::chrono::steady_clock::time_point startConnectDate_;
};

}  // namespace casting
