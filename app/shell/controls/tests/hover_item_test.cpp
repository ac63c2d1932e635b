#include "app/shell/controls/hover_item.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

using Json = nlohmann::ordered_json;

class HoverItemTest : public ServicesTest {
 protected:
  HoverItemTest() { ensureTestApplication(); }
};

const QString kShort = "Room 3";
const QString kLong = QString("A very long meeting room name that goes on and on ").repeated(4);

TEST_F(HoverItemTest, BackgroundSelectedThenHoveredAndNoDividerOnTheLastRow) {
  struct Case {
    bool selected;
    bool hovered;
    int index;
    QColor background;
    bool divider;
  } cases[] = {{false, false, 0, QColor(0xFFFFFFFF), true},
               {false, true, 0, QColor(0xFFF5F8FF), true},
               {true, true, 0, QColor(0xFFE7EFFF), true},
               {true, false, 2, QColor(0xFFE7EFFF), false}};
  for (const Case& c : cases) {
    QWidget window;
    fillBackground(&window, Qt::white);
    window.resize(272, 70);
    auto* row = HoverItem{kShort, c.selected, {}, c.index, 3}.createState(&window);
    row->setGeometry(0, 10, 272, 44);
    window.show();
    if (c.hovered) sendEnter(row);
    EXPECT_EQ(row->hasDivider(), c.divider);
    const QImage image = renderWidget(&window);
    EXPECT_LT(colorDistance(image.pixelColor(5, 15), c.background), 3) << image.pixelColor(5, 15);
    // The divider runs 14 in from either side along the bottom.
    const QColor bottom = image.pixelColor(136, 53);
    EXPECT_EQ(colorDistance(bottom, QColor(0xFFF0F3F7)) < 3, c.divider) << bottom;
    EXPECT_LT(colorDistance(image.pixelColor(7, 53), c.background), 3);
  }
}

TEST_F(HoverItemTest, TooltipOnlyForCutTextWithTheRowsRectangle) {
  EXPECT_FALSE(HoverItem::isTextTruncated(kShort));
  EXPECT_TRUE(HoverItem::isTextTruncated(kLong));
  for (const QString& text : {kShort, kLong}) {
    host.clearSent();
    int taps = 0;
    QWidget window;
    window.resize(300, 200);
    auto* row = HoverItem{text, false, [&] { ++taps; }, 0, 1}.createState(&window);
    row->setGeometry(10, 50, 272, row->minimumHeight());
    window.show();
    QWidget* inner = row->childAt(20, 20);
    ASSERT_NE(inner, nullptr);
    sendEnter(row);
    sendEnter(inner);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(5, 5));
    sendLeave(inner);
    sendLeave(row);
    clock.runUntilIdle();
    EXPECT_EQ(taps, 1);
    std::vector<std::string> sent;
    for (const auto& m : host.sentMessages()) {
      if (m.event != "show_tooltip" && m.event != "hide_tooltip") continue;
      EXPECT_FALSE(m.msgType.has_value());
      sent.push_back(*m.event + (m.params ? " " + *m.params : ""));
    }
    if (text == kShort) {
      EXPECT_TRUE(sent.empty());
    } else {
      const Json show = {{"tips", kLong.toStdString()},
                         {"rect",
                          {{"left", 10.0},
                           {"top", 50.0},
                           {"width", 272.0},
                           {"height", double(row->minimumHeight())}}}};
      EXPECT_EQ(sent, (std::vector<std::string>{"show_tooltip " + show.dump(), "hide_tooltip"}));
    }
  }
}

// A tooltip the host refuses is lost; a reply that is no envelope at all is the
// engine's uncaught error.
TEST_F(HoverItemTest, OnlyTheHostsRefusalOfATooltipIsLost) {
  host.failHostEvent("show_tooltip", "busy");
  HoverItem::showToolTip(kLong, QRectF(0, 0, 10, 10));
  clock.runUntilIdle();
  EXPECT_TRUE(uncaught.empty());
  host.answerEvent(kApi2HostToHostMessage, "hide_tooltip",
                   [](const Value&) { return std::optional<Value>(Value("no envelope")); });
  HoverItem::hideToolTip();
  clock.runUntilIdle();
  EXPECT_EQ(uncaught.size(), 1u);
}

}  // namespace
