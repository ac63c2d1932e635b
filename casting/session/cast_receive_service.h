#pragma once
// NXCastReceiveService: the small TCP server through which the box of the
// running cast tells this computer that another sender took it over, that the
// cast was stopped on the box, or a measured delay. The box sends short
// request-like texts and never gets an answer; each chunk is recognised alone
// by fixed substrings. Listens on a port the system picks, on all interfaces;
// every callback runs on the main queue.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/tcp_socket.h"

namespace casting {

class NXCastReceiveServiceDelegate {
 public:
  virtual ~NXCastReceiveServiceDelegate() = default;
  virtual void castReceiveServiceReceivedOccupy() {}
  virtual void castReceiveServiceReceivedUserStop() {}
  virtual void respondReceivNetwork(int64_t delay) {}
};

class NXCastReceiveService : private net::TcpSocketDelegate {
 public:
  // What one chunk from a box says.
  struct Event {
    enum class Kind { None, Occupy, UserStop, Delay };
    Kind kind = Kind::None;
    int64_t delay = 0;  // Delay only
    bool operator==(const Event&) const = default;
  };

  static constexpr int kListenAttempts = 5;

  // Listens at once (up to five attempts) on `bindAddress`; onPort() is 0 when
  // every attempt failed. The delegate is not owned and may be null.
  explicit NXCastReceiveService(NXCastReceiveServiceDelegate* delegate,
                                const std::string& bindAddress = "0.0.0.0");
  ~NXCastReceiveService() override;
  NXCastReceiveService(const NXCastReceiveService&) = delete;
  NXCastReceiveService& operator=(const NXCastReceiveService&) = delete;

  uint16_t onPort() const { return onPort_; }
  void setDelegate(NXCastReceiveServiceDelegate* delegate) { delegate_ = delegate; }

  // Only the box being cast to may report; connections from any other
  // address are closed as they arrive. Empty (the start) admits none.
  void setCurrentBoxAddress(std::string address);
  const std::string& currentBoxAddress() const { return currentBox_; }
  size_t connectionCount() const { return clientAry_.size(); }

  // Ends the listening socket's connection when it has one.
  void disconnectTheCurrentNetwork();

  // Recognises one chunk and tells the delegate.
  void parseOnePacket(const std::vector<uint8_t>& packet);
  void respondReceivNetworkPacket(const std::vector<uint8_t>& packet);

  // The recognition rules alone; a chunk that is not UTF-8 says nothing.
  static Event recognise(const std::vector<uint8_t>& packet);
  // The delay of a "time:" report; nullopt without one.
  static std::optional<int64_t> delayOf(const std::string& text);

 private:
  void socketDidAccept(net::TcpSocket& listener, std::unique_ptr<net::TcpSocket> accepted) override;
  void socketDidRead(net::TcpSocket& socket, net::Bytes data, long tag) override;
  void socketDidConnect(net::TcpSocket& socket, const std::string& host, uint16_t port) override;
  void socketDidDisconnect(net::TcpSocket& socket, std::error_code error) override;

  uint16_t onPort_ = 0;
  NXCastReceiveServiceDelegate* delegate_ = nullptr;
  std::unique_ptr<net::TcpSocket> serviceSocket_;
  std::vector<std::unique_ptr<net::TcpSocket>> clientAry_;
  std::string currentBox_;
};

}  // namespace casting
