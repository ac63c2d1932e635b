// The floating chat messages over the main content area of a meeting in the
// scenario world: how many show, where they sit, and how they go.
#include "app/meeting/content/conf_messages_widget.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

#include "app/meeting/content/tests/content_test_support.h"
#include "app/meeting/extras/im/message_cell_widget.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/window/tests/main_window_fixture.h"
#include "app/meeting/model/data/conference_message.h"

namespace {

using content_testing::app;
using namespace window_testing;

// Each test pushes chat messages through the notifier, then reads the overlay's cells and geometry
// over an 800 x 600 area. The notifier holds the list and its limit, and the overlay recomputes
// that limit from the size it is given, so both ends are checked. Time passes only when a test
// advances the clock.
class ConfMessagesWidgetTest : public MainWindowTest {
 protected:
  // app() comes first because Qt needs its application object before any widget is built, which is
  // also why the area is created in the body.
  ConfMessagesWidgetTest() {
    app();
    area = std::make_unique<QWidget>();
    messages = ConfMessagesStateChangeNotifier::create();
    area->resize(800, 600);
  }
  ~ConfMessagesWidgetTest() override { messages->dispose(); }
  // Views go before the holders they listen to.

  void receive(const std::string& text) {
    // A message carries a list of parts; these tests need just one text part.
    std::vector<std::shared_ptr<MessageContent>> parts{std::make_shared<MessageContentText>(text)};
    // The pre-increment gives each message of a test its own id, starting at 1.
    messages->onConferenceMessageReceive(std::make_shared<ConferenceMessage>(
        2, "Bob", std::nullopt, 1, ++msgId, 0, "user", parts));
  }
  // The test owns the returned view as a local, so it is destroyed before the fixture disposes the
  // notifier and frees the area.
  std::unique_ptr<ConfMessagesWidget> overlay() {
    auto view = std::make_unique<ConfMessagesWidget>(messages, content, bar, area.get());
    // No layout connects the two, so a test that resizes the area later must call this again.
    view->setConstraints(area->size());
    return view;
  }

