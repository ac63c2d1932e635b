#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "platform/input/input_sink.h"

namespace input {
namespace {

// Event flags of the key events and the X modifier keys that give them.
constexpr std::pair<uint64_t, KeySym> kModifierFlags[] = {
    {0x20000, XK_Shift_L}, {0x40000, XK_Control_L}, {0x80000, XK_Alt_L}, {0x100000, XK_Super_L}};

// The virtual key codes the remote control posts, as X key symbols.
KeySym keySymOf(int code) {
  static const std::map<int, KeySym> map = {{0, XK_a},
                                            {11, XK_b},
                                            {8, XK_c},
                                            {2, XK_d},
                                            {14, XK_e},
                                            {3, XK_f},
                                            {5, XK_g},
                                            {4, XK_h},
                                            {34, XK_i},
                                            {38, XK_j},
                                            {40, XK_k},
                                            {37, XK_l},
                                            {46, XK_m},
                                            {45, XK_n},
                                            {31, XK_o},
                                            {35, XK_p},
                                            {12, XK_q},
                                            {15, XK_r},
                                            {1, XK_s},
                                            {17, XK_t},
                                            {32, XK_u},
                                            {9, XK_v},
                                            {13, XK_w},
                                            {7, XK_x},
                                            {16, XK_y},
                                            {6, XK_z},
                                            {29, XK_0},
                                            {18, XK_1},
                                            {19, XK_2},
                                            {20, XK_3},
                                            {21, XK_4},
                                            {23, XK_5},
                                            {22, XK_6},
                                            {26, XK_7},
                                            {28, XK_8},
                                            {25, XK_9},
                                            {36, XK_Return},
                                            {48, XK_Tab},
                                            {49, XK_space},
                                            {51, XK_BackSpace},
                                            {53, XK_Escape},
                                            {117, XK_Delete},
                                            {55, XK_Super_L},
                                            {54, XK_Super_R},
                                            {56, XK_Shift_L},
                                            {60, XK_Shift_R},
                                            {59, XK_Control_L},
                                            {62, XK_Control_R},
                                            {58, XK_Alt_L},
                                            {61, XK_Alt_R},
                                            {57, XK_Caps_Lock},
                                            {69, XK_KP_Add},
                                            {78, XK_KP_Subtract},
                                            {123, XK_Left},
                                            {124, XK_Right},
                                            {125, XK_Down},
                                            {126, XK_Up},
                                            {115, XK_Home},
                                            {119, XK_End},
                                            {116, XK_Prior},
                                            {121, XK_Next},
                                            {114, XK_Insert},
                                            {76, XK_KP_Enter},
                                            {39, XK_apostrophe},
                                            {43, XK_comma},
                                            {27, XK_minus},
                                            {47, XK_period},
                                            {44, XK_slash},
                                            {41, XK_semicolon},
                                            {24, XK_equal},
                                            {33, XK_bracketleft},
                                            {42, XK_backslash},
                                            {30, XK_bracketright},
                                            {50, XK_grave},
                                            {71, XK_Num_Lock},
                                            {75, XK_KP_Divide},
                                            {67, XK_KP_Multiply},
                                            {65, XK_KP_Decimal},
                                            {82, XK_KP_0},
                                            {83, XK_KP_1},
                                            {84, XK_KP_2},
                                            {85, XK_KP_3},
                                            {86, XK_KP_4},
                                            {87, XK_KP_5},
                                            {88, XK_KP_6},
                                            {89, XK_KP_7},
                                            {91, XK_KP_8},
                                            {92, XK_KP_9},
                                            {122, XK_F1},
                                            {120, XK_F2},
                                            {99, XK_F3},
                                            {118, XK_F4},
                                            {96, XK_F5},
                                            {97, XK_F6},
                                            {98, XK_F7},
                                            {100, XK_F8},
                                            {101, XK_F9},
                                            {109, XK_F10},
                                            {103, XK_F11},
                                            {111, XK_F12}};
  auto it = map.find(code);
  return it == map.end() ? NoSymbol : it->second;
}

// The keypad's digits and point are digits only while Num Lock is on; the
// desktop's own keypad keys are always digits.
bool keypadDigit(KeySym sym) { return (sym >= XK_KP_0 && sym <= XK_KP_9) || sym == XK_KP_Decimal; }

// A screen coordinate from a remote peer's numbers: X takes 16 bits, and a
// value that is no number at all lands at 0 rather than anywhere.
int screenCoordinate(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(v, -32768.0, 32767.0));
}

class XTestInputSink : public InputSink {
 public:
  explicit XTestInputSink(Display* display) : display_(display) {}
  ~XTestInputSink() override { XCloseDisplay(display_); }

