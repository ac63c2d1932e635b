/*
 * Checks a list row's background and divider, its height for wrapped text, and that a tooltip goes
 * out just for text that is cut. Rows are built into a window and rendered, or are sent enter and
 * leave events, after which the clock is run to idle and the host's messages are read. Whether a
 * text counts as cut has to agree with the lines the row really shows, so one test picks a text on
 * the border between two widths. The last test looks at how failed tooltip requests are reported.
 */
#include "app/shell/controls/hover_item.h"

#include <gtest/gtest.h>

#include <QTextLayout>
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
// The 50 characters repeated four times end in a space. The tooltip has to carry the text
// unchanged, that space included.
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
    // The fourth value is the row's index and the last the number of rows: index 2 of 3 is the
    // last row and has no divider, index 0 has one.
    auto* row = HoverItem{kShort, c.selected, {}, c.index, 3}.createState(&window);
    // The row covers y 10 to 53, so the samples at y 53 below are its lowest line of pixels.
    row->setGeometry(0, 10, 272, 44);
    window.show();
    if (c.hovered) sendEnter(row);
    EXPECT_EQ(row->hasDivider(), c.divider);
    const QImage image = renderWidget(&window);
    EXPECT_LT(colorDistance(image.pixelColor(5, 15), c.background), 3) << image.pixelColor(5, 15);
    // The divider runs 14 in from either side along the bottom.
    const QColor bottom = image.pixelColor(136, 53);
    // Compares two truth values, so a divider where none belongs fails just like a missing one.
    // The next sample, at x 7, is left of the divider's inset and shows the background in both
    // cases.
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
    // The height follows from the text, so the expected rectangle further down asks for
    // heightForWidth(272) again instead of naming a number.
    row->setGeometry(10, 50, 272, row->heightForWidth(272));
    window.show();
    QWidget* inner = row->childAt(20, 20);
    ASSERT_NE(inner, nullptr);
    // sendEnter reaches one widget and not its parents, so the row and the view inside it each get
    // their own enter. The leaves follow in reverse, innermost first.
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
      // hide_tooltip carries no parameters, so just its name is recorded.
      sent.push_back(*m.event + (m.params ? " " + *m.params : ""));
    }
    if (text == kShort) {
      EXPECT_TRUE(sent.empty());
    } else {
      // The numbers are written as doubles because the dumped text is compared: 10.0 and 10 would
      // print differently.
      const Json show = {{"tips", kLong.toStdString()},
                         {"rect",
                          {{"left", 10.0},
                           {"top", 50.0},
                           {"width", 272.0},
                           {"height", double(row->heightForWidth(272))}}}};
      EXPECT_EQ(sent, (std::vector<std::string>{"show_tooltip " + show.dump(), "hide_tooltip"}));
    }
  }
}

// Lines the row's text takes at `width`, laid out as a reader of the row's
// style would, without a limit.
int linesAt(const QString& text, double width) {
  QTextLayout layout(text, baseTextStyle(12).font);
  layout.beginLayout();
  int lines = 0;
  // createLine returns an invalid line once the text is used up. The width has to be set before
  // the next call, as it decides how much text the current line takes.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return lines;
}

// In the panel a row is 244 wide, so its text has 216: a text that needs three
// lines there but two at 244 still shows three whole lines, and no tooltip.
TEST_F(HoverItemTest, TheRowIsAsTallAsItsTextAtItsOwnWidth) {
  QString text;
  // Searches for the text instead of fixing it, because where lines break depends on the font in
  // use. It adds one word at a time until the text takes three lines at 216, which is 244 less 14
  // on either side, but two at 244.
  for (int words = 1; words < 200 && text.isEmpty(); ++words) {
    const QString candidate = QString("room ").repeated(words).trimmed();
    if (linesAt(candidate, 216) == 3 && linesAt(candidate, 244) == 2) text = candidate;
  }
  ASSERT_FALSE(text.isEmpty());
  EXPECT_FALSE(HoverItem::isTextTruncated(text));
  QWidget window;
  fillBackground(&window, Qt::white);
  window.resize(244, 200);
  auto* row = HoverItem{text, true, {}, 0, 1}.createState(&window);
  const int height = row->hasHeightForWidth() ? row->heightForWidth(244) : row->minimumHeight();
  // 12 above and below three lines of 12 x 1.6.
  EXPECT_EQ(height, 82);
  row->setGeometry(0, 0, 244, height);
  window.show();
  const QImage image = renderWidget(&window);
  saveTestImage(image, "hover_item_three_lines_at_its_width");
  // Ink of the text stays inside the padding, and there are three bands of it.
  int bands = 0;
  bool inBand = false;
  // Walks down the pixel rows and counts each change from a blank row to one with ink, so a line
  // of text counts once however many rows it covers. "room" has no ascenders or descenders, which
  // keeps the gaps between lines blank.
  for (int y = 0; y < height; ++y) {
    bool ink = false;
    for (int x = 14; x < 230 && !ink; ++x) ink = image.pixelColor(x, y).lightness() < 128;
    // The padding is 12, so the limit of 10 leaves two pixels of slack for the glyph edges.
    if (ink && (y < 10 || y >= height - 10)) ADD_FAILURE() << "ink in the padding at " << y;
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  EXPECT_EQ(bands, 3);
  host.clearSent();
  sendEnter(row);
  sendEnter(row->childAt(20, 20));
  clock.runUntilIdle();
  EXPECT_TRUE(host.sentMessages("show_tooltip").empty());
}

// A tooltip the host refuses is lost; a reply that is no envelope at all is the
// engine's uncaught error.
TEST_F(HoverItemTest, OnlyTheHostsRefusalOfATooltipIsLost) {
  host.failHostEvent("show_tooltip", "busy");
  HoverItem::showToolTip(kLong, QRectF(0, 0, 10, 10));
  clock.runUntilIdle();
  EXPECT_TRUE(uncaught.empty());
  // Uses the hide request for the malformed reply, since show_tooltip is already set to be
  // refused.
  host.answerEvent(kApi2HostToHostMessage, "hide_tooltip",
                   [](const Value&) { return std::optional<Value>(Value("no envelope")); });
  HoverItem::hideToolTip();
  clock.runUntilIdle();
  // Exactly one error: the refusal above has added none, and the malformed reply is not swallowed.
  EXPECT_EQ(uncaught.size(), 1u);
}

}  // namespace
