#pragma once
// A UDP socket that keeps what is sent through it instead of sending it, and can be told to
// refuse sends; with its factory, ports and connections run without a network.
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "livenet/p2p/basic_packet_socket_factory.h"
#include "platform/rtcbase/async_packet_socket.h"

namespace livenet_test {

class RecordingSocket : public rtc::AsyncPacketSocket {
 public:
  rtc::SocketAddress GetLocalAddress() const override {
    return rtc::SocketAddress(rtc::IPAddress(0x7F000001u), 40000);
  }
  int SendTo(const void* data, size_t size, const rtc::SocketAddress& to,
             const rtc::PacketOptions&) override {
    if (refuse) {
      error_ = ECONNREFUSED;
      return -1;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    sent.emplace_back(bytes, bytes + size);
    destinations.push_back(to);
    return static_cast<int>(size);
  }
  int Close() override { return 0; }
  State GetState() const override { return STATE_BOUND; }
  int GetOption(rtc::Socket::Option, int* value) override {
    *value = 0;
    return 0;
  }
  int SetOption(rtc::Socket::Option option, int value) override {
    options.emplace_back(option, value);
    return 0;
  }
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }

  bool refuse = false;
  std::vector<std::vector<uint8_t>> sent;
  std::vector<rtc::SocketAddress> destinations;
  std::vector<std::pair<rtc::Socket::Option, int>> options;  // every SetOption, in order

 private:
  int error_ = 0;
};

// Every socket it makes is a RecordingSocket; `last` is the newest. It can be told to fail.
class RecordingFactory : public rtc::PacketSocketFactory {
 public:
  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress&, uint16_t, uint16_t,
                                          const std::string&) override {
    ++requests;
    if (fail_next > 0) {
      --fail_next;
      return nullptr;
    }
    last = new RecordingSocket();
    return last;
  }
  RecordingSocket* last = nullptr;
  int fail_next = 0;  // this many requests fail
  int requests = 0;
};

}  // namespace livenet_test
