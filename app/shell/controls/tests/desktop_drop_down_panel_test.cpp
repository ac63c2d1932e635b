/*
 * Covers a drop-down list that fills its own window, sizes that window through the host and
 * reports the chosen row back. After the first frame the panel asks the host for its current
 * frame, keeps the left and top, and sends them back with the size of the card plus its margins.
 * Two clocks have to be moved by hand: `controls` runs frames, scrolling and the flash, and
 * `clock` runs the coroutines that talk to the host. A test therefore advances `controls` before
 * `clock` when it waits for the first resize. Rows are 43 high when their text fits one line, and
 * the list is at most 198 high.
 */
#include "app/shell/controls/desktop_drop_down_panel.h"

#include <gtest/gtest.h>

#include <QWheelEvent>
#include <cmath>
#include <limits>
#include <memory>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
using channels::EncodableMap;
using channels::EncodableValue;

// Row i gets the text "Room i" and the id "ri", so the two keys can be told apart in a report.
Json choices(int count, const char* prefix = "Room ") {
  Json data = Json::array();
  for (int i = 0; i < count; ++i) {
    data.push_back({{"value", prefix + std::to_string(i)}, {"id", "r" + std::to_string(i)}});
  }
  return data;
}

// The size of 300 x 400 matches no card in these tests, so a resize that copied the host's size
// instead of using the card's would be noticed.
EncodableValue frameMap(EncodableValue left, EncodableValue top) {
  return EncodableMap{{EncodableValue("left"), std::move(left)},
                      {EncodableValue("top"), std::move(top)},
                      {EncodableValue("width"), EncodableValue(300.0)},
                      {EncodableValue("height"), EncodableValue(400.0)}};
}

class DropDownPanelTest : public ServicesTest {
 protected:
  DropDownPanelTest() : useControls(&controls) { ensureTestApplication(); }

  // The size is the largest card, 244 x 198, with a margin of 10 on each side. The state comes
  // back before its first frame: nothing has been asked of the host until the test advances
  // `controls`.
  std::unique_ptr<_DesktopDropDownPanelState> make(DesktopDropDownPanel panel) {
    std::unique_ptr<_DesktopDropDownPanelState> state(panel.createState());
    state->resize(264, 218);
    state->show();
    return state;
  }
  // A message without parameters becomes a null Json, so the result keeps one element for each
  // message.
  std::vector<Json> sentParams(const std::string& event) {
    std::vector<Json> out;
    for (const auto& m : host.sentMessages(event)) {
      out.push_back(m.params ? Json::parse(*m.params) : Json());
    }
    return out;
  }
  std::vector<std::string> dropDownLogs() {
    std::vector<std::string> out;
    for (const std::string& line : logLines()) {
      if (line.rfind("[DropDownListPage]", 0) == 0) out.push_back(line);
    }
    return out;
  }

  // The clock must be declared before the scope that points to it, so that it is built first and
  // destroyed last.
  ManualControlClock controls;
  ScopedControlClock useControls;
};

