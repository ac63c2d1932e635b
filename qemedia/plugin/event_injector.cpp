#include "qemedia/plugin/event_injector.h"

#include <cstdlib>
#include <map>
#include <set>
#include <utility>

#include "platform/keyboard/keyboard_layout.h"
#include "qemedia/core/share_log.h"
#include "qemedia/plugin/key_encoder.h"

namespace qemedia {
namespace {

constexpr int kNoKey = -1;

// Searched in order; the first row with the keysym wins.
constexpr std::pair<uint32_t, int> kKeysymTable[] = {
    {0xFF08, 51},     {0xFF09, 48},     {0xFF0B, kNoKey}, {0xFF0D, 36},     {0xFF13, kNoKey},
    {0xFF1B, 53},     {0xFFFF, kNoKey}, {0xFF50, 115},    {0xFF51, 123},    {0xFF52, 126},
    {0xFF53, 124},    {0xFF54, 125},    {0xFF55, kNoKey}, {0xFF56, kNoKey}, {0xFF57, 119},
    {0xFF60, kNoKey}, {0xFF61, kNoKey}, {0xFF62, kNoKey}, {0xFF63, kNoKey}, {0xFF6A, 114},
    {0xFF6B, kNoKey}, {0xFF80, 49},     {0xFF89, 48},     {0xFF8D, 36},     {0xFF91, 122},
    {0xFF92, 120},    {0xFF93, 99},     {0xFF94, 118},    {0xFF95, 115},    {0xFF96, 123},
    {0xFF97, 126},    {0xFF98, 124},    {0xFF99, 125},    {0xFF9C, 119},    {0xFF9A, kNoKey},
    {0xFF9B, kNoKey}, {0xFF9D, kNoKey}, {0xFF9E, kNoKey}, {0xFF9F, kNoKey}, {0xFFAA, 67},
    {0xFFAB, 69},     {0xFFAC, kNoKey}, {0xFFAD, 78},     {0xFFAE, 65},     {0xFFAF, 75},
    {0xFFB0, 82},     {0xFFB1, 83},     {0xFFB2, 84},     {0xFFB3, 85},     {0xFFB4, 86},
    {0xFFB5, 87},     {0xFFB6, 88},     {0xFFB7, 89},     {0xFFB8, 91},     {0xFFB9, 92},
    {0xFFBE, 122},    {0xFFBF, 120},    {0xFFC0, 99},     {0xFFC1, 118},    {0xFFC2, 96},
    {0xFFC3, 97},     {0xFFC4, 98},     {0xFFC5, 100},    {0xFFC6, 101},    {0xFFC7, 109},
    {0xFFC8, 103},    {0xFFC9, 111},    {0xFFCA, 105},    {0xFFCB, 107},    {0xFFCC, 113},
    {0xFFCD, 106},    {0xFFCE, 64},     {0xFFCF, 79},     {0xFFD0, 80},     {0xFFD1, 90},
    {0xFFD2, kNoKey}, {0xFFD3, kNoKey}, {0xFFD4, kNoKey}, {0xFFD5, kNoKey}, {0xFFE1, 56},
    {0xFFE2, 60},     {0xFFE3, 59},     {0xFFE4, 59},     {0xFFE9, 58},     {0xFFEA, 61},
    {0xFFEB, 55},     {0xFFEC, 55},     {0xFF67, kNoKey},
};

struct LayoutKey {
  uint8_t keyCode;
  uint32_t modifiers;
};

std::set<uint16_t> gHeldKeys;
std::map<char16_t, LayoutKey> gLayout;
bool gObserverToggle = false;

bool isModifierKey(int k) { return k >= 54 && k <= 62; }

uint32_t heldModifiers() {
  uint32_t bits = 0;
  for (uint16_t k : gHeldKeys) {
    switch (k) {
      case 54:
      case 55:
        bits |= 0x100;
        break;
      case 56:
        bits |= 0x200;
        break;
      case 57:
        bits |= 0x400;
        break;
      case 58:
        bits |= 0x800;
        break;
      case 59:
        bits |= 0x1000;
        break;
      case 60:
        bits |= 0x2000;
        break;
      case 61:
        bits |= 0x4000;
        break;
      case 62:
        bits |= 0x8000;
        break;
    }
  }
  return bits;
}

// The event flags of modifier bits; caps lock is not passed on.
uint64_t eventFlags(uint32_t modifiers) {
  uint64_t flags = 0;
  if (modifiers & (0x1000 | 0x8000)) flags |= 0x40000;
  if (modifiers & (0x200 | 0x2000)) flags |= 0x20000;
  if (modifiers & (0x800 | 0x4000)) flags |= 0x80000;
  if (modifiers & 0x100) flags |= 0x100000;
  return flags;
}

void postKey(input::InputSink* sink, uint16_t k, uint32_t modifiers, bool down) {
  if (!sink) return;
  input::InputEvent e;
  e.kind = input::InputEvent::Kind::key;
  e.tap = input::Tap::hid;
  e.keyCode = k;
  e.keyDown = down;
  e.flags = eventFlags(modifiers);
  sink->post(e);
}

void buildLayoutTable() {
  keyboard::InputSource source = keyboard::currentKeyboardLayoutInputSource();
  if (!source.layout) source = keyboard::currentAsciiCapableKeyboardLayoutInputSource();
  if (!source.layout) return;
  gLayout.clear();
  const uint32_t kbdType = keyboard::lmGetKbdType();
  for (uint32_t modifiers : {0x0u, 0x200u, 0x800u, 0x1000u, 0xA00u, 0x1800u, 0x1200u, 0x1A00u})
    for (uint16_t key = 0; key < 256; ++key)
      for (uint16_t action = 0; action < 4; ++action) {
        char16_t text[4];
        size_t length = 0;
        uint32_t dead = 0;
        if (keyboard::ucKeyTranslate(source.layout, key, action, modifiers >> 8, kbdType, 0, &dead,
                                     4, &length, text) == 0 &&
            length == 1)
          gLayout.emplace(text[0], LayoutKey{static_cast<uint8_t>(key), modifiers});
      }
}

void inputSourceObserver() {
  if (gObserverToggle) {
    gObserverToggle = false;
    releaseAllKeys(nullptr);
    buildLayoutTable();
  } else {
    gObserverToggle = true;
  }
}

double doubleClickSetting() {
  const char* text = std::getenv("QEMEDIA_DOUBLE_CLICK_INTERVAL");
  if (!text || !*text) return 0.5;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  return end && *end == 0 && v >= 0 ? v : 0.5;
}

// The sink of the last injector made, for the observer's releases.
input::InputSink* gSink = nullptr;

}  // namespace

void releaseAllKeys(input::InputSink* sink) {
  if (!sink) sink = gSink;
  for (uint16_t k : gHeldKeys) postKey(sink, k, 0, false);
  gHeldKeys.clear();
}

void injectKeysym(input::InputSink* sink, uint32_t keysym, bool down) {
  int k = kNoKey;
  uint32_t modifiers = 0;
  bool found = false;
  for (const auto& [sym, code] : kKeysymTable) {
    if (sym != keysym) continue;
    found = true;
    if (code == kNoKey) return;
    k = code;
    break;
  }
  if (found) {
    if (isModifierKey(k)) {
      if (down)
        gHeldKeys.insert(static_cast<uint16_t>(k));
      else
        gHeldKeys.erase(static_cast<uint16_t>(k));
    }
    modifiers = heldModifiers();
  } else {
    if (gLayout.empty()) buildLayoutTable();
    // Viewers send legacy keysyms for many characters (0x6C1 is Cyrillic a,
    // not U+06C1): those are read through their correspondence.
    const uint32_t character = legacyKeysymCharacter(keysym).value_or(keysym & 0xFFFF);
    const auto it = gLayout.find(static_cast<char16_t>(character));
    if (it == gLayout.end()) return;
    k = it->second.keyCode;
    modifiers = heldModifiers() | it->second.modifiers;
  }
  const uint16_t key = static_cast<uint16_t>(k);
  if (down) {
    postKey(sink, key, modifiers, true);
    gHeldKeys.insert(key);
    return;
  }
  if (!gHeldKeys.count(key)) postKey(sink, key, modifiers, true);
  postKey(sink, key, modifiers, false);
  gHeldKeys.erase(key);
}

EventInjector::EventInjector(input::InputSink* sink, Clock clock, double doubleClickInterval)
    : sink_(sink),
      clock_(std::move(clock)),
      doubleClickInterval_(doubleClickInterval >= 0 ? doubleClickInterval : doubleClickSetting()) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
  gSink = sink;
  observer_ = keyboard::addInputSourceObserver(inputSourceObserver);
}

