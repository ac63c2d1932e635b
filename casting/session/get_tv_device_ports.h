#pragma once
// NXGetTVDevicePorts: one short request to a receiver box over a fresh TCP
// connection to its link port, and the box's answer to a callback: the
// stream query (ports and capabilities as a property list), the MAC-address
// query, the close-cast notice and the cast-control request. One request at a
// time; every request ends in exactly one result. Runs on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting {

class NXGetTVDevicePorts : private net::TcpSocketDelegate {
 public:
  // 1 success, 0 no connection or closed before a reply, 3 malformed, 4 busy,
  // 5 "401 Bad Request", -1 time-out.
  using Callback = std::function<void(const std::optional<defaults::Value>& info, int64_t result)>;
  // Where the client name comes from, with its built-in value.
  static constexpr const char* kClientNameKey = "NXGetTVDevicePortsClientName";
  static constexpr const char* kDefaultClientName = "velacord";

  static NXGetTVDevicePorts& sharedGetTVDevicePorts();

  static void getTVDevicePortsWithIP(const std::string& ip, int64_t port, bool speakerAudio,
                                     int64_t receivePort, double timeout, Callback callback);
  static void getTVDeviceMacWithIP(const std::string& ip, int64_t port, double timeout,
                                   Callback callback);
  static void closeCastWithNoticeTVWithIP(const std::string& ip, int64_t port, double timeout,
                                          Callback callback);
  static void tolmCastWithIP(const std::string& ip, int64_t port, const defaults::Value& info,
                             double timeout, Callback callback);

  // Cuts whole replies off the front of `buffer` after appending `data`; what
  // is left waits for more.
  static std::vector<std::vector<uint8_t>> takeApartForPacketFromData(
      std::vector<uint8_t>& buffer, const std::vector<uint8_t>& data);
  // The result and dictionary of one reply.
  static std::pair<int64_t, std::optional<defaults::Value>> parseOnePacket(
      const std::vector<uint8_t>& reply);
  // The request text of a type as it goes on the wire.
  std::string requestText() const;

  bool speakerAudio = false;
  int32_t requestType = 0;
  int64_t receivePort = 0;
  defaults::Value dataDic;

 private:
  NXGetTVDevicePorts();
  void start(int32_t type, const std::string& ip, int64_t port, double timeout, Callback callback);
  void finish(const std::optional<defaults::Value>& info, int64_t result);
  void invalidateTimer();
  void socketDidConnect(net::TcpSocket&, const std::string& host, uint16_t port) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code) override;
  net::TcpSocket& socket();

  std::unique_ptr<net::TcpSocket> raopSocket_;
  Callback callback_;
  std::vector<uint8_t> receivedPacketQueue_;
  dispatch::TimerId timeoutTimer_ = 0;
};

}  // namespace casting