// Twenty rows would need 860 and are capped at 198, three need 129, and a row whose text wraps to
// three lines grows to 82. The window is then 20 higher than the list: 129 becomes 149. Left and
// top come back unchanged, whether the host answers with a map or with JSON text.
TEST_F(DropDownPanelTest, WindowTakesTheCardsSizeAndKeepsItsCorner) {
  struct Case {
    const char* what;
    Json data;
    EncodableValue frame;
    double listHeight;
    Json expected;
  } cases[] = {
      {"twenty choices scroll in 198", choices(20),
       frameMap(EncodableValue(100.5), EncodableValue(200.0)), 198,
       Json{{"left", 100.5}, {"top", 200.0}, {"width", 264.0}, {"height", 218.0}}},
      {"three choices, frame as JSON text", choices(3),
       EncodableValue(R"({"left":8.0,"top":9.5,"width":1.0,"height":1.0})"), 129,
       Json{{"left", 8.0}, {"top", 9.5}, {"width", 264.0}, {"height", 149.0}}},
      {"a three-line choice",
       Json::array({{{"value", QString("A very long meeting room name that goes on and on ")
                                   .repeated(4)
                                   .toStdString()}}}),
       frameMap(EncodableValue(0.0), EncodableValue(0.0)), 82,
       Json{{"left", 0.0}, {"top", 0.0}, {"width", 264.0}, {"height", 102.0}}},
      {"one choice", choices(1), frameMap(EncodableValue(100.0), EncodableValue(50.0)), 43,
       Json{{"left", 100.0}, {"top", 50.0}, {"width", 264.0}, {"height", 63.0}}},
  };
  for (const Case& c : cases) {
    host.clearSent();
    host.answerHostEvent("get_view_frame_on_screen", c.frame);
    DesktopDropDownPanel panel;
    panel.data = c.data;
    auto state = make(panel);
    EXPECT_EQ(state->card()->geometry(), QRect(10, 10, 244, int(c.listHeight))) << c.what;
    EXPECT_EQ(state->list()->height(), int(c.listHeight)) << c.what;
    EXPECT_TRUE(host.sentMessages("get_view_frame_on_screen").empty()) << "only after the frame";
    // Advancing by 0 runs the first frame, which starts the request. The second clock then carries
    // the coroutine through the host's answer to the resize.
    controls.advance(0);
    clock.runUntilIdle();
    const auto frames = host.sentMessages("get_view_frame_on_screen");
    ASSERT_EQ(frames.size(), 1u) << c.what;
    EXPECT_FALSE(frames[0].msgType.has_value());
    EXPECT_FALSE(frames[0].params.has_value());
    Json expected = c.expected;
    // Appended last because the Json type keeps insertion order and the comparison is on the
    // dumped text, where a different key order would fail.
    expected["animate"] = true;
    expected["page"] = "/DropDownListPage";
    const auto set = host.sentMessages("set_window_frame_on_screen");
    ASSERT_EQ(set.size(), 1u) << c.what;
    EXPECT_FALSE(set[0].msgType.has_value());
    EXPECT_EQ(*set[0].params, expected.dump()) << c.what;
    EXPECT_EQ(state->reportedHeight(), c.listHeight + 20);
    EXPECT_TRUE(uncaught.empty());
  }
  // The last three lines belong to the last case, one choice: a list of 43 plus 20 gives the
  // logged height of 63.
  const auto logs = dropDownLogs();
  ASSERT_GE(logs.size(), 3u);
  EXPECT_EQ(logs[logs.size() - 3], "[DropDownListPage]--onHeightChanged");
  EXPECT_EQ(logs[logs.size() - 2], "[DropDownListPage]--UpdateSize,width: 264.0,height: 63.0");
  EXPECT_EQ(logs.back(),
            "[DropDownListPage]--UpdateSize, left:100.0,top:50.0,width: 264.0,height: 63.0");
}

// A size is compared with the last accepted one, and rejected sizes do not replace it. After 218
// and 300.5 the zero, infinite and NaN sizes are passed over, so the final 218 counts as new again
// and asks a third time.
TEST_F(DropDownPanelTest, OnlyANewFiniteNonZeroSizeAsksForTheFrame) {
  host.answerHostEvent("get_view_frame_on_screen",
                       frameMap(EncodableValue(1.0), EncodableValue(2.0)));
  DesktopDropDownPanel panel;
  panel.data = choices(2);
  // `controls` is not advanced in this test, so the panel's own first report never runs and the
  // first case meets a state that has reported no size.
  auto state = make(panel);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    QSizeF size;
    bool asks;
  } cases[] = {{{264, 218}, true},  {{264, 218}, false}, {{264, 300.5}, true}, {{0, 100}, false},
               {{264, inf}, false}, {{264, 0}, false},   {{264, NAN}, false},  {{264, 218}, true}};
  size_t asked = 0;
  for (const Case& c : cases) {
    host.clearSent();
    // Calls the update directly, because sizes such as NaN or infinity could not come from a real
    // layout.
    engine::detach(state->_updatePageSize(c.size));
    clock.runUntilIdle();
    const size_t frames = host.sentMessages("get_view_frame_on_screen").size();
    EXPECT_EQ(frames, c.asks ? 1u : 0u) << c.size.width() << "x" << c.size.height();
    EXPECT_EQ(host.sentMessages("set_window_frame_on_screen").size(), frames);
    const auto logs = dropDownLogs();
    ASSERT_FALSE(logs.empty());
    // Every rejected size writes this same line, including those turned down for being zero or not
    // finite.
    if (!c.asks) EXPECT_EQ(logs.back(), "[DropDownListPage]--oldHeight == height");
    asked += frames;
  }
  EXPECT_EQ(asked, 3u);
  EXPECT_EQ(state->reportedHeight(), 218);
}

