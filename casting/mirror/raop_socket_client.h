#pragma once
// RaopSocketClient: the control side of an RAOP-style stream set-up with a
// box, RTSP/1.0 over TCP: stream and display information, an announcement of
// a plain AAC-ELD stream (SDP), the audio and video SETUPs, RECORD and the
// volume, then OPTIONS every 3 s until four go unanswered. What the box
// returns (stream information, audio ports) goes to the delegate, which sends
// any media itself. Everything runs on the main queue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/defaults/property_list.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting {

class RaopSocketClientDelegate {
 public:
  virtual ~RaopSocketClientDelegate() = default;
  virtual void connectSucceedToHost(const std::string& host, uint16_t port) {}
  virtual void disconnect() {}
  virtual void responseStreamInfoDic(const defaults::Value& dic) {}
  // "serverPort", "timingPort", "controlPort" as numbers.
  virtual void responseAudioInfoDic(const defaults::Value& dic) {}
  virtual void responseCastingOccupy(bool occupied) {}
};

class RaopSocketClient : private net::TcpSocketDelegate {
 public:
  static constexpr dispatch::Millis kKeepAlive{3000};
  static constexpr int64_t kMissedKeepAlives = 4;

  // Callbacks and the keep-alive timer on `queue`; null is the main queue.
  explicit RaopSocketClient(dispatch::Queue* queue = nullptr);
  ~RaopSocketClient() override;

  bool isOpenUdpSend = false;
  bool isOccupyCast = false;
  RaopSocketClientDelegate* delegate = nullptr;
  std::string ipAddress;
  std::string deviceMac;
  std::string clientName;
  std::string sessionId, mobileChannel, devicesDicStr, urlId;
  std::string sampleRate, channels, sampleFmt;
  int64_t receiveEventPort = 0;
  int64_t defVolume = 0;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectTheCurrentNetwork();
  bool isConnect() const;
  void sendData(std::vector<uint8_t> data, int64_t tag);

  void getStream();
  void getInfo();
  void options();
  void announce();
  void setupAudio();
  void setupVideo();
  void record();
  void flush();
  void setParameter();
  void tearDown();

  void takeApartForPacketFromData(const std::vector<uint8_t>& data);
  void parseOnePacket(const std::vector<uint8_t>& reply);
  void responseStream(const std::vector<uint8_t>& reply);
  void responseInfo(const std::vector<uint8_t>& reply);
  void responseSetupAudio(const std::vector<uint8_t>& reply);
  // The audio ports of a SETUP reply's Transport head; null when none is set.
  static std::optional<defaults::Value> audioPorts(const std::vector<uint8_t>& reply);
  // The announcement's SDP body.
  static std::string sdp(const std::string& ip);

  const std::string& sendCommand() const { return sendCommand_; }
  int64_t heartBeatCount() const { return heartBeatCount_; }
  bool keepsAlive() const { return optionsTimer_ != 0; }

 private:
  void socketDidConnect(net::TcpSocket&, const std::string& host, uint16_t port) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code) override;
  void send(const std::string& command, const std::string& text);
  void stopKeepAlive();
  void keepAlive();
  std::string userAgentLine() const;
  std::string streamRequest(const std::string& method, const std::string& path,
                            const std::string& transport, const std::string& extra) const;

  dispatch::Queue& queue_;
  std::unique_ptr<net::TcpSocket> asyncScoket_;
  std::vector<uint8_t> receivedPacketQueue_;
  std::string sendCommand_;
  dispatch::TimerId optionsTimer_ = 0;
  int64_t heartBeatCount_ = 0;
  std::shared_ptr<RaopSocketClient*> self_ = std::make_shared<RaopSocketClient*>(this);
};

}  // namespace casting
