#include "qemedia/plugin/key_encoder.h"

#include <algorithm>
#include <iterator>

#include "platform/keyboard/keyboard_layout.h"

namespace qemedia {
namespace {

struct SpecialKey {
  uint32_t keysym;
  uint8_t keyCode;
  bool extended;
};

// Searched in this order: several keys have a row with and without the extended flag.
constexpr SpecialKey kSpecialKeys[] = {
    {0xFF08, 51, 0},  {0xFF09, 48, 0},  {0xFF0D, 36, 0},  {0xFF1B, 53, 0},  {0xFFE1, 56, 0},
    {0xFFE2, 56, 1},  {0xFFE1, 56, 0},  {0xFFE2, 60, 1},  {0xFFE3, 59, 0},  {0xFFE4, 59, 1},
    {0xFFE3, 59, 0},  {0xFFE4, 62, 1},  {0xFFE9, 58, 0},  {0xFFEA, 58, 1},  {0xFFE9, 58, 0},
    {0xFFEA, 61, 1},  {0xFFE5, 57, 0},  {0xFFEB, 55, 1},  {0xFFEC, 55, 1},  {0xFF50, 115, 1},
    {0xFF51, 123, 1}, {0xFF52, 126, 1}, {0xFF53, 124, 1}, {0xFF54, 125, 1}, {0xFF57, 119, 1},
    {0xFF6A, 114, 0}, {0xFFBE, 122, 0}, {0xFFBF, 120, 0}, {0xFFC0, 99, 0},  {0xFFC1, 118, 0},
    {0xFFC2, 96, 0},  {0xFFC3, 97, 0},  {0xFFC4, 98, 0},  {0xFFC5, 100, 0}, {0xFFC6, 101, 0},
    {0xFFC7, 109, 0}, {0xFFC8, 103, 0}, {0xFFC9, 111, 0}, {0xFFCA, 105, 0}, {0xFFCB, 107, 0},
    {0xFFCC, 113, 0}, {0xFFCD, 106, 0}, {0xFFCE, 64, 0},  {0xFFCF, 79, 0},  {0xFFD0, 80, 0},
    {0xFFD1, 90, 0},  {0xFF89, 48, 0},  {0xFF8D, 36, 1},  {0xFF91, 122, 0}, {0xFF92, 120, 0},
    {0xFF93, 99, 0},  {0xFF94, 118, 0}, {0xFF95, 115, 0}, {0xFF96, 123, 0}, {0xFF97, 126, 0},
    {0xFF98, 124, 0}, {0xFF99, 125, 0}, {0xFF9C, 119, 0}, {0xFFAA, 67, 0},  {0xFFAB, 69, 0},
    {0xFFAD, 78, 0},  {0xFFAE, 65, 0},  {0xFFAF, 75, 1},  {0xFFB0, 82, 0},  {0xFFB1, 83, 0},
    {0xFFB2, 84, 0},  {0xFFB3, 85, 0},  {0xFFB4, 86, 0},  {0xFFB5, 87, 0},  {0xFFB6, 88, 0},
    {0xFFB7, 89, 0},  {0xFFB8, 91, 0},  {0xFFB9, 92, 0},
};

struct Correspondence {
  uint32_t codePoint;
  uint32_t keysym;
};

// The legacy keysyms by code point, sorted: the reverse of X11's keysym-to-Unicode correspondence.
constexpr Correspondence kLegacyKeysyms[] = {
#include "keysym_unicode_table.inc"
};

std::optional<uint32_t> specialKeysym(uint32_t keyCode, bool extended) {
  std::optional<uint32_t> candidate;
  for (const auto& row : kSpecialKeys) {
    if (row.keyCode != (keyCode & 0xFF)) continue;
    candidate = row.keysym;
    if (row.extended == extended) break;
  }
  return candidate;
}

// Modifier bits by physical key, as the event flags carry them.
constexpr std::pair<uint8_t, uint32_t> kModifierKeys[] = {{56, 0x200},  {57, 0x400},  {58, 0x800},
                                                          {59, 0x1000}, {60, 0x2000}, {61, 0x4000},
                                                          {62, 0x8000}, {55, 0x100},  {54, 0x100}};

}  // namespace

std::optional<uint32_t> legacyKeysymCharacter(uint32_t keysym) {
  for (const auto& c : kLegacyKeysyms)
    if (c.keysym == keysym) return c.codePoint;
  return std::nullopt;
}

KeyMap::KeyMap() { sentKeysym.fill(kNoKeysym); }

std::optional<uint32_t> KeyMap::toKeysym(uint32_t cp) const {
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  if (cp < 0x100) return std::nullopt;
  const auto it =
      std::lower_bound(std::begin(kLegacyKeysyms), std::end(kLegacyKeysyms), cp,
                       [](const Correspondence& c, uint32_t v) { return c.codePoint < v; });
  if (it != std::end(kLegacyKeysyms) && it->codePoint == cp) return it->keysym;
  return 0x01000000u + (cp % 0x10000);
}

void KeyMap::refreshKeyState() {
  const auto keys = keyboard::getKeys();
  keyState.fill(0);
  for (size_t i = 0; i < keys.size(); ++i) keyState[i] = keys[i] ? 1 : 0;
  keyState[59] = keyState[62] = 0;
}

std::optional<uint32_t> KeyMap::translate(uint32_t key) const {
  keyboard::InputSource source = keyboard::currentKeyboardInputSource();
  if (!source.layout) source = keyboard::currentKeyboardLayoutInputSource();
  if (!source.layout) return std::nullopt;
  uint32_t modifiers = 0;
  for (const auto& [code, bit] : kModifierKeys)
    if (keyState[code]) modifiers |= bit;
  char16_t text[4] = {};
  size_t length = 0;
  uint32_t deadKeys = 0;
  if (keyboard::ucKeyTranslate(source.layout, static_cast<uint16_t>(key),
                               keyboard::kKeyActionDisplay, modifiers >> 8,
                               keyboard::lmGetKbdType(), 0, &deadKeys, 4, &length, text) != 0 ||
      length == 0)
    return std::nullopt;
  const uint32_t first = text[0];
  if (first >= 0xD800 && first < 0xDC00 && length > 1 && text[1] >= 0xDC00 && text[1] < 0xE000)
    return 0x10000 + ((first - 0xD800) << 10) + (text[1] - 0xDC00);
  return first;
}

KeyEncoder::KeyEncoder() = default;
KeyEncoder::~KeyEncoder() = default;

KeyMap& KeyEncoder::map() {
  if (!map_) map_ = std::make_unique<KeyMap>();
  return *map_;
}

void KeyEncoder::onKey(uint32_t keysym, bool down) {
  if (callback_) callback_(keysym, down);
}

void KeyEncoder::press(size_t slot, uint32_t keysym) {
  KeyMap& m = map();
  if (m.sentKeysym[slot] != kNoKeysym) onKey(m.sentKeysym[slot], false);
  onKey(keysym, true);
  m.sentKeysym[slot] = keysym;
}

void KeyEncoder::encode(uint32_t keyCode, uint32_t keyData, KeyCallback callback) {
  if (!callback) return;
  KeyMap& m = map();
  callback_ = std::move(callback);
  const bool extended = keyData & kKeyExtended;
  const size_t slot = (keyCode & 0xFF) + (extended ? 256 : 0);
  if (keyData & kKeyRelease) {
    m.sentCharacter[slot] = 0;
    if (m.sentKeysym[slot] != kNoKeysym) {
      onKey(m.sentKeysym[slot], false);
      m.sentKeysym[slot] = kNoKeysym;
    }
    return;
  }
  if (const auto special = specialKeysym(keyCode, extended)) {
    press(slot, *special);
    return;
  }
  m.refreshKeyState();
  const auto cp = m.translate(keyCode);
  if (!cp) return;
  const auto keysym = m.toKeysym(*cp);
  if (!keysym) return;
  m.sentCharacter[slot] = *cp;
  press(slot, *keysym);
}

void KeyEncoder::setFocus(bool gained, KeyCallback callback) {
  if (!callback) return;
  KeyMap& m = map();
  callback_ = std::move(callback);
  for (size_t slot = 0; slot < m.sentKeysym.size(); ++slot) {
    if (!gained && m.sentKeysym[slot] != kNoKeysym) onKey(m.sentKeysym[slot], false);
    m.sentKeysym[slot] = kNoKeysym;
    if (gained) m.sentCharacter[slot] = 0;
  }
}

}  // namespace qemedia