  std::unique_ptr<QWidget> area;
  std::shared_ptr<ConfMessagesStateChangeNotifier> messages;
  int64_t msgId = 0;
};

TEST_F(ConfMessagesWidgetTest, TheAreaHeightDecidesHowManyShow) {
  bar->setShowAigcBar(true);
  // Each pair straddles its limit by one pixel. With the bar or the guide showing, five messages
  // need a height of 186; with neither, 226, which is 40 more.
  struct Case {
    bool aigcBar, aigcGuide;
    int height;
    int count;
  } cases[] = {
      {true, false, 185, 3}, {true, false, 186, 5}, {false, true, 185, 3}, {false, true, 186, 5},
      {false, false, 225, 3}, {false, false, 226, 5},
  };
  area->show();
  auto view = overlay();
  // Six is one more than the largest limit, so the list is already full when the cases start.
  for (int i = 0; i < 6; ++i) receive("m" + std::to_string(i));
  for (const auto& c : cases) {
    bar->setShowAigcBar(c.aigcBar);
    bar->setShowAigcGuide(c.aigcGuide);
    area->resize(800, c.height);
    view->setConstraints(area->size());
    EXPECT_EQ(view->maxMessageCount(), c.count) << c.height;
    EXPECT_EQ(messages->maxMessageCount(), size_t(c.count)) << c.height;
    // An upper bound only, since cells may be lower than a full row.
    EXPECT_LE(view->height(), ConfMessagesWidget::kRowHeight * c.count) << c.height;
    EXPECT_EQ(view->width(), 344);
    EXPECT_EQ(view->x(), 8);
  }
  // The next message obeys the smaller count.
  bar->setShowAigcBar(true);
  area->resize(800, 185);
  // The last case left both flags off; with the bar on again, 185 is just under its limit of 186,
  // so the count falls to 3.
  view->setConstraints(area->size());
  receive("late");
  EXPECT_EQ(messages->messages().size(), 3u);
  EXPECT_EQ(view->cells().size(), 3u);
  EXPECT_GT(view->height(), 0);
  EXPECT_LE(view->height(), 168);
  area->resize(800, 186);
  view->setConstraints(area->size());
  // A higher limit does not bring dropped messages back: the three left plus five new ones make
  // eight, cut to 5.
  for (int i = 0; i < 5; ++i) receive("more");
  EXPECT_EQ(view->cells().size(), 5u);
  EXPECT_LE(view->height(), 280);
}

TEST_F(ConfMessagesWidgetTest, TheSixthMessageDropsTheFirst) {
  auto view = overlay();
  for (int i = 1; i <= 6; ++i) receive("m" + std::to_string(i));
  // Stops the test here on a wrong size, as front() on an empty list is undefined.
  ASSERT_EQ(messages->messages().size(), 5u);
  EXPECT_EQ(std::dynamic_pointer_cast<MessageContentText>(
                messages->messages().front().msg->msgContents->front())
                ->text,
            "m2");
  EXPECT_EQ(view->cells().size(), 5u);
}

TEST_F(ConfMessagesWidgetTest, TheOverlayFollowsWhatFillsTheMainScreen) {
  area->show();
  auto view = overlay();
  receive("hello");
  const int h = view->height();
  ASSERT_GT(h, 0);
  // The bottom value is the gap between the overlay's lower edge and the area's.
  struct Case {
    ZelkMeetingForceMasterType type;
    int bottom;
  } cases[] = {{ZelkMeetingForceMasterType::none, 35},      {ZelkMeetingForceMasterType::speaker, 81},
               {ZelkMeetingForceMasterType::all, 81},       {ZelkMeetingForceMasterType::shareScreen, 6},
               {ZelkMeetingForceMasterType::lumShare, 6},   {ZelkMeetingForceMasterType::rezizOdivi, 65}};
  for (const auto& c : cases) {
    // Assigning this plain field tells nobody, so the notification has to follow.
    content->forceMasterType = c.type;
    // A change of the content state moves it at once.
    content->notifyListeners();
    // QRect::bottom() is the last row inside the rectangle, hence the 1: for a gap of 35 the edge
    // lies at 565.
    EXPECT_EQ(view->geometry().bottom() + 1, 600 - c.bottom) << c.bottom;
  }
}

TEST_F(ConfMessagesWidgetTest, ItScrollsToTheNewestAndGoesWithTheLast) {
  // At 185 the limit is 3 whatever the bar shows, so the three messages below fill the list and
  // none is dropped.
  area->resize(800, 185);
  area->show();
  auto view = overlay();
  EXPECT_FALSE(view->isVisible());
  // The clock stands still between these, so they share one arrival time.
  for (int i = 0; i < 3; ++i) receive("a message long enough to take a line " + std::to_string(i));
  EXPECT_TRUE(view->isVisible());
  QScrollBar* scroll = view->list()->verticalScrollBar();
  // Just after arrival the list is still at its top; the next step goes 40 past the scroll's
  // length, so it has ended.
  clock.advance(4);
  EXPECT_EQ(scroll->value(), 0);
  clock.advance(ConfMessagesWidget::kScrollMs + 40);
  EXPECT_EQ(scroll->value(), scroll->maximum());
  const QString out = qEnvironmentVariable("VELACORD_PICTURES", QDir::tempPath());
  area->setStyleSheet(QStringLiteral("background: #3A6EA5;"));
  // Taken before the messages expire, while there is still an overlay to draw; no check depends on
  // the picture.
  area->grab().save(out + "/messages_overlay.png");
  // All three expire together: the overlay takes no room then.
  clock.advance(ConfMessagesStateChangeNotifier::kShowMs + 1000);
  EXPECT_TRUE(messages->messages().empty());
  EXPECT_FALSE(view->isVisible());
  EXPECT_TRUE(view->cells().empty());
}

TEST_F(ConfMessagesWidgetTest, AClickOnABubbleLeavesTheKeyboardWhereItWas) {
  auto* focused = new QLineEdit(area.get());
  area->show();
  // hasFocus() is true only inside the active window, so the area is activated before the field
  // takes the focus.
  QApplication::setActiveWindow(area.get());
  focused->setFocus();
  auto view = overlay();
  for (int i = 0; i < 3; ++i) receive("m" + std::to_string(i));
  // Lets the scroll finish, so that the cells are at rest when one is clicked.
  clock.advance(ConfMessagesWidget::kScrollMs + 40);
  // The list takes no keys: it moves only as the overlay moves it.
  QTest::mouseClick(view->cells().front(), Qt::LeftButton);
  EXPECT_TRUE(focused->hasFocus());
}

}  // namespace
