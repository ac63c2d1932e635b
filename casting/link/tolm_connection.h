/*
 * Stacks the owners of one session: MVTolmConnection holds an inner connection, which holds the
 * control socket and the passthrough connection. Calls go down the stack and events come back up
 * through delegate interfaces with empty default bodies, so an owner overrides what it needs.
 * Delegates are bare pointers and not owned; each must outlive the object it is set on or be
 * cleared first. The queue given at the top is passed down to both connections.
 */
#pragma once
// A link connection to one receiver box: the control socket, which opens the
// session with /tolm-connect, keeps it alive with /tolm-feedback every 5 s and
// closes it with /tolm-disconnect, and the passthrough connection, opened once
// the box has accepted the session. MVTolmConnection wraps it for a
// discovered service and decides by the service's type whether to connect.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "casting/link/passth_connection.h"
#include "casting/link/tolm_base_socket.h"
#include "casting/session/receiver_records.h"

namespace casting {

// These must stay apart from the pairing tags 100 to 102: one socket class handles both kinds, and
// replies are told apart by the awaited tag alone.
inline constexpr int64_t kTagTolmConnect = 200;
inline constexpr int64_t kTagTolmFeedback = 201;
inline constexpr int64_t kTagTolmDisconnect = 202;

class MVTolmConnectSocket;

// Adds the two replies that move the session on to the events of the base. The connect reply is
// also told after a failing status if the owner left the socket open on the error.
class MVTolmConnectSocketConnectionDelegate : public MVTolmBaseSocketConnectionDelegate {
 public:
  virtual void tolmConnectSocketConnectSucceedReply(MVTolmConnectSocket& socket) {}
  virtual void tolmConnectSocketDisconnectReply(MVTolmConnectSocket& socket) {}
};

class MVTolmConnectSocket : public MVTolmBaseSocket {
 public:
  // Together with the limit below, this drops a silent box at the third tick after an unanswered
  // heartbeat, 15 s after that heartbeat went out.
  static constexpr dispatch::Millis kHeartbeatInterval{5000};
  // Ticks whose heartbeat is still unanswered before the session counts as gone.
  static constexpr int kMaxMissedHeartbeats = 3;

  explicit MVTolmConnectSocket(dispatch::Queue* queue = nullptr);
  ~MVTolmConnectSocket() override;

  // Separate from connectionDelegate, which carries the base events; an owner that wants both
  // kinds sets both pointers.
  MVTolmConnectSocketConnectionDelegate* connectDelegate = nullptr;

  void tolmConnect();
  void tolmFeedback();
  void tolmDisconnect();
  bool parseSingleData(const MVWriteSingleData& item) override;
  // True from the handled connect reply until the connection ends, is replaced or is given up.
  bool heartbeatRunning() const { return heartBeatTimer_ != 0; }

  // The JSON body of /tolm-connect.
  std::string connectBody();

 protected:
  void socketDisconnected() override;
  // The old session's heartbeat ends with it: run on, it would close the new one.
  void connectionReplaced() override;

 private:
  void heartBeatTimerSelector();
  void stopHeartbeat();

  // The optional fields are filled by the first connectBody that finds a value and reused
  // afterwards; one still empty is looked up again next time.
  std::optional<std::string> idfa_;
  std::optional<std::string> mobileChannel_;
  std::string sdkVersion_ = "30205";
  std::optional<std::string> deviceModel_;
  dispatch::TimerId heartBeatTimer_ = 0;
  // Cleared by an answer to a heartbeat and at the start of a session, so it counts misses in a
  // row.
  int missedHeartbeats_ = 0;
};

class MVInnerNewTolmConnection;

class MVInnerNewTolmConnectionDelegate {
 public:
  virtual ~MVInnerNewTolmConnectionDelegate() = default;
  virtual void innerNewTolmConnectionOnError(MVInnerNewTolmConnection&, const LinkError&) {}
  // Sent when the passthrough connection is up, which is later than the accepted /tolm-connect.
  virtual void innerNewTolmConnectionDidConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
  // Sent when the control connection ends. It can come without a DidConnect before it, for example
  // when the box refuses the session.
  virtual void innerNewTolmConnectionDisConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) {}
};

// A connection that closes together with the link connection (the media
// player's).
class MVAttachedConnection {
 public:
  virtual ~MVAttachedConnection() = default;
  virtual bool isConnected() const = 0;
  virtual void disConnect() = 0;
};

