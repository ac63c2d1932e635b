/*
 * Receives touch packets over TCP and replays them as mouse, scroll, zoom and key events on this
 * computer. Bytes read from the socket go to the cut queue, which collects them in a buffer, cuts
 * out whole packets and decodes them. The touches then go to the main queue, where a few flags
 * carry a gesture from one packet to the next. The buffer thus belongs to the cut queue and the
 * gesture flags to the main queue, and neither should be touched from the other. baseOnePacket()
 * and rotatingZoomOnePacket() instead read a raw packet and act on it directly.
 */
#include "casting/link/reverse_ctrl_socket.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "casting/session/log_bytes.h"
#include "casting/session/miv_log.h"

namespace casting {
namespace {

constexpr long kReadTag = 3;
constexpr const char* kName = "NXReverseCtrlSocket";

// Copies the four bytes because the offset need not be aligned for a float; they are taken in this
// computer's byte order. The caller must make sure that at + 4 lies within the data.
float floatAt(const std::vector<uint8_t>& b, size_t at) {
  float f;
  std::memcpy(&f, b.data() + at, 4);
  return f;
}

}  // namespace

// cutQueue_ is bound from ownCutQueue_ when no queue is passed in, so ownCutQueue_ must be
// declared before it in the class: members are initialized in declaration order.
NXReverseCtrlSocket::NXReverseCtrlSocket(dispatch::Queue* cutQueue, dispatch::Queue* mainQueue)
    : ownCutQueue_(cutQueue ? nullptr
                            : std::make_unique<dispatch::SerialQueue>("NXReverseCtrlSocket")),
      cutQueue_(cutQueue ? *cutQueue : ownCutQueue_->queue()),
      mainQueue_(mainQueue ? *mainQueue : dispatch::mainQueue()) {}

// Queued tasks hold their own copy of self_. Once it is cleared, tasks that run later find null
// and do nothing.
NXReverseCtrlSocket::~NXReverseCtrlSocket() {
  *self_ = nullptr;
  if (asyncScoket_) asyncScoket_->setDelegate(nullptr);
  // The cut queue's thread ends before the buffer it touches.
  ownCutQueue_.reset();
}

net::TcpSocket& NXReverseCtrlSocket::socket() {
  // Created at the first connect and reused for later ones, so isConnect() has to allow for there
  // being no socket yet.
  if (!asyncScoket_)
    asyncScoket_ =
        std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), mainQueue_);
  return *asyncScoket_;
}

bool NXReverseCtrlSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

void NXReverseCtrlSocket::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (isConnect()) disconnectSocket();
  MIV_INFO(formatText("reverse control%s开始准备发起连接ip:%s,port:%lld", kName, ip.c_str(),
                      static_cast<long long>(port)));
  // The port is used as its low 16 bits.
  if (!socket().connect(ip, static_cast<uint16_t>(port), net::TcpSocket::kNoTimeout)) {
    // This error covers a connect that could not even be started.
    const LinkError error{kMVTolmReverseCtrlErrorDomain, -2301,
                          "connect tolm initiate connect failed!"};
    MIV_ERROR(error.errorInfo);
    if (delegate) delegate->reverseCtrlSocketOnError(*this, error);
    MIV_ERROR(formatText("reverse control%sSocket发起连接失败", kName));
    return;
  }
  MIV_INFO(formatText("reverse control%s发起连接", kName));
}

void NXReverseCtrlSocket::disconnectSocket() {
  if (!isConnect()) return;
  MIV_INFO(formatText("reverse control%s--disconnectSocket", kName));
  asyncScoket_->disconnect();
}

void NXReverseCtrlSocket::sendData(std::vector<uint8_t> data, int64_t tag) {
  if (isConnect()) asyncScoket_->writeData(std::move(data), net::TcpSocket::kNoTimeout, tag);
}