// The four numbers must be 64-bit floats: a whole number does not qualify.
TEST_F(DropDownPanelTest, AFrameWithoutItsNumbersAbandonsTheResize) {
  // In order: a missing key, a number given as text, 32-bit and 64-bit integers, JSON text whose
  // left is 8 and not 8.0, a value that is no map, and text that does not parse. The JSON text
  // with 8.0 in the first test is accepted, so the decimal point matters.
  const EncodableValue answers[] = {
      EncodableMap{{EncodableValue("left"), EncodableValue(1.0)}},
      frameMap(EncodableValue(1.0), EncodableValue("2")),
      frameMap(EncodableValue(int32_t(100)), EncodableValue(50.0)),
      frameMap(EncodableValue(100.0), EncodableValue(int64_t(50))),
      EncodableValue(R"({"left":8,"top":9.5,"width":1.0,"height":1.0})"),
      EncodableValue(int64_t(5)),
      EncodableValue("{not json"),
  };
  for (const EncodableValue& answer : answers) {
    uncaught.clear();
    host.clearSent();
    host.answerHostEvent("get_view_frame_on_screen", answer);
    DesktopDropDownPanel panel;
    panel.data = choices(2);
    auto state = make(panel);
    controls.advance(0);
    clock.runUntilIdle();
    EXPECT_EQ(host.sentMessages("get_view_frame_on_screen").size(), 1u);
    EXPECT_TRUE(host.sentMessages("set_window_frame_on_screen").empty());
    // The resize runs with no one awaiting it, so its failure surfaces as a single uncaught error
    // and no frame is sent.
    EXPECT_EQ(uncaught.size(), 1u);
  }
}

// The text is looked up in the chosen row under the key named by select's textKey, here "id", and
// not under the "value" that is displayed. Row 1 has no id and reports an empty text, row 2
// reports "c" though it shows nothing, and the number 7 in row 3 becomes "7". The whole select
// object is returned as it came in, including keys the panel does not use.
TEST_F(DropDownPanelTest, ATapReportsTheChoiceUnderTheTextKey) {
  DesktopDropDownPanel panel;
  panel.data = Json::array({{{"value", "Room A"}, {"id", "a"}},
                            {{"value", "Room B"}},
                            {{"id", "c"}},
                            {{"value", "Room D"}, {"id", 7}}});
  panel.select = {{"textKey", "id"}, {"other", 1}};
  panel.popoverId = "pop-7";
  auto state = make(panel);
  struct Case {
    int row;
    std::string text;
  } cases[] = {{0, "a"}, {1, ""}, {2, "c"}, {3, "7"}};
  for (const Case& c : cases) {
    host.clearSent();
    QWidget* row = state->list()->liveRow(c.row);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, 10));
    clock.runUntilIdle();
    const auto sent = host.sentMessages("drop_down_call_back");
    ASSERT_EQ(sent.size(), 1u) << c.row;
    EXPECT_EQ(sent[0].msgType, "front_msg_type_custom");
    const Json expected = {{"select", {{"textKey", "id"}, {"other", 1}}},
                           {"popoverId", "pop-7"},
                           {"selectIndex", c.row},
                           {"text", c.text}};
    EXPECT_EQ(*sent[0].params, expected.dump()) << c.row;
  }
  // Without a text key every choice reports the empty text.
  panel.select = Json::object();
  auto bare = make(panel);
  host.clearSent();
  // Calls the handler directly, since only the contents of the report matter here and not the path
  // of the click.
  bare->onTapCallback(0);
  clock.runUntilIdle();
  EXPECT_EQ(sentParams("drop_down_call_back").at(0).at("text"), "");
  // Nobody waits for the report: the host's refusal is the engine's uncaught error.
  host.failHostEvent("drop_down_call_back", "boom");
  bare->onTapCallback(1);
  clock.runUntilIdle();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("boom"), std::string::npos) << uncaught[0];
}

// One wheel notch of 120 moves the list by 60. The 40 further notches would reach 2460, but the
// offset stops at 20 * 43 - 198 = 662, where the last row ends at the bottom edge. The tap must
// then report index 19, the row's place in the data and not its place on screen.
TEST_F(DropDownPanelTest, TheWheelScrollsTheChoicesAndATapReportsTheRowUnderThePointer) {
  DesktopDropDownPanel panel;
  panel.data = choices(20);
  panel.select = {{"textKey", "id"}};
  auto state = make(panel);
  LazyListView* list = state->list();
  QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_EQ(list->offset(), 60);
  for (int i = 0; i < 40; ++i) QApplication::sendEvent(list->viewport(), &wheel);
  EXPECT_EQ(list->offset(), 20 * 43 - 198) << "stops at the last choice";
  // The last row fills the bottom of the list.
  QWidget* row = list->viewport()->childAt(30, 190);
  while (row && row->parentWidget() != list->viewport()) row = row->parentWidget();
  ASSERT_NE(row, nullptr);
  // The loop above climbed from the innermost widget at that point to the direct child of the
  // viewport, which is the whole row.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, 10));
  clock.runUntilIdle();
  const auto sent = sentParams("drop_down_call_back");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].at("selectIndex"), 19);
  EXPECT_EQ(sent[0].at("text"), "r19");
}

