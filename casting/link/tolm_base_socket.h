#pragma once
// MVTolmBaseSocket: one TCP connection to one port of a receiver box. It
// queues outgoing requests and keeps exactly one waiting for its reply (the
// reply tag), cuts complete replies out of the byte stream, checks their
// status, runs the three-step pairing and, once paired, seals every message
// it sends and opens every frame it receives. Subclasses add the requests and
// reply handlers of their channel by overriding parseSingleData.
//
// Everything runs on the socket's queue (the main queue unless given): the
// TCP callbacks arrive there and callers must call in from there too.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "casting/link/link_error.h"
#include "casting/link/link_message.h"
#include "casting/link/pairing.h"
#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting {

class MVTolmBaseSocket;

// The owner of a socket. Every call is optional.
class MVTolmBaseSocketConnectionDelegate {
 public:
  virtual ~MVTolmBaseSocketConnectionDelegate() = default;
  // The TCP connection is up and the pairing state has been reset.
  virtual void tolmBaseSocketConnectSucceedToHost(MVTolmBaseSocket& socket, const std::string& host,
                                                  uint16_t port) {}
  // The TCP connection has ended, for any reason.
  virtual void tolmBaseSocketDisconnect(MVTolmBaseSocket& socket) {}
  virtual void tolmBaseSocketOnError(MVTolmBaseSocket& socket, const LinkError& error) {}
  // Pairing has finished; the channel is sealed from the next message on.
  virtual void tolmBaseSocketVerifySecondReply(MVTolmBaseSocket& socket) {}
};

// The User-Agent text every request carries; the media key derives from it.
inline constexpr const char* kTolmUserAgent = "Glimmer5,0/500.0";

// Reply tags of the pairing.
inline constexpr int64_t kTagTolmSetup = 100;
inline constexpr int64_t kTagTolmVerify = 101;
inline constexpr int64_t kTagTolmVerifySecond = 102;

class MVTolmBaseSocket : public net::TcpSocketDelegate {
 public:
  static constexpr dispatch::Millis kConnectTimeout{10000};
  static constexpr dispatch::Millis kWriteTimeout{15000};

  explicit MVTolmBaseSocket(dispatch::Queue* queue = nullptr);
  ~MVTolmBaseSocket() override;
  MVTolmBaseSocket(const MVTolmBaseSocket&) = delete;
  MVTolmBaseSocket& operator=(const MVTolmBaseSocket&) = delete;

  // Connection, called by owners.
  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectSocket();
  bool isConnect() const;

  // Set by owners before connecting or pairing.
  std::string sessionId;
  std::string screenCode;
  int64_t atvInt = 0;
  int64_t etvInt = 0;
  int64_t htvInt = 0;
  MVTolmBaseSocketConnectionDelegate* connectionDelegate = nullptr;

  const std::string& ipAddress() const { return ipAddress_; }
  int64_t port() const { return port_; }
  int64_t waitReplyTag() const { return waitReplyTag_; }
  bool isEncrypted() const { return decrypt_ctx_ != nullptr; }
  size_t queuedCount() const { return writeSingleDataQueue_.size(); }

  // Pairing: owners call tolmSetup; the other two chain by themselves.
  void tolmSetup();
  void tolmVerify();
  void tolmVerifySecond();

  // Requests, used by subclasses when they build one.
  std::string getHeadBasicKeyValue();
  std::optional<Bytes> dataWithPropertyList(const std::optional<defaults::Value>& dictionary);
  void addSingleDataMayEncryptHandleToQueueSend(MVWriteSingleData item);
  void trySendQueueData();
  void sendData(const Bytes& data, int64_t tag);
  // Queues the "200 OK" answer to a request of the box.
  void tolmCommandReply();

  // Receiving.
  void takeApartForPacketFromData(const Bytes& data);
  // Checks the status of a reply, reporting a failing one, and handles the
  // pairing tags when it passed. Returns whether it passed: a reply with
  // status 200 or 101, or a request of the box (which has no status).
  // Overrides call this first and then handle their own tags whatever the
  // status was, by the tag still awaited (an owner that closed the socket on
  // the error has cleared it).
  virtual bool parseSingleData(const MVWriteSingleData& item);
  bool responseTolmHttpStatus(int64_t code, const std::string& text);

  // The head text of a received message, for overrides.
  static std::optional<std::string> headOf(const MVWriteSingleData& item);

 protected:
  dispatch::Queue& queue() const { return queue_; }
  const std::string& hid();
  const std::string& cu();
  void reportError(const LinkError& error);
  // The TCP connection ended. The base version tells the delegate.
  virtual void socketDisconnected();
  // A new connection starts in place of the one before, whose end is never told (the
  // delegate would take it for the end of the new one): what belonged to the old connection
  // ends here.
  virtual void connectionReplaced() {}

  void socketDidConnect(net::TcpSocket& socket, const std::string& host, uint16_t port) override;
  void socketDidDisconnect(net::TcpSocket& socket, std::error_code error) override;
  void socketDidRead(net::TcpSocket& socket, net::Bytes data, long tag) override;

 private:
  void responseTolmSetupSingleData(const MVWriteSingleData& item);
  void responseTolmVerifySingleData(const MVWriteSingleData& item);
  void responseTolmVerifySecondSingleData(const MVWriteSingleData& item);
  void queuePairingRequest(const char* requestLine, const std::optional<Bytes>& body, int64_t tag);
  void shakeHandsFailed();
  bool encryptHandleWithData(MVWriteSingleData& item);
  bool dencryptVerifyHandleWithData(MVWriteSingleData& item);
  void cleanAllParam();
  void initShakeHandsEcryptParam();
  void releaseShakeHandsEcryptParam();
  net::TcpSocket& asyncSocket();

  dispatch::Queue& queue_;
  std::unique_ptr<PairSession> pairSessionRef_;
  std::unique_ptr<SrpAuthSession> srpAuthSession_;
  ChachaContext ecrypt_ctx_;
  ChachaContext decrypt_ctx_;
  std::string ipAddress_;
  int64_t port_ = 0;
  int64_t waitReplyTag_ = 0;
  std::unique_ptr<net::TcpSocket> asyncScoket_;
  Bytes receivedPacketQueue_;
  bool frameUnopened_ = false;  // a received frame failed to open
  std::deque<MVWriteSingleData> writeSingleDataQueue_;
  std::optional<std::string> hid_;
  std::optional<std::string> cu_;
  int64_t cseq_ = 0;
};

}  // namespace casting