void NXReverseCtrlSocket::socketDidConnect(net::TcpSocket& s, const std::string& host,
                                           uint16_t port) {
  MIV_INFO(formatText("reverse control%s ConnectSocketdidConnectToHost代理回调", kName));
  if (s.isConnected() && delegate)
    delegate->reverseCtrlSocketConnectSucceedToHost(*this, host, port);
  // Each read is asked for singly: the first here, the following ones at the end of
  // socketDidRead(). Without the renewed request no more data would arrive.
  s.readData(net::TcpSocket::kNoTimeout, kReadTag);
}

void NXReverseCtrlSocket::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  MIV_INFO(formatText("reverse control%s 收到数据didReadData代理回调 data.lenght:%d data:%s", kName,
                      static_cast<int>(data.size()), describeBytes(data).c_str()));
  // The task takes the bytes over by move, so the log line that shows them has to come first.
  cutQueue_.async([self = self_, data = std::move(data)] {
    if (NXReverseCtrlSocket* s = *self) s->takeApartForPacketFromData(data);
  });
  s.readData(net::TcpSocket::kNoTimeout, kReadTag);
}

void NXReverseCtrlSocket::socketDidDisconnect(net::TcpSocket&, std::error_code error) {
  MIV_INFO(formatText("reverse control%s断开回调 error = %s ", kName,
                      error ? error.message().c_str() : "(null)"));
  // A button held by a drag would stay down on this computer for good.
  if (leftMouseDown || touchDown) {
    NXEventSimulator::mouseLeftButtonUpAtPoint(dragPoint_);
    leftMouseDown = touchDown = false;
  }
  if (delegate) delegate->reverseCtrlSocketDisconnect(*this);
}

// TCP keeps no packet borders: one read may bring part of a packet or several, so bytes are
// collected until a packet is whole. A packet is 7F 7F, one byte not examined here, a length byte
// and that many body bytes.
void NXReverseCtrlSocket::takeApartForPacketFromData(const std::vector<uint8_t>& data) {
  auto& buffer = receivedPacketQueue_;
  buffer.insert(buffer.end(), data.begin(), data.end());
  // Four bytes are the least that include the length byte.
  while (buffer.size() >= 4) {
    size_t head = 0;
    while (head + 1 < buffer.size() && !(buffer[head] == 0x7F && buffer[head + 1] == 0x7F)) ++head;
    if (head + 1 >= buffer.size()) {
      // No head: keep only a last byte that may start one.
      const bool half = buffer.back() == 0x7F;
      buffer.erase(buffer.begin(), buffer.end() - (half ? 1 : 0));
      return;
    }
    if (head > 0) {
      // Drops the bytes before the head, then checks the size again, as fewer than four may be
      // left. From 05 7F 7F 01 0B the 05 goes; the remaining four bytes announce a body of 11 and
      // wait for it.
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(head));
      continue;
    }
    // The length byte is signed: a body has at most 127 bytes, and values from 80 hex up read as
    // negative.
    const int length = static_cast<int8_t>(buffer[3]);
    if (length <= 0) {
      // Such a packet never completes: give up its head and look for the next.
      buffer.erase(buffer.begin(), buffer.begin() + 2);
      continue;
    }
    const size_t total = static_cast<size_t>(length) + 4;
    // The partial packet stays in the buffer for the next read. A length of 11 needs 15 bytes in
    // all.
    if (buffer.size() < total) break;
    std::vector<uint8_t> packet(buffer.begin(), buffer.begin() + static_cast<long>(total));
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(total));
    parseOnePacket(packet);
  }
}

void NXReverseCtrlSocket::parseOnePacket(const std::vector<uint8_t>& packet) {
  auto touches = MVAnaPassthTool::analysisTouchWithCompleteData(packet);
  // Packets without the head or without a complete touch record end here and never reach the main
  // queue.
  if (!touches || touches->empty()) return;
  mainQueue_.async([self = self_, touches = std::move(*touches)] {
    if (NXReverseCtrlSocket* s = *self) s->newTouchHandleArray(touches);
  });
}

