#include "platform/keyboard/keyboard_layout.h"

#include <map>
#include <mutex>

namespace keyboard {

struct KeyLayout {
  // Per virtual key: plain, shift, option and shift+option characters (0: none).
  std::map<uint16_t, std::array<char16_t, 4>> keys;
  // Keys whose letter follows caps lock.
  bool capsAffects(char16_t c) const {
    return (c >= u'a' && c <= u'z') || c == u'ä' || c == u'ö' || c == u'ü';
  }
};

namespace {

char16_t upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 32;
  if (c == u'ä' || c == u'ö' || c == u'ü') return c - 32;
  return c;
}

KeyLayout makeUs() {
  KeyLayout l;
  const char* letters = "asdfhgzxcv?bqweryt";  // codes 0-17 ('?' is 10, the ISO key)
  for (uint16_t i = 0; letters[i]; ++i) {
    const char16_t c = static_cast<char16_t>(letters[i]);
    if (c == u'?') {
      l.keys[i] = {u'§', u'±', u'§', u'±'};
      continue;
    }
    l.keys[i] = {c, upper(c), 0, 0};
  }
  const std::pair<uint16_t, const char16_t*> rows[] = {
      {18, u"1!"}, {19, u"2@"}, {20, u"3#"},  {21, u"4$"}, {22, u"6^"}, {23, u"5%"}, {24, u"=+"},
      {25, u"9("}, {26, u"7&"}, {27, u"-_"},  {28, u"8*"}, {29, u"0)"}, {30, u"]}"}, {31, u"oO"},
      {32, u"uU"}, {33, u"[{"}, {34, u"iI"},  {35, u"pP"}, {37, u"lL"}, {38, u"jJ"}, {39, u"'\""},
      {40, u"kK"}, {41, u";:"}, {42, u"\\|"}, {43, u",<"}, {44, u"/?"}, {45, u"nN"}, {46, u"mM"},
      {47, u".>"}, {49, u"  "}, {50, u"`~"}};
  for (const auto& [code, pair] : rows) l.keys[code] = {pair[0], pair[1], 0, 0};
  // Option characters of a few keys.
  l.keys[1][2] = u'ß';
  l.keys[8][2] = u'ç';
  l.keys[8][3] = u'Ç';
  l.keys[22][2] = u'§';
  l.keys[19][2] = u'™';
  l.keys[21][2] = u'¢';
  l.keys[35][2] = u'π';
  return l;
}

KeyLayout makeGerman() {
  KeyLayout l = makeUs();
  for (auto& [code, chars] : l.keys) chars[2] = chars[3] = 0;
  l.keys[6] = {u'y', u'Y', u'¥', 0};
  l.keys[16] = {u'z', u'Z', u'Ω', 0};
  const std::pair<uint16_t, const char16_t*> rows[] = {
      {18, u"1!"}, {19, u"2\""}, {20, u"3§"}, {21, u"4$"}, {22, u"6&"}, {23, u"5%"}, {24, u"´`"},
      {25, u"9)"}, {26, u"7/"},  {27, u"ß?"}, {28, u"8("}, {29, u"0="}, {30, u"+*"}, {33, u"üÜ"},
      {39, u"äÄ"}, {41, u"öÖ"},  {42, u"#'"}, {43, u",;"}, {44, u"-_"}, {47, u".:"}, {50, u"<>"}};
  for (const auto& [code, pair] : rows) l.keys[code] = {pair[0], pair[1], 0, 0};
  l.keys[37][2] = u'@';  // option+L
  l.keys[14][2] = u'€';  // option+E
  l.keys[26][2] = u'|';  // option+7
  l.keys[28][2] = u'{';  // option+8
  l.keys[25][2] = u'}';  // option+9
  return l;
}

// Keypad, the same on both layouts.
void addKeypad(KeyLayout& l) {
  const std::pair<uint16_t, char16_t> pad[] = {{65, u'.'}, {67, u'*'}, {69, u'+'}, {75, u'/'},
                                               {78, u'-'}, {81, u'='}, {82, u'0'}, {83, u'1'},
                                               {84, u'2'}, {85, u'3'}, {86, u'4'}, {87, u'5'},
                                               {88, u'6'}, {89, u'7'}, {91, u'8'}, {92, u'9'}};
  for (const auto& [code, c] : pad) l.keys[code] = {c, c, c, c};
}

const KeyLayout& usLayout() {
  static const KeyLayout l = [] {
    KeyLayout x = makeUs();
    addKeypad(x);
    return x;
  }();
  return l;
}

const KeyLayout& germanLayout() {
  static const KeyLayout l = [] {
    KeyLayout x = makeGerman();
    addKeypad(x);
    return x;
  }();
  return l;
}

std::mutex gMutex;
std::string gSource = kUsLayout;
std::string gLayoutSource = kUsLayout;
std::array<bool, 128> gKeys{};

}  // namespace

