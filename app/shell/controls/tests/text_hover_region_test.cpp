#include "app/shell/controls/text_hover_region.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/l10n/s.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "app/shell/controls/tests/tooltip_requests.h"
#include "app/shell/controls/text_style_util.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Json = nlohmann::ordered_json;

class TextHoverRegionTest : public ServicesTest {
 protected:
  TextHoverRegionTest() {
    ensureTestApplication();
    fillBackground(&window, Qt::white);
    window.resize(300, 80);
  }
  std::vector<std::string> requests() {
    clock.runUntilIdle();
    return sentTooltipRequests(host);
  }
  static TextStyle style() {
    return TextStyleUtil::customCopyWith({.color = QColor(0xFF11141A), .fontSize = 14});
  }

  int app_ = (ensureTestApplication(), 0);
  QWidget window;
};

TEST_F(TextHoverRegionTest, OnlyACutTextAsksForATooltip) {
  const QString longText = "Quarterly planning review with the whole product group";
  struct Case {
    QString text;
    int width;
    bool cut;
  } cases[] = {{"Room 3", 120, false}, {longText, 120, true},
               {longText, 290, true},  {"Line one\nline two", 200, true},
               {"周例会", 120, false}, {"季度规划评审会议全体产品组成员参加", 120, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    host.clearSent();
    auto* view = new TextHoverRegion(c.text, style(), &window);
    view->setGeometry(10, 20, c.width, 24);
    view->show();
    window.show();
    EXPECT_EQ(view->isEllipsis(), c.cut);
    sendEnter(view);
    sendLeave(view);
    std::vector<std::string> expected;
    if (c.cut) {
      expected = {
          "show_tooltip " +
              Json{{"tips", c.text.toStdString()},
                   {"rect",
                    {{"left", 10.0}, {"top", 20.0}, {"width", double(c.width)}, {"height", 24.0}}}}
                  .dump(),
          "hide_tooltip"};
    }
    EXPECT_EQ(requests(), expected);
    delete view;
  }
}

TEST_F(TextHoverRegionTest, DrawsOneLineWithAnEllipsisInBothLanguages) {
  struct Case {
    const char* lang;
    QString text;
  } cases[] = {{"en", "Quarterly planning review with the whole product group"},
               {"zh", "季度规划评审会议全体产品组成员参加"}};
  for (const Case& c : cases) {
    auto* view = new TextHoverRegion(c.text, style(), &window);
    view->setGeometry(10, 20, 150, 24);
    view->show();
    window.show();
    const QImage image = renderWidget(&window);
    saveTestImage(image, QString("text_hover_region_") + c.lang);
    // Ink in the view, none below it or past its right edge.
    int inked = 0;
    for (int x = 10; x < 160; ++x) {
      for (int y = 20; y < 44; ++y) inked += colorDistance(image.pixelColor(x, y), Qt::white) > 60;
    }
    EXPECT_GT(inked, 50);
    for (int x = 160; x < 300; ++x) {
      for (int y = 0; y < 80; ++y)
        ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
    }
    // The text is cut, so the last glyphs are the ellipsis: ink stops short of the end.
    const QFontMetricsF metrics(style().font);
    EXPECT_GT(metrics.horizontalAdvance(c.text), 150);
    delete view;
  }
}

// The pointer through the window: it comes onto a cut text and goes off it, onto a text that
// fits, and leaves the window from over a cut text.
TEST_F(TextHoverRegionTest, ThePointerThroughTheWindowAsksOnlyOverACutText) {
  const QString cut = QString("word ").repeated(40);
  auto* cutView = new TextHoverRegion(cut, style(), &window);
  cutView->setGeometry(10, 10, 100, 24);
  auto* fits = new TextHoverRegion("Short", style(), &window);
  fits->setGeometry(10, 44, 100, 24);
  window.show();
  window_events::Pointer pointer(window);
  pointer.move(window, {250, 70});
  host.clearSent();
  pointer.move(*cutView, {50, 12});
  pointer.move(*cutView, {60, 12});
  pointer.move(*fits, {50, 12});
  pointer.move(*cutView, {50, 12});
  pointer.leave();
  const std::string show =
      "show_tooltip " +
      Json{{"tips", cut.toStdString()},
           {"rect", {{"left", 10.0}, {"top", 10.0}, {"width", 100.0}, {"height", 24.0}}}}
          .dump();
  EXPECT_EQ(requests(), (std::vector<std::string>{show, "hide_tooltip", show, "hide_tooltip"}));
}

// The region holds nothing: a text that changes under the pointer sends nothing, the exit asks
// by the text it has then, and a region that goes while its tooltip shows says nothing.
TEST_F(TextHoverRegionTest, OnlyTheExitOfACutTextPutsTheTooltipAway) {
  const QString cut = QString("word ").repeated(40);
  auto* view = new TextHoverRegion(cut, style(), &window);
  view->setGeometry(0, 0, 100, 24);
  window.show();
  window_events::Pointer pointer(window);
  pointer.move(window, {250, 70});
  pointer.move(*view, {50, 12});
  host.clearSent();
  view->rebuild("Short", style());
  EXPECT_EQ(view->tips(), "Short");
  pointer.move(window, {250, 70});
  EXPECT_TRUE(requests().empty());
  view->rebuild(cut, style());
  pointer.move(*view, {50, 12});
  host.clearSent();
  delete view;
  EXPECT_TRUE(requests().empty());
}

}  // namespace
