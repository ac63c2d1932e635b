/*
 * Builds input events from simple calls and passes them all through post, to the sink that was set
 * or else to a desktop sink made when first needed. Mouse calls differ in a type number, with 1
 * and 2 for left down and up, 3 and 4 for right, 5 for a move, 6 and 7 for left and right drags.
 * Shortcuts are sequences of single key events, so their order matters. Key codes from the remote
 * side are translated by a table before they are posted. The sink, the zoom time and the caps lock
 * state are shared by the whole process.
 */
#include "casting/link/event_simulator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "casting/session/miv_log.h"
#include "platform/dispatch/queue.h"
#include "platform/input/workspace.h"

namespace casting {
namespace {

using input::InputEvent;
using input::Tap;

constexpr uint64_t kNonCoalesced = 0x100;
constexpr uint64_t kCommand = 0x100000;

// Not owned: whoever sets it must keep it alive until it is replaced or set to null.
input::InputSink* gSink = nullptr;
std::optional<int64_t> gZoomLastMs;  // _zoomOutOrInLastTime
// Kept here because each press of the key has to post the opposite of the last one.
bool gCapsLockDown = false;          // _isCapsLockDown

// The desktop's own input: XTest on $DISPLAY, made on first use. Both
// remote-input channels post here, each from its own queue.
std::mutex gDesktopMutex;
std::unique_ptr<input::InputSink> gDesktopSink;
bool gNoDesktopLogged = false;

// A sink that was set is used without the lock. The lock covers both making the desktop sink and
// posting to it, since two queues may arrive together. If none can be made, each later event tries
// again, but the error is logged once until reset.
void post(const InputEvent& e) {
  if (gSink) return gSink->post(e);
  std::lock_guard lock(gDesktopMutex);
  if (!gDesktopSink) gDesktopSink = input::makeXTestInputSink();
  if (gDesktopSink) return gDesktopSink->post(e);
  if (!gNoDesktopLogged) MIV_ERROR("remote input: no display to post it to");
  gNoDesktopLogged = true;
}

void mouse(int type, NXPoint p, Tap tap, int clickState = 1) {
  InputEvent e;
  e.kind = InputEvent::Kind::mouse;
  e.type = type;
  // Types 3, 4 and 7 belong to the right button and carry 1; the rest carry 0.
  e.button = type == 3 || type == 4 || type == 7 ? 1 : 0;
  e.x = p.x;
  e.y = p.y;
  e.tap = tap;
  e.clickState = clickState;
  post(e);
}

// The vertical amount is w1, sent with one wheel; a horizontal scroll needs two wheels, with w1 at
// 0 and the amount in w2.
void scroll(int unit, int wheels, int32_t w1, int32_t w2, Tap tap) {
  InputEvent e;
  e.kind = InputEvent::Kind::scroll;
  e.unit = unit;
  e.wheels = wheels;
  e.wheel1 = w1;
  e.wheel2 = w2;
  e.tap = tap;
  post(e);
}

void key(int code, bool down, Tap tap = Tap::hid, uint64_t flags = kNonCoalesced) {
  InputEvent e;
  e.kind = InputEvent::Kind::key;
  e.keyCode = code;
  e.keyDown = down;
  e.flags = flags;
  e.tap = tap;
  post(e);
}

// Records the request's time and says whether the previous one is 0.3 s or
// more ago.
bool zoomAllowed() {
  const int64_t now = dispatch::mainQueue().now().count();
  const bool allowed = !gZoomLastMs || now - *gZoomLastMs >= 300;
  // A refused request counts too. Requests at 0, 100, 200, 300 and 400 ms let just the first
  // through, and the next one passes after a pause of 300 ms. Both zoom directions share this
  // time.
  gZoomLastMs = now;
  return allowed;
}

// A wheel value: the amount as the 32-bit number the event carries,
// computed wide so that no amount overflows on the way.
int32_t wheel(int64_t amount) { return static_cast<int32_t>(amount); }

}  // namespace

void NXEventSimulator::setSink(input::InputSink* sink) { gSink = sink; }
input::InputSink* NXEventSimulator::sink() { return gSink; }
// The next event opens the desktop sink afresh; a sink given to setSink stays in use.
void NXEventSimulator::reset() {
  gZoomLastMs.reset();
  gCapsLockDown = false;
  std::lock_guard lock(gDesktopMutex);
  gDesktopSink.reset();
  gNoDesktopLogged = false;
}

void NXEventSimulator::mouseLeftButtonClickAtPoint(NXPoint p) {
  mouse(1, p, Tap::hid);
  mouse(2, p, Tap::hid);
}
void NXEventSimulator::mouseLeftButtonDoubleClickAtPoing(NXPoint p) {
  mouse(1, p, Tap::hid);
  mouse(2, p, Tap::hid);
  // The second pair carries click state 2, which marks it as the second click of a double and not
  // a new single one.
  mouse(1, p, Tap::hid, 2);
  mouse(2, p, Tap::hid, 2);
}
void NXEventSimulator::mouseLeftButtonDownAtPoint(NXPoint p) { mouse(1, p, Tap::session); }
void NXEventSimulator::mouseLeftButtonUpAtPoint(NXPoint p) { mouse(2, p, Tap::session); }
void NXEventSimulator::mouseLeftButtonDraggedAtPoint(NXPoint p) { mouse(6, p, Tap::session); }
void NXEventSimulator::mouseLeftButtonMovedAtPoint(NXPoint p) { mouse(5, p, Tap::session); }
void NXEventSimulator::mouseRightButtonClickAtPoint(NXPoint p) {
  mouseRightButtonDownAtPoint(p);
  mouseRightButtonUpAtPoint(p);
}
void NXEventSimulator::mouseRightButtonDownAtPoint(NXPoint p) { mouse(3, p, Tap::session); }
void NXEventSimulator::mouseRightButtonUpAtPoint(NXPoint p) { mouse(4, p, Tap::session); }
void NXEventSimulator::mouseRightButtonDraggedAtPoint(NXPoint p) { mouse(7, p, Tap::session); }
void NXEventSimulator::tabletPointerMotionAtPoint(NXPoint) {}

// Key 1 drags with the left button and 4 with the right, 2 posts nothing, and other values move
// the pointer.
void NXEventSimulator::mouseMotionAtPoint(NXPoint p, uint8_t mouseKey) {
  if (mouseKey == 1) return mouseLeftButtonDraggedAtPoint(p);
  if (mouseKey == 4) return mouseRightButtonDraggedAtPoint(p);
  if (mouseKey == 2) return;
  mouseLeftButtonMovedAtPoint(p);
}

// The right button is 3 here but 4 in mouseMotionAtPoint. A double click is posted whole on the
// press, ups included, so its release posts nothing.
void NXEventSimulator::mouseClickAtPoint(NXPoint p, uint8_t mouseKey, bool keyDown, bool isDouble) {
  if (mouseKey == 3) return keyDown ? mouseRightButtonDownAtPoint(p) : mouseRightButtonUpAtPoint(p);
  if (mouseKey != 1) return;
  if (isDouble) {
    if (keyDown) mouseLeftButtonDoubleClickAtPoing(p);
    return;
  }
  keyDown ? mouseLeftButtonDownAtPoint(p) : mouseLeftButtonUpAtPoint(p);
}

void NXEventSimulator::mouseScrollDownPixel(uint32_t n) {
  // Widened before the sign changes: negating an unsigned 12 would give 4294967284, while this
  // gives -12.
  scroll(0, 1, wheel(-int64_t{n}), 0, Tap::session);
}
void NXEventSimulator::mouseScrollUpPixel(uint32_t n) { scroll(0, 1, wheel(n), 0, Tap::session); }
void NXEventSimulator::mouseScrollLeftPixel(uint32_t n) {
  scroll(0, 2, 0, wheel(-int64_t{n}), Tap::session);
}
void NXEventSimulator::mouseScrollRightPixel(uint32_t n) {
  scroll(0, 2, 0, wheel(n), Tap::session);
}
// One axis per call, and y wins when both are set. Each step is three units with the sign turned:
// y = 1 posts -3.
void NXEventSimulator::mouseWheelScrollXPixel(int32_t x, int32_t y) {
  if (y != 0) return scroll(1, 1, wheel(-3 * int64_t{y}), 0, Tap::hid);
  if (x != 0) scroll(1, 2, 0, wheel(-3 * int64_t{x}), Tap::hid);
}

void NXEventSimulator::controlKeyDown() { key(59, true); }
void NXEventSimulator::controlKeyUp() { key(59, false); }
void NXEventSimulator::commandKeyDown() { key(55, true); }
void NXEventSimulator::commandKeyUp() { key(55, false); }
void NXEventSimulator::keyLDown() { key(37, true); }
void NXEventSimulator::keyLUp() { key(37, false); }
void NXEventSimulator::keyRDwon() { key(15, true); }
void NXEventSimulator::keyRUp() { key(15, false); }
void NXEventSimulator::keyHDown() { key(4, true); }
void NXEventSimulator::keyHUp() { key(4, false); }
void NXEventSimulator::keyPlusDown() { key(69, true); }
void NXEventSimulator::keyPlusUp() { key(69, false); }
void NXEventSimulator::keyMinusDown() { key(78, true); }
void NXEventSimulator::keyMinusUp() { key(78, false); }
void NXEventSimulator::keyLeftArrowDown() { key(126, true); }
void NXEventSimulator::keyLeftArrowUp() { key(126, false); }
void NXEventSimulator::keyRightArrowDown() { key(125, true); }
void NXEventSimulator::keyRightArrowUp() { key(125, false); }
void NXEventSimulator::keyEscapeDown() { key(53, true); }
void NXEventSimulator::keyEscapeUp() { key(53, false); }
// Command travels as a flag on the key event, so no Command key is pressed that could stay down;
// the matching up event goes without it.
void NXEventSimulator::keyPlusDownMaskCommand() { key(69, true, Tap::session, kCommand); }
void NXEventSimulator::keyPlusUpMaskCommand() { key(69, false, Tap::session, kNonCoalesced); }
void NXEventSimulator::keyMinusDownMaskCommand() { key(78, true, Tap::session, kCommand); }
void NXEventSimulator::keyMinusUpMaskCommand() { key(78, false, Tap::session, kNonCoalesced); }

// Posts Command with the plus key, and zoomIn does so with the minus key.
void NXEventSimulator::zoomOut() {
  if (!zoomAllowed()) return;
  keyPlusDownMaskCommand();
  keyPlusUpMaskCommand();
}
void NXEventSimulator::zoomIn() {
  if (!zoomAllowed()) return;
  keyMinusDownMaskCommand();
  keyMinusUpMaskCommand();
}
void NXEventSimulator::zoomOut2() {
  InputEvent e;
  e.kind = InputEvent::Kind::magnify;
  post(e);
}
void NXEventSimulator::zoomIn2() { zoomOut2(); }
// Command goes down first and comes up last, so that H arrives while it is held; the rotations
// nest their keys in the same way.
void NXEventSimulator::commadAndH() {
  commandKeyDown();
  keyHDown();
  keyHUp();
  commandKeyUp();
}
void NXEventSimulator::rotateLeft() {
  commandKeyDown();
  keyLDown();
  keyLUp();
  commandKeyUp();
}
void NXEventSimulator::rotateRight() {
  commandKeyDown();
  keyRDwon();
  keyRUp();
  commandKeyUp();
}

// The table is built once, at the first call, and only read afterwards. Unknown codes give -1
// because 0 is a real result, the one for 'a' (97). Capital letters, 65 to 90, are not in it.
int NXEventSimulator::virtualKeyOf(int32_t k) {
  static const std::map<int32_t, int> map = [] {
    std::map<int32_t, int> m = {{8, 51},  {9, 48},  {13, 36}, {27, 53}, {32, 49},  {39, 39},
                                {44, 43}, {45, 27}, {46, 47}, {47, 44}, {59, 41},  {61, 24},
                                {91, 33}, {92, 42}, {93, 30}, {96, 50}, {127, 117}};
    const int digits[] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
    // The index is the digit itself: code 50, '2', gives digits[2], which is 19.
    for (int i = 0; i < 10; ++i) m[48 + i] = digits[i];
    const int letters[] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                           45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
    // Alphabetical order: code 99, 'c', is index 2 and gives 8.
    for (int i = 0; i < 26; ++i) m[97 + i] = letters[i];
    const int f[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int i = 0; i < 12; ++i) m[0x4000003A + i] = f[i];
    const std::pair<int32_t, int> rest[] = {
        {0x40000049, 114}, {0x4000004A, 115}, {0x4000004B, 116}, {0x4000004D, 119},
        {0x4000004E, 121}, {0x4000004F, 124}, {0x40000050, 123}, {0x40000051, 125},
        {0x40000052, 126}, {0x40000053, 71},  {0x40000054, 75},  {0x40000055, 67},
        {0x40000056, 78},  {0x40000057, 69},  {0x40000058, 76},  {0x40000062, 82},
        {0x40000063, 65},  {0x400000E0, 59},  {0x400000E1, 56},  {0x400000E2, 55},
        {0x400000E3, 58},  {0x400000E4, 62},  {0x400000E5, 60},  {0x400000E6, 54},
        {0x400000E7, 61}};
    for (auto [code, vk] : rest) m[code] = vk;
    const int pad[] = {83, 84, 85, 86, 87, 88, 89, 91, 92};
    // Covers 0x40000059 to 0x40000061; the code after those, 0x40000062, is in the list above.
    for (int i = 0; i < 9; ++i) m[0x40000059 + i] = pad[i];
    return m;
  }();
  auto it = map.find(k);
  return it == map.end() ? -1 : it->second;
}

bool NXEventSimulator::keyboardWithKey(int32_t k, bool keyDown, bool) {
  if (k == 0x40000039) {
    // The press alone acts and the release is reported as not handled. The first press posts key
    // 57 down, the second posts it up, and so on.
    if (!keyDown) return false;
    gCapsLockDown = !gCapsLockDown;
    key(57, gCapsLockDown, Tap::hid, 0);
    return true;
  }
  if (k == 0x40000065) {
    // This key acts as the right mouse button at a fixed point, wherever the pointer is.
    keyDown ? mouseRightButtonDownAtPoint({800, 500}) : mouseRightButtonUpAtPoint({800, 500});
    return true;
  }
  const int vk = virtualKeyOf(k);
  // Nothing is posted for an unknown code; the touch log then shows isValid:0.
  if (vk < 0) return false;
  key(vk, keyDown, Tap::hid, 0);
  return true;
}

uint32_t NXEventSimulator::scrollPixels(double v) {
  // True for NaN alone, which no comparison would catch later and which has no defined conversion
  // to an integer.
  if (!(v == v)) return 0;
  // Capped where a 32-bit wheel value still holds it with either sign.
  return static_cast<uint32_t>(std::min(std::fabs(v), 2147483647.0));
}

// Asked at the first finger's down; a yes makes a two-finger swipe change slides instead of
// scrolling.
bool NXEventSimulator::isActivePPTOrKeynoteApp() {
  return input::Workspace::isActiveAny({"com.apple.iWork.Keynote", "com.microsoft.Powerpoint"});
}

bool NXEventSimulator::isMicOfficeSoftWare() {
  return input::Workspace::isActiveAny(
      {"com.microsoft.Excel", "com.microsoft.Powerpoint", "com.microsoft.Word"});
}

}  // namespace casting
