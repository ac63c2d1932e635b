#include "quic/event/quic_batch_packet_writer.h"

#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "quic/base/logging.h"
#include "quic/event/quic_socket_utils.h"

#ifndef UDP_SEGMENT
#define UDP_SEGMENT 103
#endif

namespace net {
namespace {

constexpr size_t kSlot = kMaxPacketSize + kPayloadCookieTrailerSize;

socklen_t AddressLength(const QuicSocketAddress& address) {
  return address.host().IsIPv4() ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

WriteResult ErrorResult(int error) {
  if (error == EAGAIN || error == EWOULDBLOCK) return WriteResult(WRITE_STATUS_BLOCKED, error);
  if (error == EMSGSIZE) return WriteResult(WRITE_STATUS_ERROR, ERR_MSG_TOO_BIG);
  return WriteResult(WRITE_STATUS_ERROR, error);
}

}  // namespace

QuicBatchPacketWriter::QuicBatchPacketWriter(int fd)
    : fd_(fd), gso_enabled_(true), buffer_(kMaxBatch * kSlot) {}

bool QuicBatchPacketWriter::Fits(const QuicSocketAddress& peer) const {
  return lengths_.empty() || (lengths_.size() < kMaxBatch && peer == peer_);
}

bool QuicBatchPacketWriter::Uniform() const {
  // Offloaded segments share the first one's size; only the last may be shorter.
  for (size_t i = 1; i + 1 < lengths_.size(); ++i) {
    if (lengths_[i] != lengths_.front()) return false;
  }
  return lengths_.back() <= lengths_.front();
}

WriteResult QuicBatchPacketWriter::WritePacket(const char* buffer, size_t buf_len,
                                               const QuicIpAddress&,
                                               const QuicSocketAddress& peer_address,
                                               PerPacketOptions* options) {
  QUIC_DCHECK(!write_blocked_);
  const bool trailer = options != nullptr && options->has_payload_cookie();
  const size_t length = buf_len + (trailer ? kPayloadCookieTrailerSize : 0);
  if (buf_len > kMaxPacketSize) return WriteResult(WRITE_STATUS_ERROR, ERR_MSG_TOO_BIG);
  if (!Fits(peer_address)) {
    const WriteResult flushed = FlushNow();
    // The packet is not kept: the connection queues it and writes it again when writable.
    if (flushed.status != WRITE_STATUS_OK) return flushed;
  }
  char* slot = buffer_.data() + used_;
  // A packet serialised in the place this writer lent is already where it belongs.
  if (buffer != slot) std::memmove(slot, buffer, buf_len);
  if (trailer) {
    SerializePayloadCookieTrailer(options->get_payload_cookie(),
                                  reinterpret_cast<uint8_t*>(slot + buf_len));
  }
  used_ += length;
  lengths_.push_back(length);
  peer_ = peer_address;
  return WriteResult(WRITE_STATUS_OK, static_cast<int>(buf_len));
}

char* QuicBatchPacketWriter::GetNextWriteLocation(const QuicIpAddress&,
                                                  const QuicSocketAddress& peer_address) {
  if (write_blocked_ || !Fits(peer_address) || used_ + kSlot > buffer_.size()) return nullptr;
  return buffer_.data() + used_;
}

WriteResult QuicBatchPacketWriter::Flush() {
  if (flush_deferred_) return WriteResult(WRITE_STATUS_OK, 0);
  return FlushNow();
}

WriteResult QuicBatchPacketWriter::FlushNow() {
  if (lengths_.empty()) return WriteResult(WRITE_STATUS_OK, 0);
  if (gso_enabled_ && lengths_.size() > 1 && Uniform()) {
    const WriteResult result = FlushWithGso();
    if (result.status != WRITE_STATUS_ERROR ||
        (result.error_code != EIO && result.error_code != EINVAL &&
         result.error_code != ENOPROTOOPT && result.error_code != EOPNOTSUPP)) {
      return result;
    }
    // This kernel or device cannot offload: every later flush uses sendmmsg.
    QUIC_LOG(WARNING) << "UDP segmentation offload refused (" << std::strerror(result.error_code)
                      << "), sending datagrams one by one";
    gso_enabled_ = false;
  }
  return FlushWithMmsg();
}

WriteResult QuicBatchPacketWriter::FlushWithGso() {
  sockaddr_storage raw_address = peer_.generic_address();
  iovec iov = {buffer_.data(), used_};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint16_t))];
  std::memset(control, 0, sizeof(control));
  msghdr hdr;
  std::memset(&hdr, 0, sizeof(hdr));
  hdr.msg_name = &raw_address;
  hdr.msg_namelen = AddressLength(peer_);
  hdr.msg_iov = &iov;
  hdr.msg_iovlen = 1;
  hdr.msg_control = control;
  hdr.msg_controllen = sizeof(control);
  cmsghdr* cmsg = CMSG_FIRSTHDR(&hdr);
  cmsg->cmsg_level = SOL_UDP;
  cmsg->cmsg_type = UDP_SEGMENT;
  cmsg->cmsg_len = CMSG_LEN(sizeof(uint16_t));
  const uint16_t segment = static_cast<uint16_t>(lengths_.front());
  std::memcpy(CMSG_DATA(cmsg), &segment, sizeof(segment));
  ssize_t rc;
  do {
    rc = sendmsg(fd_, &hdr, MSG_NOSIGNAL);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    const int error = errno;
    const WriteResult result = ErrorResult(error);
    if (result.status == WRITE_STATUS_BLOCKED) {
      write_blocked_ = true;
    } else if (error != EIO && error != EINVAL && error != ENOPROTOOPT && error != EOPNOTSUPP) {
      DropSent(lengths_.size());
    }
    return result;
  }
  const int bytes = static_cast<int>(used_);
  DropSent(lengths_.size());
  return WriteResult(WRITE_STATUS_OK, bytes);
}

