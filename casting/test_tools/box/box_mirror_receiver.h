#pragma once
// The box's media side of a mirror: a TCP listener for the video data port
// that cuts mirror frames out of the stream and undoes the key frames' CBC
// chain with the media key derived from the stream time, and a UDP port that
// takes the RTP audio packets. It runs on the box's queue.
#include <mbedtls/aes.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "casting/mirror/mirror_frame.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"

namespace casting::box {

struct BoxVideoFrame {
  MirrorFrameHeader header;
  std::vector<uint8_t> payload;  // plain again for key frames
  bool keyFrame = false;
};

struct BoxAudioPacket {
  uint16_t sequence = 0;
  uint32_t timeStamp = 0;
  std::vector<uint8_t> payload;
};

class BoxMirrorReceiver : private net::TcpSocketDelegate, private net::UdpSocketDelegate {
 public:
  // Bytes a sender may leave unread in the video stream.
  static constexpr size_t kMaxBuffer = MirrorFrame::kHeaderSize + MirrorFrame::kMaxPayload;
  static constexpr size_t kMaxKept = 512;

  BoxMirrorReceiver(dispatch::Queue& queue, std::string host, uint8_t mediaKeyMask);
  ~BoxMirrorReceiver() override;

  // The video stream of a SETUP: the key and vector from the stream time and
  // the User-Agent text; returns the data port, 0 on failure.
  uint16_t setupVideo(const std::string& streamTime, const std::string& userAgent);
  uint16_t setupAudio();
  void teardownVideo();
  void teardownAudio();

  const std::vector<BoxVideoFrame>& videoFrames() const { return frames_; }
  const std::vector<BoxAudioPacket>& audioPackets() const { return packets_; }
  // The last codec data record's parameter sets.
  const std::optional<AvcParameterSets>& parameterSets() const { return parameterSets_; }
  // Streams that broke the frame format and were closed.
  int badStreams() const { return badStreams_; }
  bool videoConnected() const { return connection_ != nullptr; }

 private:
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code) override;
  void udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> datagram, const std::string&,
                           uint16_t) override;
  bool cutFrames();
  void decryptKeyFrame(std::vector<uint8_t>& payload);

  dispatch::Queue& queue_;
  std::string host_;
  uint8_t mask_;
  std::unique_ptr<net::TcpSocket> listener_;
  std::unique_ptr<net::TcpSocket> connection_;
  std::unique_ptr<net::UdpSocket> audio_;
  std::vector<uint8_t> buffer_;
  bool keyed_ = false;
  mbedtls_aes_context decrypt_;
  std::array<uint8_t, 16> iv_{};
  std::vector<BoxVideoFrame> frames_;
  std::vector<BoxAudioPacket> packets_;
  std::optional<AvcParameterSets> parameterSets_;
  int badStreams_ = 0;
};

}  // namespace casting::box