TEST_F(DropDownPanelTest, CardRowsAndShadowAsPainted) {
  DesktopDropDownPanel panel;
  panel.data = Json::array({{{"value", "Room A"}}, {{"value", "Room B"}}, {{"id", "c"}}});
  panel.selectIndex = 0;
  auto state = make(panel);
  QImage image = renderWidget(state.get());
  saveTestImage(image, "drop_down_panel_alone");
  // Captures `image` by reference, so after each new rendering below the same helper reads the new
  // picture.
  auto at = [&](int x, int y) { return image.pixelColor(x, y); };
  // Transparent page, white card with rounded corners and a faint shadow below.
  EXPECT_EQ(at(3, 3).alpha(), 0);
  EXPECT_LT(at(10, 10).alpha(), 128) << "corner cut by the radius";
  EXPECT_LT(colorDistance(at(15, 15), QColor(0xFFE7EFFF)), 3) << "selected row";
  // The card starts at 10 and the first row takes 43, so this is 5 into the second row. Column 15
  // lies left of the text, which leaves only the row's background.
  EXPECT_LT(colorDistance(at(15, 10 + 43 + 5), Qt::white), 3) << "plain row";
  const QColor shadow = at(132, 10 + 129 + 1);
  // The shadow must be present but faint just under the card, and gone 3 rows further down.
  EXPECT_GT(shadow.alpha(), 0);
  EXPECT_LT(shadow.alpha(), 0x30);
  EXPECT_EQ(at(132, 10 + 129 + 4).alpha(), 0);
  // A row without "value" shows no text; one with a value does.
  auto darkPixels = [&](int top) {
    int dark = 0;
    for (int y = top; y < top + 43; ++y) {
      for (int x = 24; x < 240; ++x) dark += at(x, y).lightness() < 128;
    }
    return dark;
  };
  // Row 1 has text and must show dark pixels. Row 2 has only an id, and not one dark pixel may
  // appear in its band.
  EXPECT_GT(darkPixels(10 + 43), 10);
  EXPECT_EQ(darkPixels(10 + 86), 0);
  // Hover colours the row under the pointer.
  QWidget* second = state->list()->liveRow(1);
  sendEnter(second);
  image = renderWidget(state.get());
  EXPECT_LT(colorDistance(at(15, 10 + 43 + 5), QColor(0xFFF5F8FF)), 3);
  sendLeave(second);
  image = renderWidget(state.get());
  EXPECT_LT(colorDistance(at(15, 10 + 43 + 5), Qt::white), 3);
}

// The selected row goes to the top of the list where possible: 15 * 43 = 645 is within reach,
// while row 19 would need 817 and stops at the maximum of 662. Indices -1 and 25 match no row and
// cause neither a scroll nor a flash. Index 0 does not move the list but is still flashed.
TEST_F(DropDownPanelTest, OpensScrolledToTheSelectedChoiceAndFlashesIt) {
  struct Case {
    int64_t selectIndex;
    double offset;
  } cases[] = {{15, 15 * 43}, {19, 20 * 43 - 198}, {0, 0}, {-1, 0}, {25, 0}};
  for (const Case& c : cases) {
    DesktopDropDownPanel panel;
    panel.data = choices(20);
    panel.selectIndex = c.selectIndex;
    auto state = make(panel);
    controls.advance(0);
    // The first frame leaves the list at the top. The jump comes one step later, which is why the
    // clock is advanced by 1 before the offset is read.
    EXPECT_EQ(state->list()->offset(), 0);
    controls.advance(1);
    EXPECT_EQ(state->list()->offset(), c.offset) << c.selectIndex;
    const bool inRange = c.selectIndex >= 0 && c.selectIndex < 20;
    EXPECT_EQ(state->list()->highlighted(),
              inRange ? std::optional<int>(int(c.selectIndex)) : std::nullopt);
    if (inRange) {
      // The box is measured after scrolling, so 10 for the card's margin is enough to reach image
      // coordinates. Row 19 has its top at 817 - 662 = 155 and is sampled at 170.
      const QRectF box = *state->list()->liveRowBox(int(c.selectIndex));
      const QPoint inside(15, 10 + int(box.top()) + 5);
      const QImage flashedImage = renderWidget(state.get());
      saveTestImage(flashedImage, QString("drop_down_flash_%1").arg(c.selectIndex));
      const QColor flashed = flashedImage.pixelColor(inside);
      EXPECT_GT(colorDistance(flashed, QColor(0xFFE7EFFF)), 3) << "flash over the selection";
      // The flash lasts 1000: it is still there after 999 and gone one step later, when the plain
      // selection colour must return.
      controls.advance(999);
      EXPECT_TRUE(state->list()->highlighted().has_value());
      controls.advance(1);
      EXPECT_FALSE(state->list()->highlighted().has_value());
      const QColor after = renderWidget(state.get()).pixelColor(inside);
      EXPECT_LT(colorDistance(after, QColor(0xFFE7EFFF)), 3);
    }
    clock.runUntilIdle();
  }
}

