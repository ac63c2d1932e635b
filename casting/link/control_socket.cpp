/*
 * Turns a TCP byte stream into desktop input: bytes are handed from the socket's callback to the
 * parse queue, joined with what was left over and cut into packets. Commands 1, 3 and 2 drive a
 * small state machine as finger down, move and up; the others act at once. The first move settles
 * on a drag or a two-finger gesture, while an up without one settles on a click. When the gesture
 * ends, its state is cleared for the next touch. Connection callbacks queue their resets behind
 * waiting packets instead of changing that state themselves.
 */
#include "casting/link/control_socket.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "casting/session/log_bytes.h"
#include "casting/session/miv_log.h"
#include "platform/screen/desktop.h"

namespace casting {
namespace {

constexpr long kReadTag = 3;

// One source serves every socket that keeps the default castWindowId; atomic because parse queues
// read it while another thread may set it.
std::atomic<int64_t (*)()> gCastWindowIdSource{nullptr};

// The main screen of $DISPLAY, where the simulator's input goes; the display
// is opened at the first packet and kept for the socket's life.
std::function<NXPoint()> displayMainScreen() {
  struct Display {
    std::once_flag opened;
    std::unique_ptr<screen::Desktop> desktop;
  };
  // Shared, because std::function needs a copyable callable and neither a once_flag nor a
  // unique_ptr can be copied. Copies of the function use the same opened display.
  auto display = std::make_shared<Display>();
  return [display] {
    std::call_once(display->opened, [&] { display->desktop = screen::makeX11Desktop(); });
    const auto main = display->desktop ? display->desktop->mainScreen() : std::nullopt;
    return main ? NXPoint{main->width, main->height} : NXPoint{};
  };
}
// Seconds from the first finger's down to the up; a touch without a gesture that lasts this long
// or longer is a right click.
constexpr double kLongTouch = 0.7;
// Seconds between the end of one click and the end of the next, not between their starts.
constexpr double kDoubleClickGap = 0.5;

// Copied with memcpy because a field's address need not be aligned for its type. The bytes are
// taken in the host's order, so this relies on a little-endian host.
template <typename T>
T fieldAt(const uint8_t* packet, size_t at) {
  T v;
  std::memcpy(&v, packet + at, sizeof v);
  return v;
}

// Local time of `seconds` (since 1970) as text; the calendar year (a
// week-based year would put the last days of December into the next year).
std::string localTime(const char* pattern, bool millis, double seconds) {
  const double whole = std::floor(seconds);
  const std::time_t t = static_cast<std::time_t>(whole);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, pattern, &tm);
  std::string out = text;
  // With a fraction of 0.25 this adds ".250". A fraction of 0.9999995 would reach 1000 through the
  // nudge, so it is held at 999: the second is already printed.
  if (millis) {
    // Cut to whole milliseconds; the nudge keeps a time stored just under its
    // millisecond (a double's last bit) from dropping to the one before.
    const int ms = std::min(999, static_cast<int>(std::floor((seconds - whole) * 1000 + 1e-3)));
    out += formatText(".%03d", ms);
  }
  return out;
}

}  // namespace

// ownParseQueue_ is declared before parseQueue_, which may refer to it. A queue passed in is not
// owned and must outlive the socket.
NXControlSocket::NXControlSocket(dispatch::Queue* parseQueue, dispatch::Queue* mainQueue)
    : ownParseQueue_(parseQueue ? nullptr
                                : std::make_unique<dispatch::SerialQueue>("NXControlScoketQueue")),
      parseQueue_(parseQueue ? *parseQueue : ownParseQueue_->queue()),
      mainQueue_(mainQueue ? *mainQueue : dispatch::mainQueue()) {
  mainScreenSize = displayMainScreen();
  castWindowId = [] {
    const auto source = gCastWindowIdSource.load();
    return source ? source() : int64_t{0};
  };
}

void NXControlSocket::setCastWindowIdSource(int64_t (*source)()) { gCastWindowIdSource = source; }

NXControlSocket::~NXControlSocket() {
  *self_ = nullptr;
  // Blocks still queued hold self_ and find null in it, so they return without touching the
  // object.
  if (asyncScoket_) asyncScoket_->setDelegate(nullptr);
  // The parse queue's thread ends before the state it touches.
  ownParseQueue_.reset();
  if (fileHandle_) std::fclose(fileHandle_);
}

