// The more-share menu's parameters as they travel to its float page and
// back: defaults of absent keys, values that fail the reading, and the
// written form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/meeting/mainwindow/share/share_records.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/meeting_log.h"

namespace {

using Json = nlohmann::ordered_json;

// GoogleTest builds a new fixture for each test, so logs starts empty every time and holds only
// what the code under test wrote during that one test.
class ConfMoreShareParamsTest : public ::testing::Test {
 protected:
  ConfMoreShareParamsTest() {
    // The sink captures this, so it may only stay installed while the fixture lives. Each entry
    // becomes the level letter, a space and the text.
    MeetingLog::setSink([this](char level, const std::string&, const std::string& text) {
      logs.push_back(std::string(1, level) + " " + text);
    });
  }
  // Taking the sink out again is required: a line logged after this point would otherwise be
  // appended to a destroyed vector.
  ~ConfMoreShareParamsTest() override { MeetingLog::setSink(nullptr); }
  // Both origin keys are mandatory for the reading, so tests about other keys start from this
  // valid pair. An entry in extra is added, or replaces the origin value of the same name, because
  // update overwrites.
  static Json origin(Json extra = Json::object()) {
    Json map = {{"originX", 120.5}, {"originY", 40}};
    map.update(extra);
    return map;
  }
  std::vector<std::string> logs;
};

// Absent optional keys are no error and leave no log line either.
TEST_F(ConfMoreShareParamsTest, AbsentKeysGiveTheDefaults) {
  const ConfMoreShareParams params = ConfMoreShareParams::fromJson(origin());
  EXPECT_EQ(params.originX, 120.5);
  EXPECT_EQ(params.originY, 40);
  EXPECT_EQ(params.arrowEdge, ArrowEdge::bottom);
  EXPECT_EQ(params.forceMasterType, ZelkMeetingForceMasterType::none);
  EXPECT_EQ(params.shareScreenScaleState, (ShareScreenScaleState{true, true, false}));
  EXPECT_EQ(params.lumShareButtonState, LUMShareButtonState{});
  EXPECT_TRUE(logs.empty());
}

// Each row sets one key and leaves the other out, so it also checks that the absent one still
// falls back to bottom or none. The two enums differ in strictness: an unknown forceMasterType
// such as 7 reads as none, while an unknown arrowEdge such as 3 throws.
TEST_F(ConfMoreShareParamsTest, EachKeyIsReadOrFails) {
  struct Case {
    Json extra;
    ArrowEdge edge;
    ZelkMeetingForceMasterType type;
  };
  const Case cases[] = {
      {{{"arrowEdge", 1}}, ArrowEdge::top, ZelkMeetingForceMasterType::none},
      {{{"arrowEdge", 2}}, ArrowEdge::none, ZelkMeetingForceMasterType::none},
      {{{"forceMasterType", 4}}, ArrowEdge::bottom, ZelkMeetingForceMasterType::lumShare},
      {{{"forceMasterType", 5}}, ArrowEdge::bottom, ZelkMeetingForceMasterType::all},
      // Any other integer names no type: none.
      {{{"forceMasterType", 7}}, ArrowEdge::bottom, ZelkMeetingForceMasterType::none},
      {{{"forceMasterType", -2}}, ArrowEdge::bottom, ZelkMeetingForceMasterType::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    const ConfMoreShareParams params = ConfMoreShareParams::fromJson(origin(c.extra));
    EXPECT_EQ(params.arrowEdge, c.edge);
    EXPECT_EQ(params.forceMasterType, c.type);
  }
  // An index outside the edges, or a value of another kind, fails the reading.
  EXPECT_THROW(ConfMoreShareParams::fromJson(origin({{"arrowEdge", 3}})), MeetingRangeError);
  EXPECT_THROW(ConfMoreShareParams::fromJson(origin({{"arrowEdge", -1}})), MeetingRangeError);
  // The kind of the value picks the exception: "1" as text is a type error even though the integer
  // 1 would be a valid edge, whereas an integer out of bounds is a range error.
  for (const Json& extra :
       {Json{{"arrowEdge", "1"}}, Json{{"forceMasterType", "2"}},
        Json{{"shareScreenScaleState", true}}, Json{{"lumShareButtonState", Json::array()}}}) {
    SCOPED_TRACE(extra.dump());
    EXPECT_THROW(ConfMoreShareParams::fromJson(origin(extra)), MeetingTypeError);
  }
  EXPECT_TRUE(logs.empty());
}

// Text is parsed as a number and a leading space is accepted, so " -3" gives -3. The text "nan" is
// refused, as are booleans, null, and a map that lacks either coordinate.
TEST_F(ConfMoreShareParamsTest, TheOriginMustBeANumberOrItsText) {
  const auto text = ConfMoreShareParams::fromJson(Json{{"originX", "12.25"}, {"originY", " -3"}});
  EXPECT_EQ(text.originX, 12.25);
  EXPECT_EQ(text.originY, -3);
  for (const Json& bad :
       {Json::object(), Json{{"originX", 1}}, Json{{"originX", 1}, {"originY", "x"}},
        Json{{"originX", true}, {"originY", 1}}, Json{{"originX", "nan"}, {"originY", 1}},
        Json{{"originX", nullptr}, {"originY", 1}}, Json::array()}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_THROW(ConfMoreShareParams::fromJson(bad), MeetingTypeError);
  }
}

TEST_F(ConfMoreShareParamsTest, NestedStatesAreRead) {
  const auto params = ConfMoreShareParams::fromJson(
      origin({{"shareScreenScaleState",
               {{"canZoomIn", false}, {"canZoomOut", true}, {"canResetScale", true}}},
              {"lumShareButtonState", {{"button", 1}, {"enable", true}}}}));
  // Nested values replace the defaults field by field: canZoomIn goes from true to false and
  // canResetScale from false to true. Button 1 is the follow button, while button 4 lies outside
  // the enum and raises a range error.
  EXPECT_EQ(params.shareScreenScaleState, (ShareScreenScaleState{false, true, true}));
  EXPECT_EQ(params.lumShareButtonState,
            (LUMShareButtonState{LUMShareButton::lUMShareButtonFollow, true}));
  EXPECT_THROW(ConfMoreShareParams::fromJson(
                   origin({{"lumShareButtonState", {{"button", 4}, {"enable", true}}}})),
               MeetingRangeError);
}

TEST_F(ConfMoreShareParamsTest, NestedStatesMustReadAsTheirRecords) {
  // The defaults apply only when a whole nested record is absent. Once the record is there, every
  // one of its flags must be too: the first three rows each drop one of the three scale flags and
  // fail. The remaining rows give one field the wrong kind, such as the integer 1 for a boolean.
  const Json partial[] = {
      {{"shareScreenScaleState", {{"canZoomOut", true}, {"canResetScale", true}}}},
      {{"shareScreenScaleState", {{"canZoomIn", true}, {"canResetScale", true}}}},
      {{"shareScreenScaleState", {{"canZoomIn", true}, {"canZoomOut", true}}}},
      {{"shareScreenScaleState",
        {{"canZoomIn", "yes"}, {"canZoomOut", true}, {"canResetScale", true}}}},
      {{"lumShareButtonState", {{"button", "1"}, {"enable", true}}}},
      {{"lumShareButtonState", {{"button", 0}, {"enable", 1}}}},
  };
  for (const Json& extra : partial) {
    SCOPED_TRACE(extra.dump());
    EXPECT_THROW(ConfMoreShareParams::fromJson(origin(extra)), MeetingTypeError);
  }
}

TEST_F(ConfMoreShareParamsTest, TheWrittenFormLeavesOutWhatIsMissing) {
  ConfMoreShareParams params;
  params.originX = 10;
  params.originY = 20.5;
  params.arrowEdge = ArrowEdge::top;
  // The comparison is on text, so key order and number format count: 10 is a double and is written
  // as 10.0. The two fields not set above produce no key at all.
  EXPECT_EQ(params.toJson().dump(),
            R"({"originX":10.0,"originY":20.5,"arrowEdge":1,"shareScreenScaleState":)"
            R"({"canZoomIn":true,"canZoomOut":true,"canResetScale":false}})");
  params.forceMasterType = ZelkMeetingForceMasterType::shareScreen;
  params.lumShareButtonState = LUMShareButtonState{LUMShareButton::lumShareButtonBack, true};
  const Json written = params.toJson();
  EXPECT_EQ(written["forceMasterType"], 2);
  // Objects of ordered_json compare in order, so this also fixes that enable is written before
  // button.
  EXPECT_EQ(written["lumShareButtonState"], (Json{{"enable", true}, {"button", 0}}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : written.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"originX", "originY", "arrowEdge", "forceMasterType",
                                            "shareScreenScaleState", "lumShareButtonState"}));
  // Reading back the written form must give an equal object, so a field added to one direction has
  // to be added to the other.
  EXPECT_EQ(ConfMoreShareParams::fromJson(written), params);
}

}  // namespace
