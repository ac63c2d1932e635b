#include "casting/test_tools/box/box_mirror_receiver.h"

#include "casting/link/session_cipher.h"
#include "casting/mirror/key_frames_encry_tool.h"
#include "casting/session/miv_log.h"

namespace casting::box {

BoxMirrorReceiver::BoxMirrorReceiver(dispatch::Queue& queue, std::string host, uint8_t mediaKeyMask)
    : queue_(queue), host_(std::move(host)), mask_(mediaKeyMask) {
  mbedtls_aes_init(&decrypt_);
}

BoxMirrorReceiver::~BoxMirrorReceiver() {
  teardownVideo();
  teardownAudio();
  mbedtls_aes_free(&decrypt_);
}

uint16_t BoxMirrorReceiver::setupVideo(const std::string& streamTime,
                                       const std::string& userAgent) {
  uint8_t key[16], iv[16];
  if (generate_hash_key_with_mask(key, sizeof key, userAgent.data(),
                                  static_cast<int>(userAgent.size()), mask_) != 1 ||
      generate_hash_key_with_mask(iv, sizeof iv, streamTime.data(),
                                  static_cast<int>(streamTime.size()), mask_) != 1)
    return 0;
  mbedtls_aes_setkey_dec(&decrypt_, key, 128);
  std::copy(iv, iv + 16, iv_.begin());
  keyed_ = true;
  teardownVideo();
  listener_ = std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), queue_);
  if (!listener_->acceptOn(host_, 0)) return 0;
  return listener_->localPort();
}

uint16_t BoxMirrorReceiver::setupAudio() {
  teardownAudio();
  audio_ = std::make_unique<net::UdpSocket>(static_cast<net::UdpSocketDelegate*>(this), queue_);
  if (!audio_->bind(host_, 0) || !audio_->beginReceiving()) return 0;
  return audio_->localPort();
}

void BoxMirrorReceiver::teardownVideo() {
  if (listener_) {
    listener_->setDelegate(nullptr);
    listener_->disconnect();
  }
  if (connection_) {
    connection_->setDelegate(nullptr);
    connection_->disconnect();
  }
  listener_.reset();
  connection_.reset();
  buffer_.clear();
}

void BoxMirrorReceiver::teardownAudio() {
  if (audio_) audio_->close();
  audio_.reset();
}

void BoxMirrorReceiver::socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) {
  // One sender per stream; a later connection replaces the first.
  if (connection_) connection_->setDelegate(nullptr);
  connection_ = std::move(accepted);
  connection_->setDelegate(static_cast<net::TcpSocketDelegate*>(this));
  buffer_.clear();
  connection_->readData(net::TcpSocket::kNoTimeout, 0);
}

void BoxMirrorReceiver::socketDidRead(net::TcpSocket& socket, net::Bytes data, long) {
  if (&socket != connection_.get()) return;
  buffer_.insert(buffer_.end(), data.begin(), data.end());
  if (!cutFrames()) {
    ++badStreams_;
    MIV_ERROR("box: the mirror stream broke its frame format");
    connection_->disconnect();
    return;
  }
  connection_->readData(net::TcpSocket::kNoTimeout, 0);
}

bool BoxMirrorReceiver::cutFrames() {
  size_t at = 0;
  while (buffer_.size() - at >= MirrorFrame::kHeaderSize) {
    const auto header = MirrorFrame::parseHeader(buffer_.data() + at, buffer_.size() - at);
    if (!header) return false;
    const size_t total = MirrorFrame::kHeaderSize + header->payloadLength;
    if (buffer_.size() - at < total) break;
    BoxVideoFrame frame;
    frame.header = *header;
    frame.payload.assign(buffer_.begin() + static_cast<long>(at + MirrorFrame::kHeaderSize),
                         buffer_.begin() + static_cast<long>(at + total));
    at += total;
    if (header->type == MirrorFrame::kCodecData) {
      parameterSets_ =
          MirrorFrame::parseAvcDecoderConfiguration(frame.payload.data(), frame.payload.size());
      if (!parameterSets_) return false;
    } else if (frame.payload.size() > 4 && (frame.payload[4] & 0x1F) == 5) {
      frame.keyFrame = true;
      if (!keyed_) return false;
      decryptKeyFrame(frame.payload);
    }
    if (frames_.size() < kMaxKept) frames_.push_back(std::move(frame));
  }
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(at));
  return buffer_.size() <= kMaxBuffer;
}

void BoxMirrorReceiver::decryptKeyFrame(std::vector<uint8_t>& payload) {
  const size_t n = MVKeyFramesEncryTool::encryptedLength(payload.size());
  if (n == 0) return;
  mbedtls_aes_crypt_cbc(&decrypt_, MBEDTLS_AES_DECRYPT, n, iv_.data(), payload.data() + 5,
                        payload.data() + 5);
}

void BoxMirrorReceiver::socketDidDisconnect(net::TcpSocket& socket, std::error_code) {
  if (&socket == connection_.get()) {
    connection_->setDelegate(nullptr);
    // Released on a later turn: the socket is still calling us.
    queue_.async([dead = std::shared_ptr<net::TcpSocket>(std::move(connection_))] {});
  }
}

void BoxMirrorReceiver::udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> datagram,
                                            const std::string&, uint16_t) {
  const auto parsed = MirrorAudioPacketizer::parse(datagram.data(), datagram.size());
  if (!parsed || packets_.size() >= kMaxKept * 8) return;
  packets_.push_back(BoxAudioPacket{parsed->sequence,
                                    parsed->timeStamp,
                                    {parsed->payload, parsed->payload + parsed->payloadSize}});
}

}  // namespace casting::box
