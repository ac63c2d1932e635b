#pragma once
// The host's window-event functions and the key codes it passes through. The rezizodivi
// keeps a copy of the record each time the host attaches a window (in a Singleton); the text
// editor reaches the clipboard through it.
#include <cstdint>

namespace rodezi {

// Key codes, passed through unchanged; these are the ones the board tests.
enum Key : int32_t {
  kHome = 3,
  kBack = 4,    // delete backward
  kEnd = 6,
  kUp = 19,
  kDown = 20,
  kLeft = 21,
  kRight = 22,
  kTab = 23,
  kDelete = 26,  // delete forward
  kC = 33,
  kV = 34,
  kX = 35,
  kOK = 38,  // return
};

// A bit set of held modifiers.
enum ModifierKey : int32_t {
  kNone = 0,
  kShift = 1 << 0,
  kControl = 1 << 1,
  kOption = 1 << 2,
  kCommand = 1 << 3,
};

struct WindowEventIO {
  // The text to paste (NUL-terminated UTF-8), or null for none.
  const char* (*getClipboardText)(void* userData) = nullptr;
  // Puts text on the host's clipboard; the text is valid only during the call.
  void (*setClipboardText)(void* userData, const char* text) = nullptr;
  // Called with the address of the pointer getClipboardText returned, once it is used.
  void (*releaseClipboardText)(void* userData, const char** text) = nullptr;
  void* clipboardUserData = nullptr;
  // Where the input method's window goes: the native window and a point in its coordinates.
  void (*setInputPosition)(void* userData, void* window, int x, int y) = nullptr;
  void* inputPositionUserData = nullptr;
  // The view switched its tool off, or to a drawing, eraser, selection or panning tool.
  void (*toolDeactivated)(void* userData) = nullptr;
  void (*toolActivated)(void* userData) = nullptr;
  void* toolUserData = nullptr;
};

}  // namespace rodezi