NXPoint NXReverseCtrlSocket::screenPoint(const MVTolmTouch& t) const {
  // Without a size callback each point becomes (0, 0). On a 1920 by 1080 screen the fractions 0.5
  // and 0.25 give (960, 270).
  const NXPoint size = mainScreenSize ? mainScreenSize() : NXPoint{};
  return {t.x * size.x, t.y * size.y};
}

void NXReverseCtrlSocket::later(dispatch::Millis delay, bool NXReverseCtrlSocket::*flag) {
  mainQueue_.after(delay, [self = self_, flag] {
    if (NXReverseCtrlSocket* s = *self) s->*flag = false;
  });
}

void NXReverseCtrlSocket::scrollBy(NXPoint d) {
  // Only the axis with the larger movement scrolls, and a tie counts as vertical: (3, -8) scrolls
  // vertically by 8, (-10, 4) horizontally by 10. No movement at all lands in the vertical branch
  // and does nothing. In the horizontal branch d.x cannot be zero.
  if (std::fabs(d.x) <= std::fabs(d.y)) {
    if (d.y > 0) {
      MIV_INFO(formatText("reverse control perform:向下滚动,cy:%f", d.y));
      NXEventSimulator::mouseScrollUpPixel(NXEventSimulator::scrollPixels(d.y));
    } else if (d.y < 0) {
      MIV_INFO(formatText("reverse control perform:向上滚动,cy:%f", d.y));
      NXEventSimulator::mouseScrollDownPixel(NXEventSimulator::scrollPixels(d.y));
    }
  } else if (d.x < 0) {
    MIV_INFO(formatText("reverse control perform:向左滚动 cx:%f", d.x));
    NXEventSimulator::mouseScrollLeftPixel(NXEventSimulator::scrollPixels(d.x));
  } else {
    MIV_INFO(formatText("reverse control perform:向右滚动 cx:%f", d.x));
    NXEventSimulator::mouseScrollRightPixel(NXEventSimulator::scrollPixels(d.x));
  }
}