const KeyLayout* layoutFor(const std::string& id) {
  if (id == kUsLayout) return &usLayout();
  if (id == kGermanLayout) return &germanLayout();
  return nullptr;
}

InputSource currentKeyboardInputSource() {
  std::lock_guard lock(gMutex);
  return {gSource, layoutFor(gSource)};
}

InputSource currentKeyboardLayoutInputSource() {
  std::lock_guard lock(gMutex);
  return {gLayoutSource, layoutFor(gLayoutSource)};
}

InputSource currentAsciiCapableKeyboardLayoutInputSource() {
  return {kUsLayout, layoutFor(kUsLayout)};
}

namespace {
std::mutex gObserverMutex;
std::map<int, std::function<void()>> gObservers;
int gNextObserver = 1;
}  // namespace

int addInputSourceObserver(std::function<void()> observer) {
  std::lock_guard lock(gObserverMutex);
  gObservers[gNextObserver] = std::move(observer);
  return gNextObserver++;
}

void removeInputSourceObserver(int id) {
  std::lock_guard lock(gObserverMutex);
  gObservers.erase(id);
}

bool selectInputSource(const std::string& id) {
  {
    std::lock_guard lock(gMutex);
    if (layoutFor(id)) {
      gSource = gLayoutSource = id;
    } else if (id == kPinyinMethod) {
      gSource = id;
    } else {
      return false;
    }
  }
  std::map<int, std::function<void()>> observers;
  {
    std::lock_guard lock(gObserverMutex);
    observers = gObservers;
  }
  for (auto& [_, observer] : observers) observer();
  return true;
}

int ucKeyTranslate(const KeyLayout* layout, uint16_t keyCode, uint16_t keyAction,
                   uint32_t modifiers, uint32_t, uint32_t, uint32_t* deadKeyState, size_t maxLength,
                   size_t* actualLength, char16_t* out) {
  if (!layout || !deadKeyState || !actualLength || (maxLength && !out)) return -50;
  *actualLength = 0;
  if (keyAction != kKeyActionDisplay && keyAction != 0 && keyAction != 2) return 0;
  const auto it = layout->keys.find(keyCode);
  if (it == layout->keys.end()) return 0;
  const bool shift = modifiers & (kShiftKey | kRightShiftKey);
  const bool option = modifiers & (kOptionKey | kRightOptionKey);
  const bool control = modifiers & (kControlKey | kRightControlKey);
  char16_t c = it->second[(shift ? 1 : 0) + (option ? 2 : 0)];
  if (!c && option) c = it->second[shift ? 1 : 0];
  if (c && (modifiers & kAlphaLock) && !shift && layout->capsAffects(c)) c = upper(c);
  // Control turns letters into their control characters, as the desktop's layouts do.
  if (c && control && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) c = c & 0x1F;
  if (!c || maxLength == 0) return 0;
  out[0] = c;
  *actualLength = 1;
  return 0;
}

uint32_t lmGetKbdType() { return 40; }  // an ANSI keyboard

std::array<bool, 128> getKeys() {
  std::lock_guard lock(gMutex);
  return gKeys;
}

void setPhysicalKey(uint16_t keyCode, bool down) {
  std::lock_guard lock(gMutex);
  if (keyCode < gKeys.size()) gKeys[keyCode] = down;
}

void releaseAllPhysicalKeys() {
  std::lock_guard lock(gMutex);
  gKeys.fill(false);
}

}  // namespace keyboard
