#pragma once
// The share protocol's session layer: opens and closes the session with the
// media server, turns every received packet into a ProtoHost call on the main
// dispatch queue, answers the connection's heartbeat ticks, and sends frames
// (cut into parts of at most 61,440 bytes), directed commands and broadcasts.
// Always owned through a shared pointer.
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>

#include "qemedia/core/conf_delegate.h"
#include "qemedia/net/server_session.h"
#include "qemedia/proto/proto_packet.h"

namespace qemedia {

// Results of the senders.
constexpr int kSent = 0;
constexpr int kRefused = 5;
constexpr int kBadArgument = 22;
constexpr int kNotJoined = 57;

class ProtoChannel : public net::IEvtCallback, public std::enable_shared_from_this<ProtoChannel> {
 public:
  // host: not owned; must outlive the channel's main-thread events.
  explicit ProtoChannel(ProtoHost* host);
  ~ProtoChannel() override;

  // Main thread. serverAddress: the IPv4 address (network order) in bits
  // 32-63, the port (network order) in bits 0-15. Returns 0; the session is
  // established when the server accepts the join.
  int createSession(uint32_t conferenceId, uint64_t serverAddress, uint32_t userId);
  void close();
  bool established() const { return established_; }

  // Sharer thread.
  int setFrameInfo(uint16_t width, uint16_t height, uint8_t bitsPerPixel, uint8_t depth);
  int sendFrame(const uint8_t* data, uint32_t length, bool keyFrame);
  int notifyStopSharing();
  uint64_t bytesSent() const { return bytesSent_; }

  // Main thread (the viewer).
  int sendKey(uint32_t keysym, uint8_t down, uint32_t sharerId);
  int sendMouse(uint16_t x, uint16_t y, uint32_t value, uint32_t sharerId);
  int requestKeyFrame(uint32_t sharerId);
  int querySharer();

  int sendCommand(const uint8_t* body, uint32_t length, uint8_t subCode, uint32_t target);
  int broadcastCMD(const uint8_t* body, uint32_t length, uint8_t subCode);
  int sendFramePart(const proto::FrameHdr* header, const uint8_t* data, uint32_t length);

  // IEvtCallback, on the connection's threads.
  void onAsyncNotify(const uint8_t* data, uint32_t length) override;
  void onAsyncError(uint32_t code) override;
  void onAsyncNetworkEvent(uint32_t event, uint32_t code) override;
  void sendHeartBeat() override;

 private:
  // Runs `handle` on the main queue if this channel and the connection the
  // event came from are still there.
  template <typename Fn>
  void toMainQueue(Fn handle);
  void handleNotify(const uint8_t* data, size_t length);
  void handleError(uint32_t code);
  void handleNetworkEvent(uint32_t event, uint32_t code);
  void fail(uint32_t code);
  int hand(std::vector<uint8_t> packet);

  std::unique_ptr<net::ServerSession> connection_;
  proto::ProtoPacket packet_;
  proto::FrameHdr frameHeader_;
  uint32_t frameCounter_ = 0;
  std::atomic<bool> established_{false};
  ProtoHost* host_;
  std::atomic<uint64_t> bytesSent_{0};
  // Which connection events belong to: a new connection or a close moves it on.
  std::atomic<uint64_t> generation_{0};
  std::minstd_rand random_;
};

}  // namespace qemedia
