#pragma once
// NXReverseCtrlSocket: the reverse-control channel of a mirror. The box sends
// touch reports over this TCP connection; they are cut into touch packets on
// a queue of their own and the gesture rules turn them into clicks, drags,
// scrolling, zoom and Escape presses on this computer (NXEventSimulator).
// The socket and the gesture rules run on the main queue.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "casting/link/event_simulator.h"
#include "casting/link/link_error.h"
#include "casting/link/passth_tool.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting {

inline constexpr const char* kMVTolmReverseCtrlErrorDomain = "MVTolmReverseCtrlErrorDomain";

class NXReverseCtrlSocket;

class NXReverseCtrlSocketDelegate {
 public:
  virtual ~NXReverseCtrlSocketDelegate() = default;
  virtual void reverseCtrlSocketConnectSucceedToHost(NXReverseCtrlSocket&, const std::string&,
                                                     uint16_t) {}
  virtual void reverseCtrlSocketOnError(NXReverseCtrlSocket&, const LinkError&) {}
  virtual void reverseCtrlSocketDisconnect(NXReverseCtrlSocket&) {}
};

class NXReverseCtrlSocket : private net::TcpSocketDelegate {
 public:
  // `cutQueue`: where packets are cut and decoded; null makes a serial queue
  // "NXReverseCtrlSocket". `mainQueue`: null is the main queue.
  explicit NXReverseCtrlSocket(dispatch::Queue* cutQueue = nullptr,
                               dispatch::Queue* mainQueue = nullptr);
  ~NXReverseCtrlSocket() override;

  NXReverseCtrlSocketDelegate* delegate = nullptr;
  // The frame of the main screen, read for every packet; (0, 0) when unknown.
  std::function<NXPoint()> mainScreenSize;

  bool isConnect() const;
  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectSocket();
  void sendData(std::vector<uint8_t> data, int64_t tag);

  // Cutting (on the cut queue) and the gesture rules (on the main queue).
  void takeApartForPacketFromData(const std::vector<uint8_t>& data);
  void parseOnePacket(const std::vector<uint8_t>& packet);
  void newTouchHandleArray(const std::vector<MVTolmTouch>& touches);
  // The earlier single-gesture layout: one base record with a gesture code,
  // or one zoom record; on the main queue.
  void baseOnePacket(const std::vector<uint8_t>& packet);
  void rotatingZoomOnePacket(const std::vector<uint8_t>& packet);

  bool touchDown = false;
  bool leftMouseDown = false;
  bool doubleTouchMove = false;
  bool rightMouseTap = false;
  bool escKeyDown = false;
  NXPoint lastPoint;
  NXPoint doubleTouchDownPoint;

 private:
  void socketDidConnect(net::TcpSocket&, const std::string& host, uint16_t port) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code error) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  net::TcpSocket& socket();
  NXPoint screenPoint(const MVTolmTouch& t) const;
  void scrollBy(NXPoint delta);
  void later(dispatch::Millis delay, bool NXReverseCtrlSocket::*flag);

  NXPoint dragPoint_;  // where the held left button was last dragged
  std::unique_ptr<dispatch::SerialQueue> ownCutQueue_;
  dispatch::Queue& cutQueue_;
  dispatch::Queue& mainQueue_;
  std::unique_ptr<net::TcpSocket> asyncScoket_;
  std::vector<uint8_t> receivedPacketQueue_;  // touched on the cut queue only
  std::shared_ptr<NXReverseCtrlSocket*> self_ = std::make_shared<NXReverseCtrlSocket*>(this);
};

}  // namespace casting
