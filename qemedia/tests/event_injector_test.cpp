#include "qemedia/plugin/event_injector.h"

#include <gtest/gtest.h>

#include "platform/keyboard/keyboard_layout.h"
#include "qemedia/plugin/key_encoder.h"

namespace qemedia {
namespace {

using namespace std::chrono_literals;
using input::InputEvent;

struct Posted {
  InputEvent::Kind kind;
  int type;
  double x, y;
  int clickState;
  bool operator==(const Posted&) const = default;
};

class EventInjectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard::selectInputSource(keyboard::kUsLayout);
    releaseAllKeys(&sink_);
    sink_.events.clear();
  }
  EventInjector make() {
    return EventInjector(
        &sink_, [this] { return now_; }, 0.5);
  }
  std::vector<std::pair<int, int>> mice() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& e : sink_.events)
      if (e.kind == InputEvent::Kind::mouse) out.push_back({e.type, e.clickState});
    return out;
  }
  std::vector<std::tuple<int, bool, uint64_t>> keys() const {
    std::vector<std::tuple<int, bool, uint64_t>> out;
    for (const auto& e : sink_.events)
      if (e.kind == InputEvent::Kind::key) out.push_back({e.keyCode, e.keyDown, e.flags});
    return out;
  }

  input::RecordingInputSink sink_;
  std::chrono::system_clock::time_point now_{std::chrono::hours(1000)};
};

TEST_F(EventInjectorTest, ClicksAndDoubleClicks) {
  EventInjector injector = make();
  injector.injectPointer(10, 10, 0);  // a move from 0,0
  now_ += 10ms;
  injector.injectPointer(10, 10, 1);
  now_ += 10ms;
  injector.injectPointer(10, 10, 0);
  now_ += 100ms;
  injector.injectPointer(10, 10, 1);  // within the interval: a double click
  EXPECT_EQ(mice(), (std::vector<std::pair<int, int>>{{5, 1}, {1, 1}, {2, 1}, {1, 2}, {2, 2}}));
  ASSERT_EQ(sink_.events.size(), 5u);
  EXPECT_EQ(sink_.events[1].x, 10);
  EXPECT_EQ(sink_.events[1].tap, input::Tap::hid);

  sink_.events.clear();
  injector.injectPointer(10, 10, 0);  // the double click's own release: a plain up
  now_ += 600ms;
  injector.injectPointer(10, 10, 4);
  injector.injectPointer(10, 10, 0);
  now_ += 1s;
  injector.injectPointer(10, 10, 4);  // too late for a double click
  EXPECT_EQ(mice(), (std::vector<std::pair<int, int>>{{2, 1}, {3, 1}, {4, 1}, {3, 1}}));
}

TEST_F(EventInjectorTest, MovesDragsAndWheels) {
  EventInjector injector = make();
  injector.injectPointer(5, 5, 1);      // press and move: only the drag
  injector.injectPointer(5, 5, 1);      // nothing new
  injector.injectPointer(6, 5, 4);      // right drag
  injector.injectPointer(6, 5, 4 | 2);  // the middle button: logged, then the wheel step (none)
  EXPECT_EQ(mice(), (std::vector<std::pair<int, int>>{{6, 1}, {7, 1}}));
  injector.injectPointer(6, 5, 6 | 0x08);  // wheel without magnitudes
  ASSERT_EQ(sink_.events.back().kind, InputEvent::Kind::scroll);
  EXPECT_EQ(sink_.events.back().wheel1, -1);
  EXPECT_EQ(sink_.events.back().wheel2, 1);
  EXPECT_EQ(sink_.events.back().wheels, 2);
  EXPECT_EQ(sink_.events.back().unit, 0);
  injector.injectPointer(6, 5, 6 | 0x02030028);  // magnitudes 2 and 3, both negated
  EXPECT_EQ(sink_.events.back().wheel1, -2);
  EXPECT_EQ(sink_.events.back().wheel2, -3);
  injector.injectPointer(6, 5, 6 | 0x00000050);  // the other two directions: +1, +1
  EXPECT_EQ(sink_.events.back().wheel1, 1);
  EXPECT_EQ(sink_.events.back().wheel2, 1);
  injector.injectPointer(6, 5, 4);  // the middle button goes up: nothing posted
  const size_t n = sink_.events.size();
  injector.releaseButtons();
  ASSERT_EQ(sink_.events.size(), n + 1);
  EXPECT_EQ(sink_.events.back().type, 4);  // right up (the left was already up)
  injector.releaseButtons();
  EXPECT_EQ(sink_.events.size(), n + 1);
}

