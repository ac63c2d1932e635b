#include "casting/session/cast_receive_service.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>

#include "casting/session/miv_log.h"
#include "casting/session/ns_data_factory.h"
#include "platform/dispatch/queue.h"

namespace casting {
namespace {

bool contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// The leading decimal number of a text, as the box writes it: blanks first,
// an optional sign, then digits; anything else ends it, nothing gives 0.
int64_t leadingInteger(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = value * 10 + (text[i] - '0');  // at most four digits
  return negative ? -value : value;
}

}  // namespace

NXCastReceiveService::NXCastReceiveService(NXCastReceiveServiceDelegate* delegate,
                                           const std::string& bindAddress)
    : delegate_(delegate),
      serviceSocket_(std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this),
                                                      dispatch::mainQueue())) {
  for (int attempt = 0; attempt < kListenAttempts; ++attempt) {
    serviceSocket_->disconnect();
    if (serviceSocket_->acceptOn(bindAddress, 0)) {
      onPort_ = serviceSocket_->localPort();
      MIV_INFO(formatText("Receive服务端创建成功,本地端口OnPort:%d", onPort_));
      return;
    }
  }
  MIV_INFO("服务端创建失败");
}

NXCastReceiveService::~NXCastReceiveService() { MIV_INFO("NXCastReceiveService断开"); }

void NXCastReceiveService::setCurrentBoxAddress(std::string address) {
  currentBox_ = std::move(address);
  // A box that is no longer the current one has nothing more to report.
  std::erase_if(clientAry_, [&](const std::unique_ptr<net::TcpSocket>& c) {
    return c->connectedHost() != currentBox_;
  });
}

void NXCastReceiveService::disconnectTheCurrentNetwork() {
  if (serviceSocket_->isConnected()) serviceSocket_->disconnect();
}

void NXCastReceiveService::socketDidAccept(net::TcpSocket&,
                                           std::unique_ptr<net::TcpSocket> accepted) {
  if (currentBox_.empty() || accepted->connectedHost() != currentBox_) {
    MIV_INFO(formatText("拒绝非当前接收端的连接host:%s", accepted->connectedHost().c_str()));
    return;  // dropping it closes it
  }
  accepted->readData(net::TcpSocket::kNoTimeout, 0);
  clientAry_.push_back(std::move(accepted));
}

void NXCastReceiveService::socketDidRead(net::TcpSocket& socket, net::Bytes data, long tag) {
  parseOnePacket(data);
  // The delegate may have changed the current box and closed this connection.
  const bool kept = std::any_of(clientAry_.begin(), clientAry_.end(),
                                [&](const auto& c) { return c.get() == &socket; });
  if (kept) socket.readData(net::TcpSocket::kNoTimeout, tag);
}

void NXCastReceiveService::socketDidConnect(net::TcpSocket&, const std::string& host,
                                            uint16_t port) {
  MIV_INFO(formatText("连接成功host:%s port:%d", host.c_str(), port));
}

void NXCastReceiveService::socketDidDisconnect(net::TcpSocket& socket, std::error_code) {
  MIV_INFO(__func__);
  // Safe inside the socket's own callback: its state outlives the object.
  std::erase_if(clientAry_, [&](const auto& c) { return c.get() == &socket; });
}

NXCastReceiveService::Event NXCastReceiveService::recognise(const std::vector<uint8_t>& packet) {
  if (!isValidUtf8(packet.data(), packet.size())) return {};
  const std::string text(packet.begin(), packet.end());
  if (contains(text, " /tolm-event")) {
    if (contains(text, "preempt_stopped")) return {Event::Kind::Occupy};
    if (contains(text, "force_stopped")) return {Event::Kind::UserStop};
    return {};
  }
  if (contains(text, " /userstop")) return {Event::Kind::UserStop};
  if (contains(text, " /timedelay")) {
    if (auto delay = delayOf(text)) return {Event::Kind::Delay, *delay};
  }
  return {};
}

std::optional<int64_t> NXCastReceiveService::delayOf(const std::string& text) {
  auto at = text.find("time:");
  if (at == std::string::npos) return std::nullopt;
  // One character after the colon is skipped; the next four hold the value.
  // Characters are counted as the platform's strings count them, in UTF-16
  // units: skipping one of a pair leaves its second half, no digit, first.
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const int32_t n = static_cast<int32_t>(text.size());
  int32_t i = static_cast<int32_t>(at) + 5;
  if (i < n) {
    UChar32 c;
    U8_NEXT(s, i, n, c);
    if (c >= 0x10000) return 0;
  }
  std::string window;
  for (int units = 0; i < n;) {
    const int32_t from = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    units += c >= 0x10000 ? 2 : 1;
    // A pair cut by the end of the four is no digit either.
    if (units > 4) break;
    window.append(text, static_cast<size_t>(from), static_cast<size_t>(i - from));
    if (units == 4) break;
  }
  return leadingInteger(window);
}

void NXCastReceiveService::parseOnePacket(const std::vector<uint8_t>& packet) {
  const bool utf8 = isValidUtf8(packet.data(), packet.size());
  MIV_INFO("serviceSocket收到的dataString:\r\n" +
           (utf8 ? std::string(packet.begin(), packet.end()) : std::string("(null)")));
  const Event event = recognise(packet);
  if (!delegate_) return;
  switch (event.kind) {
    case Event::Kind::Occupy:
      delegate_->castReceiveServiceReceivedOccupy();
      break;
    case Event::Kind::UserStop:
      delegate_->castReceiveServiceReceivedUserStop();
      break;
    case Event::Kind::Delay:
      delegate_->respondReceivNetwork(event.delay);
      break;
    case Event::Kind::None:
      break;
  }
}

void NXCastReceiveService::respondReceivNetworkPacket(const std::vector<uint8_t>& packet) {
  if (!isValidUtf8(packet.data(), packet.size())) return;
  auto delay = delayOf(std::string(packet.begin(), packet.end()));
  if (delay && delegate_) delegate_->respondReceivNetwork(*delay);
}

}  // namespace casting
