#pragma once
// The older screen-mirroring transport, sender side: MirrorVideoSocket opens
// a TCP connection to the box's mirroring port, fetches the stream
// description ("GET /stream.xml"), announces the stream ("POST /stream") and
// then lets its delegate write the video itself; MirrorAudioSocket is a bound
// UDP socket associated with the box's audio port. Neither frames, encrypts
// or paces what it is given. Callbacks and delegate calls on the main queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"

namespace casting {

// The texts that name this sender to a box.
struct MirrorSenderIdentity {
  std::string clientName = "velacord";
  std::string userAgent = "VelacordMirror/1.1";
  std::string brand = "Velacord";
  std::string product = "Velacord";
  // The instance id of the RAOP client's "Client-Instance" lines.
  std::string clientInstance = "56B29BB6CB904862";
  static MirrorSenderIdentity& current();
};

class MirrorVideoSocket;

class MirrorVideoSocketDelegate {
 public:
  virtual ~MirrorVideoSocketDelegate() = default;
  // The stream is announced; `dic` is the box's stream description, if any.
  virtual void canSendVideoDataMirrorVideoSocket(MirrorVideoSocket&,
                                                 const std::optional<defaults::Value>& dic) {}
  virtual void disconnect() {}
};

class MirrorVideoSocket : private net::TcpSocketDelegate {
 public:
  // Callbacks on `queue`; null is the main queue.
  explicit MirrorVideoSocket(dispatch::Queue* queue = nullptr);
  ~MirrorVideoSocket() override;

  MirrorVideoSocketDelegate* delegate = nullptr;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectTheCurrentNetwork();
  bool isConnect() const;
  // From any thread: the write is queued on the socket's queue, after the
  // writes queued before it, and goes out if the socket is connected then.
  void sendData(std::vector<uint8_t> data, int64_t tag);
  void getStreamXml();
  void postStream();
  const std::string& sendCommand() const { return sendCommand_; }

  // Reassembly of the box's replies, and their routing by the last request.
  void takeApartForPacketFromData(const std::vector<uint8_t>& data);
  void parseOnePacket(const std::vector<uint8_t>& reply);
  void responseStreamXml(const std::vector<uint8_t>& reply);
  // The stream description of a reply; none unless it is an XML property
  // list dictionary of type "text/x-apple-plist+xml".
  static std::optional<defaults::Value> streamDescription(const std::vector<uint8_t>& reply);
  size_t buffered() const { return receivedPacketQueue_.size(); }

 private:
  void socketDidConnect(net::TcpSocket&, const std::string& host, uint16_t port) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code) override;
  void send(const std::string& command, const std::string& text);

  dispatch::Queue& queue_;
  std::unique_ptr<net::TcpSocket> asyncScoket_;
  std::vector<uint8_t> receivedPacketQueue_;
  std::string sendCommand_;
  // Cleared on destruction, so writes still queued find the socket gone.
  std::shared_ptr<MirrorVideoSocket*> self_ = std::make_shared<MirrorVideoSocket*>(this);
};

class MirrorAudioSocket : private net::UdpSocketDelegate {
 public:
  explicit MirrorAudioSocket(dispatch::Queue* queue = nullptr);
  ~MirrorAudioSocket() override;

  std::string ipAddress;
  int64_t port = 0;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectTheCurrentNetwork();
  bool isConnect() const;
  // From any thread, queued on the socket's queue as the video socket's writes are.
  void sendData(std::vector<uint8_t> data, int64_t tag);

 private:
  dispatch::Queue& queue_;
  std::unique_ptr<net::UdpSocket> asyncScoket_;
  std::shared_ptr<MirrorAudioSocket*> self_ = std::make_shared<MirrorAudioSocket*>(this);
};

}  // namespace casting