EventInjector::~EventInjector() {
  releaseAllKeys(sink_);
  keyboard::removeInputSourceObserver(observer_);
  if (gSink == sink_) gSink = nullptr;
}

void EventInjector::post(input::InputEvent event) {
  if (sink_) sink_->post(event);
}

void EventInjector::injectPointer(uint16_t x, uint16_t y, uint32_t value) {
  using Kind = input::InputEvent::Kind;
  const uint64_t now = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_().time_since_epoch()).count());
  input::InputEvent e;
  e.kind = Kind::mouse;
  e.tap = input::Tap::hid;
  e.button = 0;
  e.x = x;
  e.y = y;
  int posted = 0;
  auto wheel = [&] {
    if (!(value & 0x78)) return;
    int32_t horizontal = (value >> 16) & 0xFF;
    int32_t vertical = (value >> 24) & 0xFF;
    if (!horizontal) horizontal = 1;
    if (!vertical) vertical = 1;
    if (value & 0x08) vertical = -vertical;
    if (value & 0x20) horizontal = -horizontal;
    input::InputEvent s;
    s.kind = Kind::scroll;
    s.tap = input::Tap::hid;
    s.x = x;
    s.y = y;
    s.unit = 0;
    s.wheels = 2;
    s.wheel1 = vertical;
    s.wheel2 = horizontal;
    post(s);
  };
  auto button = [&](int type) {
    const bool leftDouble = type == 1 && clickState_ == 1;
    const bool rightDouble = type == 3 && clickState_ == 2;
    if ((leftDouble || rightDouble) &&
        double(now - lastReportTime_) <= doubleClickInterval_ * 1000) {
      e.type = type;
      e.clickState = 2;
      post(e);
      e.type = type + 1;
      post(e);
      posted = -1;  // a double click starts no new click count
      return;
    }
    e.type = type;
    post(e);
    posted = type;
  };
  if (x != lastX_ || y != lastY_) {
    e.type = (value & 1) ? 6 : (value & 4) ? 7 : 5;
    post(e);
    posted = e.type;
  } else if ((value & 1) != (lastButtons_ & 1)) {
    button((value & 1) ? 1 : 2);
  } else if ((value & 2) != (lastButtons_ & 2)) {
    qlog("[i][sharer] got mbutton event: %u", value);
    wheel();
  } else if ((value & 4) != (lastButtons_ & 4)) {
    button((value & 4) ? 3 : 4);
  } else {
    wheel();
  }
  lastX_ = x;
  lastY_ = y;
  lastButtons_ = static_cast<uint8_t>(value & 0xFF);
  lastReportTime_ = now;
  clickState_ = posted == 4 ? 2 : posted == 2 ? 1 : 0;
}

void EventInjector::releaseButtons() {
  if (lastButtons_ != 0) injectPointer(lastX_, lastY_, 0);
}

}  // namespace qemedia
