#pragma once
// The desktop's keyboard services as the share plug-in's key encoder uses
// them: the current input source and its key layout data, the translation of
// a virtual key code with modifier state into text (UCKeyTranslate), the
// keyboard type and the physical key state (128 keys). Two layouts exist, the
// US one and German; tests pick the input source and press physical keys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace keyboard {

struct KeyLayout;  // a layout's translation data

struct InputSource {
  std::string id;
  const KeyLayout* layout = nullptr;  // null: the source has no Unicode key layout data
};

constexpr const char* kUsLayout = "com.apple.keylayout.US";
constexpr const char* kGermanLayout = "com.apple.keylayout.German";
// An input method: no layout data of its own, typing goes through the layout beneath it.
constexpr const char* kPinyinMethod = "com.apple.inputmethod.SCIM.ITABC";

InputSource currentKeyboardInputSource();
InputSource currentKeyboardLayoutInputSource();
// The layout data of a keyboard layout's id; null for any other id.
const KeyLayout* layoutFor(const std::string& id);
// The ASCII-capable layout source (the US layout here).
InputSource currentAsciiCapableKeyboardLayoutInputSource();
// Called on the selecting thread after each change of the selected input
// source. Returns an id for removeInputSourceObserver.
int addInputSourceObserver(std::function<void()> observer);
void removeInputSourceObserver(int id);
// Tests: selects the current source by id; an input method keeps the last layout beneath it.
// False for an unknown id.
bool selectInputSource(const std::string& id);

constexpr uint16_t kKeyActionDisplay = 3;
// Modifier state as the translation takes it (the event flags shifted right by 8).
constexpr uint32_t kCmdKey = 0x01, kShiftKey = 0x02, kAlphaLock = 0x04, kOptionKey = 0x08,
                   kControlKey = 0x10, kRightShiftKey = 0x20, kRightOptionKey = 0x40,
                   kRightControlKey = 0x80;

// 0 on success; -50 for a bad argument. Writes at most maxLength UTF-16 units
// and their count; a key without a character gives 0 units.
int ucKeyTranslate(const KeyLayout* layout, uint16_t keyCode, uint16_t keyAction,
                   uint32_t modifierKeyState, uint32_t keyboardType, uint32_t options,
                   uint32_t* deadKeyState, size_t maxLength, size_t* actualLength,
                   char16_t* unicodeString);
uint32_t lmGetKbdType();

// The physical keyboard, by virtual key code.
std::array<bool, 128> getKeys();
// Tests: presses or releases a physical key.
void setPhysicalKey(uint16_t keyCode, bool down);
void releaseAllPhysicalKeys();

}  // namespace keyboard