// The delegate bases are private, so owners cannot call the socket callbacks. Both connections
// point back to this object, which can be neither copied nor moved because its control socket
// cannot.
class MVInnerNewTolmConnection : private MVTolmConnectSocketConnectionDelegate,
                                 private MVTolmPassthConnectionDelegate {
 public:
  explicit MVInnerNewTolmConnection(std::shared_ptr<MVInnerTolmDeviceModel> device = nullptr,
                                    MVInnerNewTolmConnectionDelegate* delegate = nullptr,
                                    dispatch::Queue* queue = nullptr);
  ~MVInnerNewTolmConnection() override;

  void connect();
  void connectWithInnerTolmDeviceModel(std::shared_ptr<MVInnerTolmDeviceModel> device);
  // Does not wait: isConnected can stay true until the box has replied and the TCP connection has
  // ended.
  void disConnect();
  bool isConnected() const;

  // The device connect() uses; connectWithInnerTolmDeviceModel replaces it once the new one has
  // passed its checks.
  std::shared_ptr<MVInnerTolmDeviceModel> deviceModel;
  MVInnerNewTolmConnectionDelegate* delegate;
  // Not owned. disConnect and the destructor call it, so it must be set to null before the
  // player's connection is destroyed.
  MVAttachedConnection* playerConnection = nullptr;
  const std::string& sessionId() const { return sessionId_; }
  MVTolmConnectSocket& tolmConnectSocket() { return connectSocket_; }
  MVTolmPassthConnection& passthConnection() { return passth_; }

 private:
  void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket&, const std::string&, uint16_t) override;
  void tolmBaseSocketDisconnect(MVTolmBaseSocket&) override;
  void tolmBaseSocketOnError(MVTolmBaseSocket&, const LinkError&) override;
  void tolmConnectSocketConnectSucceedReply(MVTolmConnectSocket&) override;
  void tolmConnectSocketDisconnectReply(MVTolmConnectSocket&) override;
  void tolmPassthConnectionOnError(MVTolmPassthConnection&, const LinkError&) override;
  void tolmPassthConnectionDidConnectToDevice(
      MVTolmPassthConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void reportError(const LinkError& error);
  void sendConnectReport(const std::string& status, const std::optional<std::string>& errorType);

  dispatch::Queue& queue_;
  MVTolmConnectSocket connectSocket_;
  MVTolmPassthConnection passth_;
  std::string sessionId_;
  // Queue time at which the latest attempt began, in milliseconds; the usage report measures from
  // it.
  dispatch::Millis startConnectDate_{0};
};

class MVTolmConnection;

class MVTolmConnectionDelegate {
 public:
  virtual ~MVTolmConnectionDelegate() = default;
  virtual void tolmConnectionDidConnectToService(MVTolmConnection&, const MVTolmService&) {}
  virtual void tolmConnectionDisConnectToService(MVTolmConnection&, const MVTolmService&) {}
  virtual void tolmConnectionOnError(MVTolmConnection&, const LinkError&) {}
};

class MVTolmConnection : private MVInnerNewTolmConnectionDelegate {
 public:
  explicit MVTolmConnection(std::shared_ptr<MVTolmService> service = nullptr,
                            MVTolmConnectionDelegate* delegate = nullptr,
                            dispatch::Queue* queue = nullptr);

  void connect();
  void connectToTolmService(std::shared_ptr<MVTolmService> service);
  void disConnect();
  bool isConnected() const;

  // The service of the latest attempt. The connect and disconnect callbacks hand it out and stay
  // silent while it is null.
  std::shared_ptr<MVTolmService> tolmService;
  MVTolmConnectionDelegate* delegate;
  MVInnerNewTolmConnection& innerNewTolmConnection() { return inner_; }

 private:
  void tolmConnectService(const MVTolmService& service);
  void innerNewTolmConnectionOnError(MVInnerNewTolmConnection&, const LinkError&) override;
  void innerNewTolmConnectionDidConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void innerNewTolmConnectionDisConnectToDevice(
      MVInnerNewTolmConnection&, const std::shared_ptr<MVInnerTolmDeviceModel>&) override;
  void connectErrorDelegate(const LinkError& error);

  // Being the last member it is destroyed first, while tolmService and delegate, which its
  // callbacks use, still exist.
  MVInnerNewTolmConnection inner_;
};

}  // namespace casting