WriteResult QuicBatchPacketWriter::FlushWithMmsg() {
  sockaddr_storage raw_address = peer_.generic_address();
  iovec iov[kMaxBatch];
  mmsghdr messages[kMaxBatch];
  std::memset(messages, 0, sizeof(messages));
  size_t offset = 0;
  for (size_t i = 0; i < lengths_.size(); ++i) {
    iov[i] = {buffer_.data() + offset, lengths_[i]};
    offset += lengths_[i];
    messages[i].msg_hdr.msg_name = &raw_address;
    messages[i].msg_hdr.msg_namelen = AddressLength(peer_);
    messages[i].msg_hdr.msg_iov = &iov[i];
    messages[i].msg_hdr.msg_iovlen = 1;
  }
  int total = 0;
  size_t sent = 0;
  while (sent < lengths_.size()) {
    const int rc =
        sendmmsg(fd_, messages + sent, static_cast<unsigned>(lengths_.size() - sent), MSG_NOSIGNAL);
    if (rc < 0) {
      if (errno == EINTR) continue;
      const WriteResult result = ErrorResult(errno);
      if (result.status == WRITE_STATUS_BLOCKED) {
        write_blocked_ = true;
        DropSent(sent);
      } else {
        DropSent(lengths_.size());
      }
      return result;
    }
    for (int i = 0; i < rc; ++i) total += static_cast<int>(lengths_[sent + static_cast<size_t>(i)]);
    sent += static_cast<size_t>(rc);
  }
  DropSent(sent);
  return WriteResult(WRITE_STATUS_OK, total);
}

void QuicBatchPacketWriter::DropSent(size_t count) {
  if (count >= lengths_.size()) {
    lengths_.clear();
    used_ = 0;
    return;
  }
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += lengths_[i];
  std::memmove(buffer_.data(), buffer_.data() + bytes, used_ - bytes);
  used_ -= bytes;
  lengths_.erase(lengths_.begin(), lengths_.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace net