TEST_F(EventInjectorTest, KeysymsBecomeKeysWithTheirModifiers) {
  injectKeysym(&sink_, 0xFFE1, true);  // shift held
  injectKeysym(&sink_, 'a', true);
  injectKeysym(&sink_, 'a', false);
  injectKeysym(&sink_, 0xFFE1, false);  // shift up: posted as press and release without it
  injectKeysym(&sink_, 'A', true);      // the layout gives shift
  injectKeysym(&sink_, 'A', false);
  injectKeysym(&sink_, 0xFF0B, true);   // Clear: ignored
  injectKeysym(&sink_, 0x4E2D, true);   // no key types it: ignored
  injectKeysym(&sink_, 0xFF0D, false);  // a release alone: press and release
  using K = std::tuple<int, bool, uint64_t>;
  EXPECT_EQ(keys(), (std::vector<K>{{56, true, 0x20000},
                                    {0, true, 0x20000},
                                    {0, false, 0x20000},
                                    {56, true, 0},
                                    {56, false, 0},
                                    {0, true, 0x20000},
                                    {0, false, 0x20000},
                                    {36, true, 0},
                                    {36, false, 0}}));
}

// Keysyms name characters in three ways: Latin-1 as itself, legacy keysyms
// through X11's correspondence, and 0x01000000 + the code point. Each comes out
// as the key of its character on this (US) layout, with the option it needs.
TEST_F(EventInjectorTest, CharacterKeysymsAreReadByTheirEncoding) {
  using K = std::tuple<int, bool, uint64_t>;
  struct Case {
    uint32_t keysym;
    std::vector<K> posted;
  };
  const std::vector<K> pi = {{35, true, 0x80000}, {35, false, 0x80000}};
  const Case cases[] = {
      {0x00E7, {{8, true, 0x80000}, {8, false, 0x80000}}},    // ç
      {0x07F0, pi},                                           // Greek_pi
      {0x010003C0, pi},                                       // U+03C0
      {0x0AC9, {{19, true, 0x80000}, {19, false, 0x80000}}},  // trademark: U+2122
      {0x03C0, {}},  // Amacron, which this layout lacks; not U+03C0
      {0x07D9, {}},  // Greek_OMEGA: not on this layout
      {0x01002122, {{19, true, 0x80000}, {19, false, 0x80000}}},
  };
  for (const auto& c : cases) {
    sink_.events.clear();
    injectKeysym(&sink_, c.keysym, true);
    injectKeysym(&sink_, c.keysym, false);
    EXPECT_EQ(keys(), c.posted) << std::hex << c.keysym;
  }
  // What the viewer's encoder sends for a character types that character here.
  const KeyMap viewer;
  for (const uint32_t cp : {u'a', u'ß', u'ç', u'π', u'™', u'§'}) {
    const auto keysym = viewer.toKeysym(cp);
    ASSERT_TRUE(keysym) << std::hex << cp;
    sink_.events.clear();
    injectKeysym(&sink_, *keysym, true);
    EXPECT_EQ(sink_.events.size(), 1u) << std::hex << "U+" << cp << " as 0x" << *keysym;
    injectKeysym(&sink_, *keysym, false);
  }
}

TEST_F(EventInjectorTest, HeldKeysAreReleasedAndLayoutChangesTakeEveryOtherNotice) {
  {
    EventInjector injector = make();
    injectKeysym(&sink_, 0xFFE3, true);
    injectKeysym(&sink_, 'z', true);
    sink_.events.clear();
  }  // destruction releases what is held, in key order
  using K = std::tuple<int, bool, uint64_t>;
  EXPECT_EQ(keys(), (std::vector<K>{{6, false, 0}, {59, false, 0}}));

  EventInjector injector = make();
  sink_.events.clear();
  keyboard::selectInputSource(keyboard::kGermanLayout);  // first notice: no effect yet
  injectKeysym(&sink_, 'z', true);
  injectKeysym(&sink_, 'z', false);
  keyboard::selectInputSource(keyboard::kGermanLayout);  // second: the German table
  injectKeysym(&sink_, 'z', true);
  injectKeysym(&sink_, 'z', false);
  EXPECT_EQ(keys(), (std::vector<K>{{6, true, 0}, {6, false, 0}, {16, true, 0}, {16, false, 0}}));
  keyboard::selectInputSource(keyboard::kUsLayout);
  keyboard::selectInputSource(keyboard::kUsLayout);
}

}  // namespace
}  // namespace qemedia
