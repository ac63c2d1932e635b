#pragma once
// NXControlSocket: the older touch control channel. The box sends fixed
// 40-byte little-endian packets over a plain TCP connection (cmd, x, y, dx,
// dy, reserved, fid, dg, dd); touch sequences become clicks, double clicks,
// right clicks, drags, two-finger scrolls and slide changes in a
// presentation program, and key, button, motion and wheel packets pass
// straight to NXEventSimulator. Socket callbacks run on the main queue;
// packets are cut and interpreted on the socket's serial queue. Each packet
// can also be written to a dated local touch log.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "casting/link/event_simulator.h"
#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting {

class NXControlSocket : private net::TcpSocketDelegate {
 public:
  static constexpr size_t kPacketSize = 40;
  enum Gesture : int32_t {
    none = 0,
    click = 1,
    twoFinger = 2,
    drag = 3,
    doubleClick = 4,
    rightClick = 5
  };

  // `parseQueue`: where packets are cut and interpreted; null makes the
  // serial queue "NXControlScoketQueue". `mainQueue`: null is the main queue.
  explicit NXControlSocket(dispatch::Queue* parseQueue = nullptr,
                           dispatch::Queue* mainQueue = nullptr);
  ~NXControlSocket() override;

  // The frame of the main screen, read for every packet; (0, 0) when unknown.
  // By default the main screen of the display the simulator posts to.
  std::function<NXPoint()> mainScreenSize;
  // The cast session's window being cast; packets are ignored while it is
  // not 0 (one window, not the screen, is cast). By default what the
  // installed cast window source answers, 0 without one.
  std::function<int64_t()> castWindowId;
  // The shared cast session installs its window here when it is made; read
  // from the parse queues, so it must be safe to call from any thread.
  static void setCastWindowIdSource(int64_t (*source)());
  // Wall-clock seconds since 1970: the gestures use only their differences,
  // the touch log dates its file and lines by them.
  std::function<double()> now;
  // Where the touch log's "RiravaDoruLog/TouchesLog" folder goes; empty is
  // the user's Documents folder.
  std::string documentsDirectory;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectTheCurrentNetwork();
  bool isConnect() const;
  void sendData(std::vector<uint8_t> data, long tag);
  void scaleWithBool(bool zoomOut);
  void addLocalLog();
  void riravaDoruLogOutput(const std::string& text);
  // The open touch log's path; empty while none is open.
  const std::string& logPath() const { return logPath_; }

  // On the parse queue: cutting, and one packet's interpretation.
  void takeApartForPacketFromData(const std::vector<uint8_t>& data);
  void parseOnePacket(const uint8_t* packet);
  // The fields a connect and a disconnect reset.
  void initParam();

  // The gesture state, for tests.
  int32_t currentGestures = none;
  int32_t lastGestures = none;
  double lastGesturesEndTimeStemp = 0;
  int64_t touchCount = 0;
  double thisTouchBeganTimeStemp = 0;
  NXPoint lastPoint;
  int64_t thisTouchBeganFid = 0;
  int64_t pointCount = 0;
  NXPoint thisTouchBeganPoint;
  bool isActivePptApp = false;
  size_t buffered() const { return receivedPacketQueue_.size(); }

 private:
  void socketDidConnect(net::TcpSocket&, const std::string& host, uint16_t port) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code error) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void touchMoved(NXPoint p, int64_t fid);
  void touchEnded(NXPoint p, double at);
  double clock() const;

  NXPoint dragPoint_;  // where a drag's button went down or was last moved
  std::unique_ptr<dispatch::SerialQueue> ownParseQueue_;
  dispatch::Queue& parseQueue_;
  dispatch::Queue& mainQueue_;
  std::unique_ptr<net::TcpSocket> asyncScoket_;
  std::vector<uint8_t> receivedPacketQueue_;  // the parse queue's
  std::mutex logMutex_;
  std::FILE* fileHandle_ = nullptr;
  std::string logPath_;
  std::shared_ptr<NXControlSocket*> self_ = std::make_shared<NXControlSocket*>(this);
};

}  // namespace casting