double NXControlSocket::clock() const {
  if (now) return now();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A second call replaces the socket. The old one loses its delegate before it is closed, so its
// end does not run socketDidDisconnect for the new connection.
void NXControlSocket::connectToServerWithIp(const std::string& ip, int64_t port) {
  if (asyncScoket_) {
    asyncScoket_->setDelegate(nullptr);
    asyncScoket_->disconnect();
  }
  asyncScoket_ =
      std::make_unique<net::TcpSocket>(static_cast<net::TcpSocketDelegate*>(this), mainQueue_);
  // A refused connect is not reported: the socket simply never connects.
  asyncScoket_->connect(ip, static_cast<uint16_t>(port & 0xFFFF), net::TcpSocket::kNoTimeout);
}

void NXControlSocket::disconnectTheCurrentNetwork() {
  if (isConnect()) asyncScoket_->disconnect();
}

bool NXControlSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

// Without a connection the data is dropped and the caller is not told; a write may take 20
// seconds.
void NXControlSocket::sendData(std::vector<uint8_t> data, long tag) {
  if (isConnect()) asyncScoket_->writeData(std::move(data), dispatch::Millis(20000), tag);
}

void NXControlSocket::scaleWithBool(bool zoomOut) {
  if (zoomOut)
    NXEventSimulator::zoomOut();
  else
    NXEventSimulator::zoomIn();
}

void NXControlSocket::socketDidConnect(net::TcpSocket& s, const std::string&, uint16_t) {
  if (!s.isConnected()) return;
  initParam();
  // Starts the chain of reads; after that each socketDidRead asks for the next.
  s.readData(net::TcpSocket::kNoTimeout, kReadTag);
}

void NXControlSocket::socketDidDisconnect(net::TcpSocket&, std::error_code) {
  initParam();
  // A drag cut off by the connection would hold the button down for good.
  parseQueue_.async([self = self_] {
    NXControlSocket* c = *self;
    if (!c || c->currentGestures != drag) return;
    NXEventSimulator::mouseLeftButtonUpAtPoint(c->dragPoint_);
    c->currentGestures = none;
  });
}

void NXControlSocket::socketDidRead(net::TcpSocket& s, net::Bytes data, long) {
  // The next read is asked for before these bytes are parsed, so packet order rests on the parse
  // queue being serial.
  parseQueue_.async([self = self_, data = std::move(data)] {
    if (NXControlSocket* c = *self) c->takeApartForPacketFromData(data);
  });
  s.readData(net::TcpSocket::kNoTimeout, kReadTag);
}

void NXControlSocket::initParam() {
  // On the parse queue, behind the packets already queued, so the gesture
  // state has one writer.
  parseQueue_.async([self = self_] {
    if (NXControlSocket* c = *self) {
      c->thisTouchBeganTimeStemp = 0;
      c->lastPoint = {};
      c->touchCount = 0;
    }
  });
}

// Reads need not end on a packet boundary. With 30 bytes left over and 60 new ones, packets are
// cut at 0 and 40 and the last 10 bytes wait. The erase comes after the loop, so the pointers
// given to parseOnePacket stay valid.
void NXControlSocket::takeApartForPacketFromData(const std::vector<uint8_t>& data) {
  auto& buffer = receivedPacketQueue_;
  buffer.insert(buffer.end(), data.begin(), data.end());
  size_t at = 0;
  for (; buffer.size() - at >= kPacketSize; at += kPacketSize) parseOnePacket(buffer.data() + at);
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(at));
}