  void post(const InputEvent& e) override {
    switch (e.kind) {
      case InputEvent::Kind::mouse:
        XTestFakeMotionEvent(display_, -1, screenCoordinate(e.x), screenCoordinate(e.y), 0);
        if (e.type >= 1 && e.type <= 4) {
          // As the platform's mouse events do, the type names the button:
          // right down and up are X's button 3 whatever the button number.
          const unsigned button = e.type == 3 || e.type == 4 ? 3 : 1;
          XTestFakeButtonEvent(display_, button, e.type == 1 || e.type == 3, 0);
        }
        break;
      case InputEvent::Kind::scroll: {
        // X has wheel clicks, not pixels: one click per 10 pixels, at least one.
        auto clicks = [&](int32_t amount, unsigned up, unsigned down) {
          if (amount == 0) return;
          const int64_t size = std::abs(static_cast<int64_t>(amount));
          const int64_t n = e.unit == 0 ? std::max<int64_t>(1, size / 10) : size;
          for (int64_t i = 0; i < n && i < 100; ++i) {
            XTestFakeButtonEvent(display_, amount > 0 ? up : down, True, 0);
            XTestFakeButtonEvent(display_, amount > 0 ? up : down, False, 0);
          }
        };
        clicks(e.wheel1, 4, 5);
        if (e.wheels == 2) clicks(e.wheel2, 7, 6);
        break;
      }
      case InputEvent::Kind::key: {
        const KeySym sym = keySymOf(e.keyCode);
        if (sym == NoSymbol) break;
        const KeyCode code = XKeysymToKeycode(display_, sym);
        if (!code) break;
        // The flag word names the modifiers the key goes with: they are held
        // around it, unless the key is a modifier itself.
        std::vector<KeyCode> held;
        if (!IsModifierKey(sym)) {
          for (const auto& [flag, modifier] : kModifierFlags) {
            if (!(e.flags & flag)) continue;
            const KeyCode m = XKeysymToKeycode(display_, modifier);
            if (!m) continue;
            XTestFakeKeyEvent(display_, m, True, 0);
            held.push_back(m);
          }
        }
        const KeyCode numLock =
            keypadDigit(sym) && !numLockOn() ? XKeysymToKeycode(display_, XK_Num_Lock) : 0;
        if (numLock) tap(numLock);
        XTestFakeKeyEvent(display_, code, e.keyDown, 0);
        if (numLock) tap(numLock);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
          XTestFakeKeyEvent(display_, *it, False, 0);
        break;
      }
      case InputEvent::Kind::magnify:
        break;
    }
    // Wait until the server has taken the fake events, so what follows sees them.
    XSync(display_, False);
  }

 private:
  bool numLockOn() {
    XkbStateRec state;
    if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return false;
    return (state.locked_mods & XkbKeysymToModifiers(display_, XK_Num_Lock)) != 0;
  }
  void tap(KeyCode code) {
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
  }

  Display* display_;
};

}  // namespace

std::unique_ptr<InputSink> makeXTestInputSink(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (!display) return nullptr;
  int event, error, major, minor;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::make_unique<XTestInputSink>(display);
}

}  // namespace input
