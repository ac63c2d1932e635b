// The start-knowledge-share guide over a window: its parts and places, the
// document link that opens only web addresses, and Start and close.
#include "app/meeting/bars/conf_start_lum_share_guide.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <cstdlib>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/tests/tool_bar_fixture.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/model/data/business_extra.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace toolbar_testing {
namespace {

// Shows the guide over a real window and checks its layout, its document link and its two ways of
// closing. The document comes from the conference's business extra, which a test changes before it
// builds the guide. Clicks go either straight to a named part or through the window with a
// pointer. Their effect is read from the open_url messages, the content notifier's share selection
// and the close callback. Parts can be looked up only while the guide has an entry, so show comes
// first.
class ConfStartLumShareGuideTest : public ToolBarTest {
 protected:
  ConfStartLumShareGuideTest() {
    ensureTestApplication();
    window = new QWidget;
    S::load(Locale{"en", std::nullopt, std::nullopt});
    host.answerHostEvent("open_url", Value());
    window->resize(1000, 600);
    window->show();
    conference = current(ConfClientStatus::onGoing);
    BusinessExtra extra;
    extra.docName = "Quarterly plan";
    extra.url = "https://docs.example.com/d/42";
    extra.docId = "42";
    conference->businessExtra = extra;
    content = ConfMainContentStateChangeNotifier::create();
  }
  // Each guide is a local of its test body and is gone by now, so the window it was given outlives
  // it.
  ~ConfStartLumShareGuideTest() override { delete window; }
  // Gives null while the guide has no entry or holds no part of that name. Parts belong to the
  // shown entry, so look them up again for each guide.
  QWidget* part(ConfStartLumShareGuide& g, const char* name) {
    return g.entry() ? g.entry()->findChild<QWidget*>(name) : nullptr;
  }
  static void click(QWidget* w) {
    // Aims at the widget's centre and sends the events directly to it, so a part is reached
    // whatever lies over it.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QCoreApplication::sendEvent(w, &release);
  }
  // The addresses requested since the last clearSent, in order. Each message must carry
  // parameters, as they are read without a check.
  std::vector<std::string> opened() const {
    std::vector<std::string> out;
    for (const auto& m : host.sentMessages("open_url"))
      out.push_back(Json::parse(*m.params)["url"].get<std::string>());
    return out;
  }

  QWidget* window = nullptr;
  std::shared_ptr<Conference> conference;
  std::shared_ptr<ConfMainContentStateChangeNotifier> content;
};

TEST_F(ConfStartLumShareGuideTest, ItsPartsStandWhereTheyShouldAndItStaysUntilClosed) {
  ConfStartLumShareGuide guide(window, content);
  EXPECT_EQ(QSizeF(guide.popupWidth, guide.popupHeight), ConfStartLumShareGuide::kSize);
  guide.show(QRectF(400, 540, 66, 52));
  ASSERT_TRUE(guide.isShown());
  QWidget* box = part(guide, "ConfStartLumShareGuide");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->size(), QSize(288, 76));
  EXPECT_EQ(part(guide, "ConfStartLumShareTitle")->pos(), QPoint(13, 8));
  // Placed from the right edge: x is 288 - 14 - 9 = 265, and the 9 pixel wide button leaves 14
  // free. The Start button works the same way: 288 - 12 - 76 = 200, leaving 12.
  EXPECT_EQ(part(guide, "ConfStartLumShareClose")->geometry(), QRect(288 - 14 - 9, 12, 9, 9));
  EXPECT_EQ(part(guide, "ConfStartLumShareLink")->pos(), QPoint(13, 46));
  EXPECT_EQ(part(guide, "ConfStartLumShareStart")->geometry(), QRect(288 - 12 - 76, 42, 76, 24));
  if (const char* dir = std::getenv("VELACORD_TOAST_SCREENSHOT"))
    renderWidget(window).copy(guide.entry()->geometry()).save(
        QString("%1/start-lum-share-guide-en.png").arg(dir), "PNG");
  // No dismissal of its own.
  clock.advance(60000);
  EXPECT_TRUE(guide.isShown());
  int closed = 0;
  // Counted, not just noted, so that a close reported twice would fail the test.
  guide.closeCallback = [&] { ++closed; };
  click(part(guide, "ConfStartLumShareClose"));
  EXPECT_FALSE(guide.isShown());
  EXPECT_EQ(closed, 1);
}

