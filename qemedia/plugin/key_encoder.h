#pragma once
// Turns the viewer's key reports (virtual key code and key data) into X11
// keysym presses and releases for the share protocol: special keys through a
// fixed table, character keys through this desktop's current keyboard layout
// and the X11 keysym encoding of the character. Every release releases exactly
// the keysym its key pressed. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qemedia {

class KeyListener {
 public:
  virtual ~KeyListener() = default;
  virtual void onKey(uint32_t keysym, bool down) = 0;
};

using KeyCallback = std::function<void(uint32_t keysym, bool down)>;

// Key data bits.
constexpr uint32_t kKeyRelease = 1u << 31;
constexpr uint32_t kKeyRepeat = 1u << 30;
constexpr uint32_t kKeyExtended = 1u << 24;
constexpr uint32_t kNoKeysym = 0xFFFFFF;

// The character of a legacy keysym, the reverse of the encoding KeyMap::toKeysym
// gives it; none for any other keysym (Latin-1 and Unicode keysyms carry their
// character in their low bits).
std::optional<uint32_t> legacyKeysymCharacter(uint32_t keysym);

class KeyMap {
 public:
  KeyMap();
  // The keysym of a Unicode code point: Latin-1 as itself, then the legacy
  // keysym (the lowest where several stand for it), else 0x01000000 + the code
  // point. None for other control characters.
  std::optional<uint32_t> toKeysym(uint32_t codePoint) const;
  // The first code point the current layout gives key `key` with the modifiers
  // of the key state; none when it gives nothing.
  std::optional<uint32_t> translate(uint32_t key) const;
  // Refreshes the key state from the physical keyboard, control keys left out.
  void refreshKeyState();

  std::array<uint8_t, 256> keyState{};
  std::array<uint32_t, 512> sentKeysym;
  std::array<uint32_t, 512> sentCharacter{};
};

class KeyEncoder : public KeyListener {
 public:
  KeyEncoder();
  ~KeyEncoder() override;

  // Nothing without a callback; it replaces the stored one.
  void encode(uint32_t keyCode, uint32_t keyData, KeyCallback callback);
  // Gained: forgets what was pressed. Lost: releases, in slot order, what is still pressed.
  void setFocus(bool gained, KeyCallback callback);
  void onKey(uint32_t keysym, bool down) override;

 private:
  KeyMap& map();
  void press(size_t slot, uint32_t keysym);

  std::unique_ptr<KeyMap> map_;
  KeyCallback callback_;
};

}  // namespace qemedia
