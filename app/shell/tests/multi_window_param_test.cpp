/*
 * Checks that the window parameter record and its sub-records turn into the expected encodable
 * maps. Each case pairs the result of a toJson() call with a map written out by hand, and one loop
 * at the end compares the pairs. The cases grow from an empty record through single fields to a
 * record with its sub-records filled in, so both the leaving out of unset fields and the place of
 * set ones are covered.
 */
#include "app/shell/multi_window_param.h"

#include <gtest/gtest.h>

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// Unset is different from false, zero or empty: movable = false and mouseTrackingMode = 0 must
// appear in the map, and a WinParam with nothing set still gives a "win" entry holding an empty
// map.
TEST(MultiWindowParamTest, MapsHoldPresentFieldsOnlyInFieldOrder) {
  struct Case {
    const char* name;
    EncodableMap actual;
    EncodableMap expected;
  };
  MultiWindowParam full;
  full.routeName = "ConfAigcWindow";
  full.title = "AI";
  full.borderless = true;
  full.releaseWhenClose = true;
  full.hideWhenDeactive = false;
  full.cornerRadius = 8.5;
  full.movable = true;
  full.resizable = false;
  full.showCloseBtn = false;
  full.showMinBtn = true;
  full.showZoomBtn = false;
  full.minSize = SizeParam{100.0, 50.0};
  full.size = SizeParam{360.0, 48.0};
  full.position = PositionParam{12.0, 34.5};
  // The values are positional, so they depend on the order in which the members are declared. As
  // the expected map shows, 3 lands in level and 2 in mouseTrackingMode; reordering the struct
  // would silently move them.
  full.mac = MacParam{true, 3, false, true, false, 2, true};
  full.win = WinParam{1, true, 4};
  // Expected whole numbers are spelled int64_t and sizes are doubles, so the cases state the
  // number type too: level is int64_t{101}, width is 200.0.
  const Case cases[] = {
      {"empty", MultiWindowParam{}.toJson(), EncodableMap{}},
      {"route only", MultiWindowParam{.routeName = "ConfSubtitleMainPage"}.toJson(),
       EncodableMap{{"routeName", "ConfSubtitleMainPage"}}},
      {"size with width only", MultiWindowParam{.size = SizeParam{.width = 200.0}}.toJson(),
       EncodableMap{{"size", EncodableMap{{"width", 200.0}}}}},
      {"present but empty sub-record", MultiWindowParam{.win = WinParam{}}.toJson(),
       EncodableMap{{"win", EncodableMap{}}}},
      {"false is kept", MultiWindowParam{.movable = false}.toJson(),
       EncodableMap{{"movable", false}}},
      {"position", PositionParam{.top = 7.0}.toJson(), EncodableMap{{"top", 7.0}}},
      {"mac level and tracking are integers",
       MacParam{.level = 101, .mouseTrackingMode = 0}.toJson(),
       EncodableMap{{"level", int64_t{101}}, {"mouseTrackingMode", int64_t{0}}}},
      {"win", WinParam{.windowOrder = -1, .windowFilter = 2}.toJson(),
       EncodableMap{{"windowOrder", int64_t{-1}}, {"windowFilter", int64_t{2}}}},
      {"full", full.toJson(),
       EncodableMap{{"routeName", "ConfAigcWindow"},
                    {"title", "AI"},
                    {"borderless", true},
                    {"releaseWhenClose", true},
                    {"hideWhenDeactive", false},
                    {"cornerRadius", 8.5},
                    {"movable", true},
                    {"resizable", false},
                    {"showCloseBtn", false},
                    {"showMinBtn", true},
                    {"showZoomBtn", false},
                    {"minSize", EncodableMap{{"width", 100.0}, {"height", 50.0}}},
                    {"size", EncodableMap{{"width", 360.0}, {"height", 48.0}}},
                    {"position", EncodableMap{{"left", 12.0}, {"top", 34.5}}},
                    {"mac", EncodableMap{{"isPanel", true},
                                         {"level", int64_t{3}},
                                         {"utility", false},
                                         {"hasTitle", true},
                                         {"sharingType", false},
                                         {"mouseTrackingMode", int64_t{2}},
                                         {"hasShadow", true}}},
                    {"win", EncodableMap{{"windowOrder", int64_t{1}},
                                         {"transparent", true},
                                         {"windowFilter", int64_t{4}}}}}},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, and the case name tells which record failed.
  for (const auto& c : cases) {
    // Map equality compares entries in order.
    EXPECT_EQ(EncodableValue(c.actual), EncodableValue(c.expected)) << c.name;
  }
}

}  // namespace