TEST_F(ConfStartLumShareGuideTest, TheDocumentNameOpensOnlyWebAddressesAndLeavesTheGuideOpen) {
  struct Case {
    std::string url;
    bool opens;
  };
  const std::vector<Case> cases{{"https://docs.example.com/d/42", true},
                                {"http://docs.example.com/d/42", true},
                                // No document link: the empty text goes as it is.
                                {"", true},
                                {"file:///etc/passwd", false},
                                {"javascript:alert(1)", false},
                                {"docs.example.com/d/42", false},
                                {"https://", false}};
  for (const Case& c : cases) {
    conference->businessExtra->url = c.url;
    // Cleared for each case, so opened() holds this case's requests alone and a refused address
    // must leave it empty.
    host.clearSent();
    ConfStartLumShareGuide guide(window, content);
    guide.show(QRectF(400, 540, 66, 52));
    click(part(guide, "ConfStartLumShareDocName"));
    // Queued work runs before the check, so for a refused address a request sent late would be
    // caught too.
    clock.runUntilIdle();
    EXPECT_EQ(opened(), c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{})
        << c.url;
    EXPECT_TRUE(guide.isShown());
    // The icon beside it does nothing.
    auto* icon = dynamic_cast<_HoverImageButtonState*>(
        part(guide, "ConfStartLumShareLink")->findChildren<QWidget*>().front());
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->widget().onTap);
  }
}

// The name is a link under the user's pointer: a press on it that stays
// near where it went down opens the document wherever it is released; one
// dragged away does not, nor one that started elsewhere.
TEST_F(ConfStartLumShareGuideTest, TheDocumentNameOpensOnATapThroughTheWindow) {
  ConfStartLumShareGuide guide(window, content);
  guide.show(QRectF(400, 540, 66, 52));
  QWidget* name = part(guide, "ConfStartLumShareDocName");
  ASSERT_NE(name, nullptr);
  window_events::Pointer pointer(*window);
  // Pressed on its end, released just past it.
  pointer.move(*name, {150, 9});
  // Down at x 150 and up at x 162: 12 pixels off the name's end still count as a tap. The drag
  // further down goes 100 pixels, from 20 to 120, and is given up even though it returns.
  pointer.press(*name, {150, 9});
  pointer.move(*name, {162, 9});
  pointer.release(*name, {162, 9});
  clock.runUntilIdle();
  EXPECT_EQ(opened(), std::vector<std::string>{"https://docs.example.com/d/42"});
  // Dragged away and back onto it: no tap.
  host.clearSent();
  pointer.move(*name, {20, 9});
  pointer.press(*name, {20, 9});
  pointer.dragTo(*name, {20, 9}, {120, 9}, 4);
  pointer.dragTo(*name, {120, 9}, {20, 9}, 4);
  pointer.release(*name, {20, 9});
  // Pressed on the title, released on the name: no tap either.
  QWidget* title = part(guide, "ConfStartLumShareTitle");
  pointer.move(*title, {10, 9});
  pointer.press(*title, {10, 9});
  pointer.move(*name, {10, 9});
  pointer.release(*name, {10, 9});
  clock.runUntilIdle();
  // One check covers both gestures above, as nothing was cleared between them.
  EXPECT_TRUE(opened().empty());
  // A plain click afterwards must still open the document, which shows that the abandoned gestures
  // left nothing behind that blocks the next tap.
  pointer.click(*name, {40, 9});
  clock.runUntilIdle();
  EXPECT_EQ(opened(), std::vector<std::string>{"https://docs.example.com/d/42"});
  EXPECT_TRUE(guide.isShown());
}

TEST_F(ConfStartLumShareGuideTest, WithoutBusinessExtraTheNameIsEmptyAndTheEmptyUrlOpens) {
  // Removed before the guide is built. The name part must still exist and take clicks, although
  // there is no document to name.
  conference->businessExtra.reset();
  ConfStartLumShareGuide guide(window, content);
  guide.show(QRectF(400, 540, 66, 52));
  auto* name = part(guide, "ConfStartLumShareDocName");
  ASSERT_NE(name, nullptr);
  click(name);
  clock.runUntilIdle();
  EXPECT_EQ(opened(), std::vector<std::string>{""});
}

TEST_F(ConfStartLumShareGuideTest, StartSharesTheDocumentThenCloses) {
  ConfStartLumShareGuide guide(window, content);
  int closed = 0;
  guide.closeCallback = [&] { ++closed; };
  guide.show(QRectF(400, 540, 66, 52));
  click(part(guide, "ConfStartLumShareStart"));
  clock.runUntilIdle();
  // Start hands the document over through the content notifier: the selection gets the lumshare
  // type and the address from the business extra.
  EXPECT_EQ(content->shareSelectorInfo.type, ShareInfoType::lumshare);
  EXPECT_EQ(content->shareSelectorInfo.url, "https://docs.example.com/d/42");
  // Start runs the same callback as the close button, and just once.
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(guide.isShown());
  uncaught.clear();
}

}  // namespace
}  // namespace toolbar_testing