// Runs on the main queue. Only the first touch gives the position and the kind of gesture; of the
// others just their number counts, telling one finger from several. Taps and zooms return early
// and leave a drag or scroll in progress as it is.
void NXReverseCtrlSocket::newTouchHandleArray(const std::vector<MVTolmTouch>& touches) {
  if (touches.empty()) return;
  const size_t n = touches.size();
  const MVTolmTouch& t = touches.front();
  MIV_INFO(formatText(
      "更新反控 type:%d count:%zu x:%f,y:%f,action:%d,pointerId:%d,"
      "activePointerId:%d,eventType:%d zoomScale:%f ",
      t.type, n, t.x, t.y, t.actionType, t.pointerId, t.activePointerId, t.eventType, t.zoomScale));
  const NXPoint p = screenPoint(t);
  if (t.type == MVTolmTouchTypeEvent) {
    if (t.eventType == 0 && n == 1) {
      MIV_INFO("reverse control perform:左键单击");
      NXEventSimulator::mouseLeftButtonClickAtPoint(p);
    } else if (t.eventType == 0) {
      MIV_INFO("reverse control perform:双指 右键单击");
      NXEventSimulator::mouseRightButtonClickAtPoint(p);
      // While this flag is set, single-finger moves and long presses are ignored, so a finger
      // still resting on the screen does not start a drag or a second right click.
      rightMouseTap = true;
      later(dispatch::Millis(2000), &NXReverseCtrlSocket::rightMouseTap);
    } else if (t.eventType == 1) {
      MIV_INFO("reverse control perform:左键双击");
      NXEventSimulator::mouseLeftButtonDoubleClickAtPoing(p);
    } else if (t.eventType == 2 && !rightMouseTap) {
      MIV_INFO("reverse control perform:长按 右键单击");
      NXEventSimulator::mouseRightButtonClickAtPoint(p);
      rightMouseTap = true;
      later(dispatch::Millis(2000), &NXReverseCtrlSocket::rightMouseTap);
    }
    return;
  }
  if (t.type == MVTolmTouchTypeZoom) {
    // A scale above 1 goes to zoomOut() and one below 1 to zoomIn(); exactly 1 is only logged.
    if (t.zoomScale > 1) {
      MIV_INFO(formatText("reverse control perform:放大 scale:%f", t.zoomScale));
      NXEventSimulator::zoomOut();
    } else if (t.zoomScale < 1) {
      MIV_INFO(formatText("reverse control perform:缩小 scale:%f", t.zoomScale));
      NXEventSimulator::zoomIn();
    } else {
      MIV_INFO(formatText("reverse control perform scale:%f", t.zoomScale));
    }
    return;
  }
  if (t.type != MVTolmTouchTypeBase) return;
  if (t.actionType == 2 && n == 1) {
    if (rightMouseTap) return MIV_INFO("reverse control perform:刚是长按 忽略单指移动");
    // The scroll flag lasts until an actionType of 1 arrives, so lifting one of two fingers does
    // not turn the rest of the movement into a drag.
    if (doubleTouchMove) return MIV_INFO("reverse control perform:刚是双指滚动 忽略单指移动");
    // The button is pressed once, with the first move; later moves only drag.
    if (!leftMouseDown) {
      MIV_INFO("reverse control perform:按下鼠标左键");
      NXEventSimulator::mouseLeftButtonDownAtPoint(p);
      leftMouseDown = true;
    }
    MIV_INFO("reverse control perform:鼠标移动");
    NXEventSimulator::mouseLeftButtonDraggedAtPoint(p);
    // Kept for socketDidDisconnect(), which has no touch to take a position from when it releases
    // the button.
    dragPoint_ = p;
    return;
  }
  if (t.actionType == 2) {
    // More fingers joined during a drag. Escape goes out while the button is still down, when it
    // can cancel the drag; after the release it would come too late.
    if (leftMouseDown) {
      NXEventSimulator::keyEscapeDown();
      NXEventSimulator::keyEscapeUp();
      MIV_INFO("reverse control perform:抬起鼠标左键");
      NXEventSimulator::mouseLeftButtonUpAtPoint(p);
      leftMouseDown = false;
    }
    if (!doubleTouchMove) {
      MIV_INFO(
          formatText("reverse control perform:鼠标移动到该位置 point.x:%f point.y:%f", p.x, p.y));
      // The first packet of a scroll has nothing to measure from: it places the pointer where the
      // scroll should act and stores the starting point.
      NXEventSimulator::mouseLeftButtonMovedAtPoint(p);
      doubleTouchDownPoint = p;
      doubleTouchMove = true;
      return;
    }
    scrollBy({p.x - doubleTouchDownPoint.x, p.y - doubleTouchDownPoint.y});
    // Moving the reference makes each scroll cover only the step since the last packet: heights of
    // 100, 108 and 120 scroll by 8 and then 12.
    doubleTouchDownPoint = p;
    // Four or more fingers scroll like two and also send Escape. The flag holds it back for a
    // second, as moves arrive in quick succession.
    if (n >= 4 && !escKeyDown) {
      escKeyDown = true;
      NXEventSimulator::keyEscapeDown();
      NXEventSimulator::keyEscapeUp();
      later(dispatch::Millis(1000), &NXReverseCtrlSocket::escKeyDown);
    }
    return;
  }
  if (t.actionType == 1) {
    // At most one of the two flags is set: a scroll releases the button before it starts, and a
    // single-finger move is ignored while a scroll lasts.
    if (leftMouseDown) {
      MIV_INFO("reverse control perform:抬起鼠标左键");
      NXEventSimulator::mouseLeftButtonUpAtPoint(p);
      leftMouseDown = false;
    }
    if (doubleTouchMove) {
      MIV_INFO("reverse control perform:结束双指移动");
      doubleTouchMove = false;
      doubleTouchDownPoint = {};
    }
  }
}