// A missing argument and one of the wrong type are treated alike. The text "1" is not read as an
// index, and arguments that are not an object at all give the same defaults instead of an error.
TEST_F(DropDownPanelTest, ArgumentsTakeTheirDefaults) {
  struct Case {
    Json arguments;
    size_t rows;
    Json select;
    int64_t selectIndex;
    std::string popoverId;
  } cases[] = {
      {Json::object(), 0, Json::object(), 0, ""},
      {Json{{"data", choices(2)},
            {"select", {{"textKey", "id"}}},
            {"selectIndex", 1},
            {"popoverId", "p"}},
       2, Json{{"textKey", "id"}}, 1, "p"},
      {Json{{"data", "x"}, {"select", 3}, {"selectIndex", "1"}, {"popoverId", 9}}, 0,
       Json::object(), 0, ""},
      {Json::array(), 0, Json::object(), 0, ""},
  };
  for (const Case& c : cases) {
    const auto panel = DesktopDropDownPanel::fromArguments(c.arguments);
    EXPECT_EQ(panel.data.size(), c.rows) << c.arguments.dump();
    EXPECT_EQ(panel.select, c.select);
    EXPECT_EQ(panel.selectIndex, c.selectIndex);
    EXPECT_EQ(panel.popoverId, c.popoverId);
  }
}

// The first frame is still pending when the state is destroyed. Its timers must go with it, since
// a callback firing later would reach a dead object.
TEST_F(DropDownPanelTest, ClosingBeforeTheFirstFrameLeavesNothingRunning) {
  DesktopDropDownPanel panel;
  panel.data = choices(5);
  auto state = make(panel);
  EXPECT_GT(controls.pendingTimers(), 0u);
  state.reset();
  EXPECT_EQ(controls.pendingTimers(), 0u);
  // Far beyond the first frame and the flash, so any timer left behind would have fired by now.
  controls.advance(2000);
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("get_view_frame_on_screen").empty());
}

TEST_F(DropDownPanelTest, ScreenshotsInBothLanguages) {
  for (const char* lang : {"zh", "en"}) {
    const bool zh = std::string(lang) == "zh";
    DesktopDropDownPanel panel;
    panel.data =
        zh ? Json::array({{{"value", "第一会议室"}},
                          {{"value", "第二会议室（大）"}},
                          {{"value", "远程接入"}}})
           : Json::array(
                 {{{"value", "Room One"}}, {{"value", "Room Two (large)"}}, {{"value", "Remote"}}});
    panel.selectIndex = 1;
    QWidget window;
    fillBackground(&window, QColor(0xFFE0E0E0));
    // The height of 149 fits three rows of 43 plus both margins of 10.
    window.resize(264, 149);
    auto* state = panel.createState(&window);
    state->setGeometry(0, 0, 264, 149);
    window.show();
    // Row 1 is selected and row 2 hovered, so one picture shows both colours. `controls` is never
    // advanced here, so the flash has not begun and cannot tint the selected row.
    sendEnter(state->list()->liveRow(2));
    const QImage image = renderWidget(&window);
    saveTestImage(image, QString("drop_down_panel_%1").arg(lang));
    EXPECT_LT(colorDistance(image.pixelColor(15, 10 + 43 + 5), QColor(0xFFE7EFFF)), 3) << lang;
    EXPECT_LT(colorDistance(image.pixelColor(15, 10 + 86 + 5), QColor(0xFFF5F8FF)), 3) << lang;
    // The panel paints nothing in its margin corner, so the window's grey has to show through.
    EXPECT_LT(colorDistance(image.pixelColor(3, 3), QColor(0xFFE0E0E0)), 3) << lang;
  }
}

}  // namespace