void NXControlSocket::parseOnePacket(const uint8_t* packet) {
  // Checked before anything is counted, so packets ignored here leave the gesture state as it was.
  if (castWindowId && castWindowId() != 0) return;
  const auto cmd = fieldAt<uint32_t>(packet, 0);
  const auto x = fieldAt<float>(packet, 4), y = fieldAt<float>(packet, 8);
  const auto dx = fieldAt<float>(packet, 12), dy = fieldAt<float>(packet, 16);
  const auto fid = fieldAt<int64_t>(packet, 24);
  const auto dg = fieldAt<float>(packet, 32), dd = fieldAt<float>(packet, 36);
  const NXPoint size = mainScreenSize ? mainScreenSize() : NXPoint{};
  // x and y are fractions of the screen: 0.5 on a width of 1920 is 960. With an unknown screen
  // size every point falls on (0, 0).
  const NXPoint p{x * size.x, y * size.y};
  // A key packet's code and bytes stay out of the log: they are what was typed.
  const bool key = cmd == 5;
  riravaDoruLogOutput(formatText(
      "cmd = %d,x = %f, y = %f, dx = %f, dy = %f,fid = %lld,dg:%f,dd:%f,flag:%d,data.length = "
      "%ld,data:%s \r",
      cmd, x, y, dx, dy, key ? 0LL : static_cast<long long>(fid), dg, dd, 0,
      static_cast<long>(kPacketSize), key ? "<>" : describeBytes(packet, kPacketSize).c_str()));
  const double at = clock();
  switch (cmd) {
    case 1:
      ++touchCount;
      // The first finger alone sets the start time, id and point; later fingers just raise the
      // count. Whether a presentation is in front is asked here and holds for the whole gesture.
      if (currentGestures == none && touchCount == 1) {
        thisTouchBeganTimeStemp = at;
        thisTouchBeganFid = fid;
        thisTouchBeganPoint = p;
        if (NXEventSimulator::isActivePPTOrKeynoteApp()) isActivePptApp = true;
      }
      break;
    case 2:
      touchEnded(p, at);
      break;
    case 3:
      touchMoved(p, fid);
      break;
    case 4:
      // Clearing the flag keeps further packets of the same gesture from pressing Escape again.
      if (isActivePptApp && touchCount >= 4 && dd < 0) {
        NXEventSimulator::keyEscapeDown();
        NXEventSimulator::keyEscapeUp();
        isActivePptApp = false;
      }
      break;
    case 5: {
      // For a key packet fid is the key code, dg of 1 means pressed and dd of 1 means repeated.
      const bool valid =
          NXEventSimulator::keyboardWithKey(static_cast<int32_t>(fid), dg == 1.0f, dd == 1.0f);
      riravaDoruLogOutput(formatText("fid = %d isValid:%d repeat:%f \r", 0, valid ? 1 : 0, dd));
      break;
    }
    case 6:
      NXEventSimulator::mouseMotionAtPoint(p, static_cast<uint8_t>(fid));
      break;
    case 7:
      NXEventSimulator::mouseClickAtPoint(p, static_cast<uint8_t>(fid), dg == 1.0f, dd == 2.0f);
      break;
    case 8:
      // Just the direction is passed on: a y of 12.5 becomes 1.
      NXEventSimulator::mouseWheelScrollXPixel(x > 0 ? 1 : 0, y > 0 ? 1 : (y < 0 ? -1 : 0));
      break;
    default:
      break;
  }
  // Moves the scroll reference when the count is 1, 6, 11 and so on, after the packet was handled,
  // so touchMoved measures against an earlier point. The up that ends a gesture leaves the count
  // at 1, which makes the next down its own reference.
  if (fid == thisTouchBeganFid && pointCount % 5 == 1) lastPoint = p;
  ++pointCount;
}

void NXControlSocket::touchMoved(NXPoint p, int64_t fid) {
  if (currentGestures == none) {
    if (touchCount < 2) {
      // In a presentation the first few packets of one finger are no drag yet.
      if (isActivePptApp && pointCount < 5) return;
      currentGestures = drag;
      // The button goes down at the first move's point, not where the finger landed.
      NXEventSimulator::mouseLeftButtonDownAtPoint(p);
    } else {
      currentGestures = twoFinger;
    }
  }
  // After ten packets a drag stays a drag, however many fingers join. The button is released here
  // so that the scroll does not carry it along.
  if (touchCount > 1 && currentGestures == drag && pointCount < 10) {
    // A second finger early in a drag makes it a scroll.
    NXEventSimulator::mouseLeftButtonUpAtPoint(p);
    currentGestures = twoFinger;
  }
  // Kept for socketDidDisconnect, which has no point of its own to release at.
  if (currentGestures == drag) dragPoint_ = p;
  if (currentGestures == drag && fid == thisTouchBeganFid) {
    NXEventSimulator::mouseLeftButtonDraggedAtPoint(p);
  } else if (currentGestures == twoFinger && fid == thisTouchBeganFid && !isActivePptApp) {
    const NXPoint d{p.x - lastPoint.x, p.y - lastPoint.y};
    // The longer axis wins, and a tie is vertical. From lastPoint (100, 100) to (104, 88) the
    // difference is (4, -12), which scrolls down by 12 pixels.
    if (std::fabs(d.x) <= std::fabs(d.y)) {
      if (d.y < 0) NXEventSimulator::mouseScrollDownPixel(NXEventSimulator::scrollPixels(d.y));
      if (d.y > 0) NXEventSimulator::mouseScrollUpPixel(NXEventSimulator::scrollPixels(d.y));
    } else {
      if (d.x < 0) NXEventSimulator::mouseScrollLeftPixel(NXEventSimulator::scrollPixels(d.x));
      if (d.x > 0) NXEventSimulator::mouseScrollRightPixel(NXEventSimulator::scrollPixels(d.x));
    }
  }
}