void NXReverseCtrlSocket::baseOnePacket(const std::vector<uint8_t>& packet) {
  if (packet.size() < 4) return;
  const int length = static_cast<int8_t>(packet[3]);
  // The record must lie inside the packet.
  if (std::abs(length) <= 10 || packet.size() < 4 + 11) return;
  // A record takes 11 bytes: two floats for the position, then cmd, at and fid, one byte each.
  // Only the first record is read, at offsets 4 to 14, hence the minimum of 15 bytes.
  MVTolmTouch t;
  t.x = floatAt(packet, 4);
  t.y = floatAt(packet, 8);
  const int cmd = static_cast<int8_t>(packet[12]);
  const int at = static_cast<int8_t>(packet[13]);
  const int fid = static_cast<int8_t>(packet[14]);
  const NXPoint p = screenPoint(t);
  MIV_INFO("reverse control data:" + describeBytes(packet));
  MIV_INFO(formatText("reverse control px:%f py:%f cmd:%d at:%d fid:%d count:%d", p.x, p.y, cmd, at,
                      fid, length / 11));
  // Lengths of 11 to 21 hold one whole record and 22 or more hold at least two. A negative length
  // also counts as several.
  const bool several = length < 11 || length > 21;
  if (cmd == 0) {
    if (!several && at == 1) {
      if (!touchDown) {
        NXEventSimulator::mouseLeftButtonDownAtPoint(p);
        touchDown = true;
      }
      NXEventSimulator::mouseLeftButtonDraggedAtPoint(p);
    } else if (several && lastPoint == NXPoint{}) {
      // A lastPoint of (0, 0) stands for no earlier position, so this packet only places the
      // pointer and the next one can scroll.
      NXEventSimulator::mouseLeftButtonMovedAtPoint(p);
    } else if (several && (at == 1 || at == 2)) {
      scrollBy({p.x - lastPoint.x, p.y - lastPoint.y});
    }
  } else if (cmd == 1) {
    several ? NXEventSimulator::mouseRightButtonClickAtPoint(p)
            : NXEventSimulator::mouseLeftButtonClickAtPoint(p);
  } else if (cmd == 2) {
    NXEventSimulator::mouseLeftButtonDoubleClickAtPoing(p);
    NXEventSimulator::mouseLeftButtonDoubleClickAtPoing(p);
  } else if (cmd == 3 && at == 0) {
    MIV_INFO("reverse control perform:长按右键单击");
    NXEventSimulator::mouseRightButtonClickAtPoint(p);
  }
  // This comes after the branches above because scrolling needs the previous lastPoint. An at of 2
  // ends the gesture: the button is released and the point cleared, so that the next gesture does
  // not scroll from the old place.
  if (at == 2) {
    if (touchDown) NXEventSimulator::mouseLeftButtonUpAtPoint(p);
    touchDown = false;
    lastPoint = {};
  } else {
    lastPoint = p;
  }
}

void NXReverseCtrlSocket::rotatingZoomOnePacket(const std::vector<uint8_t>& packet) {
  if (packet.size() < 4) return;
  const int length = static_cast<int8_t>(packet[3]);
  // The body starts with three floats, 12 bytes: the scale and a position that is only logged.
  // With the four bytes before it, that makes at least 16.
  if (std::abs(length) < 12 || packet.size() < 4 + 12) return;
  const float scale = floatAt(packet, 4);
  MIV_INFO("reverse control data:" + describeBytes(packet));
  MIV_INFO(formatText("reverse control scale:%f px:%f py:%f count:%d", scale, floatAt(packet, 8),
                      floatAt(packet, 12), length / 12));
  if (scale > 1) {
    MIV_INFO("reverse control perform:放大");
    NXEventSimulator::zoomOut();
  } else if (scale < 1) {
    MIV_INFO("reverse control perform:缩小");
    NXEventSimulator::zoomIn();
  } else {
    MIV_INFO(formatText("reverse control perform scale:%f", scale));
  }
}

}  // namespace casting