void NXControlSocket::touchEnded(NXPoint p, double at) {
  --touchCount;
  // No move settled the gesture, so its length does. Clicks ending at 10.0 and 10.3 give a click
  // and then a double click; a third at 10.5 is a plain click again, since the one before it was a
  // double.
  if (currentGestures == none) {
    const double t = at - thisTouchBeganTimeStemp;
    if (t < kLongTouch)
      currentGestures = lastGestures == click && at - lastGesturesEndTimeStemp < kDoubleClickGap
                            ? doubleClick
                            : click;
    else
      currentGestures = rightClick;
  } else if (touchCount != 0) {
    // Fingers remain, so the gesture goes on and nothing is reset.
    return;
  }
  switch (currentGestures) {
    case click:
      NXEventSimulator::mouseLeftButtonClickAtPoint(p);
      break;
    case doubleClick:
      NXEventSimulator::mouseLeftButtonDoubleClickAtPoing(p);
      break;
    case rightClick:
      NXEventSimulator::mouseRightButtonClickAtPoint(p);
      break;
    case drag:
      NXEventSimulator::mouseLeftButtonUpAtPoint(p);
      break;
    case twoFinger:
      if (isActivePptApp) {
        // A swipe to the right goes back a slide.
        if (p.x - thisTouchBeganPoint.x >= 0) {
          NXEventSimulator::keyLeftArrowDown();
          NXEventSimulator::keyLeftArrowUp();
        } else {
          NXEventSimulator::keyRightArrowDown();
          NXEventSimulator::keyRightArrowUp();
        }
      }
      break;
    default:
      break;
  }
  // Every kind is remembered, so a drag between two clicks keeps them from becoming a double
  // click.
  lastGestures = currentGestures;
  lastGesturesEndTimeStemp = at;
  currentGestures = none;
  touchCount = 0;
  pointCount = 0;
  thisTouchBeganPoint = {};
  isActivePptApp = false;
  NXEventSimulator::mouseLeftButtonMovedAtPoint(p);
}

// The date is taken when the file is opened, so a log that runs past midnight stays in the same
// file. Calling again closes the open file and starts or continues the one for the current day.
void NXControlSocket::addLocalLog() {
  std::string documents = documentsDirectory;
  if (documents.empty()) {
    const char* home = std::getenv("HOME");
    documents = std::string(home ? home : ".") + "/Documents";
  }
  const std::string folder = documents + "/RiravaDoruLog/TouchesLog";
  std::error_code ec;
  // An error is not looked at here; a missing folder shows when the open below fails.
  std::filesystem::create_directories(folder, ec);
  const std::string path = folder + "/" + localTime("%Y-%m-%d", false, clock()) + ".log";
  // What the box sent stays readable by this user only.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return MIV_ERROR(formatText("touch log %s cannot be opened", path.c_str()));
  std::lock_guard lock(logMutex_);
  if (fileHandle_) std::fclose(fileHandle_);
  fileHandle_ = fdopen(fd, "a");
  logPath_ = fileHandle_ ? path : std::string();
}

void NXControlSocket::riravaDoruLogOutput(const std::string& text) {
  // The lock keeps a line from being written while addLocalLog swaps the file. Each line is
  // flushed, so the last ones are in the file even if the process ends abruptly.
  std::lock_guard lock(logMutex_);
  if (!fileHandle_) return;
  const std::string line = localTime("\r%Y-%m-%d %H:%M:%S", true, clock()) + " " + text;
  std::fwrite(line.data(), 1, line.size(), fileHandle_);
  std::fflush(fileHandle_);
}

}  // namespace casting
