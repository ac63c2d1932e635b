// The room views of the casting page, in a real window.
#include "app/casting/pages/device_item_widgets.h"

#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

#include "app/l10n/s.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/window_events.h"

namespace {

// Each call makes a separate entry, so a flag a test sets on one room, such as hasAdded or
// isSelected, does not reach another. Pass std::nullopt for a room without a status; leaving the
// argument out gives "2", which the first test expects as a green point.
DeviceEntry room(const std::string& code, const std::string& name, const std::string& office,
                 std::optional<std::string> status = "2") {
  SearchResultItemData d;
  d.tpCode = code;
  d.roomName = name;
  d.officeName = office;
  d.boxStatus = status;
  return std::make_shared<WirelessDeviceItemEntity>(d);
}

QColor centre(QWidget* window, QWidget* w) {
  // The whole window is drawn, not just the widget, so the colour is what shows at that place with
  // the backgrounds behind it. The widget must be a descendant of the window for mapTo. The
  // picture is in device pixels: at a ratio of 2, the point (50, 20) is read at pixel (100, 40).
  const QImage shot = renderWidget(window);
  const QPoint c = w->mapTo(window, w->rect().center());
  return shot.pixelColor(c * shot.devicePixelRatio());
}

QString labelOf(QWidget* w) {
  // A null widget or one without a label gives an empty string, so a missing button fails the
  // comparison instead of crashing the test.
  auto* label = w ? w->findChild<QLabel*>() : nullptr;
  return label ? label->text() : QString();
}

// Widgets made with the window as parent are deleted along with it, which is why the tests create
// them with new and mostly never delete them.
class DeviceItemWidgetsTest : public ServicesTest {
 protected:
  DeviceItemWidgetsTest() {
    // The expected texts are English, so the language is loaded before any test body builds a
    // widget.
    S::load(Locale{"en", {}, {}});
    window.resize(400, 520);
    fillBackground(&window, QColor(0xFFF5F6F7));
  }
  // Members are initialised in the order they are declared, so this must stay above the window: Qt
  // needs the application object before the first QWidget is constructed. The comma expression
  // only supplies a value for the int.
  int app_ = (ensureTestApplication(), 0);
  QWidget window;
};

// Statuses "5" and "4" share the red point, while "3" and a missing status share the grey one. The
// flag follows hasAdded alone.
TEST_F(DeviceItemWidgetsTest, SearchRowsShowStatusTitleAndWhetherTheRoomIsChosen) {
  struct Case {
    std::optional<std::string> status;
    std::string office;
    bool added;
    QColor point;
    // A room with an office has it in full-width brackets, spelt as UTF-8 bytes; an empty office
    // gives no brackets. The literal is split before East because a hex escape takes in every hex
    // digit after it, here the E and the a.
    std::string title;
  } cases[] = {
      {"2", "East", false, QColor(0xFF3CC745), "Room 1\xEF\xBC\x88" "East\xEF\xBC\x89"},
      {"5", "", true, QColor(0xFFFF4D3D), "Room 1"},
      {"4", "", false, QColor(0xFFFF4D3D), "Room 1"},
      {"3", "", false, QColor(0xFFC7CDD9), "Room 1"},
      {std::nullopt, "", false, QColor(0xFFC7CDD9), "Room 1"},
  };
  int y = 0;
  std::vector<SearchResItemWidget*> rows;
  for (const Case& c : cases) {
    DeviceEntry e = room("123456", "Room 1", c.office, c.status);
    e->hasAdded = c.added;
    auto* row = new SearchResItemWidget(e, Qt::white, 328, 40, &window);
    row->move(0, y);
    // A step of 44 against the 40 passed to each row puts them at 0, 44, 88 and so on, so no row
    // covers the point of another.
    y += 44;
    rows.push_back(row);
  }
  showAndActivate(&window);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Rows were added in the order of the cases, so the same index fits both.
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i]->title()->text().toStdString(), c.title);
    EXPECT_EQ(rows[i]->point()->size(), QSize(8, 8));
    // The centre of the 8 px point lies clear of its blended edge; the distance of 12 allows for
    // small drawing differences.
    EXPECT_LE(colorDistance(centre(&window, rows[i]->point()), c.point), 12) << centre(&window, rows[i]->point());
    // The flag widget exists only for an added room, so its text is read only in that case.
    EXPECT_EQ(rows[i]->addedFlag() != nullptr, c.added);
    if (c.added) EXPECT_EQ(rows[i]->addedFlag()->text().toStdString(), "(Already added)");
  }
  // A long title is cut at 250 px and leaves the flag in view.
  DeviceEntry longName = room("1", std::string(80, 'W'), "");
  longName->hasAdded = true;
  SearchResItemWidget cut(longName, Qt::white, 328, 40);
  cut.show();
  // The layout has to run before the widths mean anything.
  QApplication::processEvents();
  EXPECT_LE(cut.title()->width(), 250);
  EXPECT_LE(cut.addedFlag()->geometry().right(), cut.width());
}

TEST_F(DeviceItemWidgetsTest, ThePopUpListsTheResultsOrSaysNothingWasFound) {
  // Both pop-ups report into this one list, so the counts run on: one after the empty line, two
  // after the row.
  std::vector<DeviceEntry> tapped;
  auto onTap = [&](DeviceEntry e) { tapped.push_back(e); };
  auto* none = new WirelessSearchResultWidget({}, onTap, &window);
  std::vector<DeviceEntry> two = {room("111111", "Alpha", "HQ"), room("222222", "Beta", "")};
  auto* found = new WirelessSearchResultWidget(two, onTap, &window);
  found->move(0, 60);
  showAndActivate(&window);
  ASSERT_NE(none->emptyLine(), nullptr);
  EXPECT_TRUE(none->rows().empty());
  EXPECT_EQ(labelOf(none->emptyLine()).toStdString(), "The conference room does not exit");
  QTest::mouseClick(none->emptyLine(), Qt::LeftButton, {}, QPoint(100, 20));
  ASSERT_EQ(tapped.size(), 1u);
  // A tap on the line is reported as a null entry, not swallowed, so whoever receives the taps has
  // to handle null.
  EXPECT_EQ(tapped[0], nullptr);

  ASSERT_EQ(found->rows().size(), 2u);
  EXPECT_EQ(found->emptyLine(), nullptr);
  EXPECT_EQ(found->width(), 328);
  QTest::mouseClick(found->rows()[1], Qt::LeftButton, {}, QPoint(100, 20));
  ASSERT_EQ(tapped.size(), 2u);
  // This compares pointers: the pop-up hands back the very entry it was given, not an equal copy.
  EXPECT_EQ(tapped[1], two[1]);
  // A row turns light grey under the pointer.
  const QColor before = centre(&window, found->rows()[0]);
  QTest::mouseMove(found->rows()[0], QPoint(300, 20));
  // The window is drawn afresh on each try, since the hover colour may come some events after the
  // move. The sample is taken at the pointer's own position.
  QTRY_VERIFY_WITH_TIMEOUT(colorDistance(renderWidget(&window).pixelColor(
                               found->rows()[0]->mapTo(&window, QPoint(300, 20)) * renderWidget(&window).devicePixelRatio()),
                               QColor(0xFFF2F3F5)) <= 6, 5000);
  // The colour was taken before the pointer moved, so it is the resting one.
  EXPECT_LE(colorDistance(before, Qt::white), 6);
  saveTestImage(renderWidget(&window), "wireless_search_popup");

  // Many results scroll inside 180 px.
  std::vector<DeviceEntry> many;
  for (int i = 0; i < 7; ++i) many.push_back(room(std::to_string(100000 + i), "Room " + std::to_string(i), ""));
  WirelessSearchResultWidget tall(many, onTap);
  EXPECT_EQ(tall.scrollArea()->height(), 180);
  // The height limit cuts only what is in view; a row is still built for each of the seven
  // results.
  EXPECT_EQ(tall.rows().size(), 7u);
}

TEST_F(DeviceItemWidgetsTest, SuggestedRowsAndRoomCardsTickTheirRoomAndTakeTapsAnywhere) {
  DeviceEntry picked = room("888888", "A1", "Tower");
  picked->isSelected = true;
  DeviceEntry other = room("", "B2", "");
  // The code is removed altogether, not just empty, so the card must cope with a missing value: it
  // shows the label with nothing after it.
  other->searchResultItemData->tpCode.reset();
  int taps = 0;
  auto* row = new DeviceItem2Widget(picked, [&] { ++taps; }, &window);
  auto* card = new DeviceItem3Widget(other, [&] { ++taps; }, &window);
  // This card has no tap callback, and clicking it later must do no harm.
  auto* card2 = new DeviceItem3Widget(picked, nullptr, &window);
  card->move(0, 50);
  card2->move(0, 130);
  showAndActivate(&window);
  EXPECT_EQ(row->size(), QSize(330, 40));
  EXPECT_EQ(card->size(), QSize(330, 67));
  EXPECT_EQ(row->checkImage(), "images/wireless/device_selected.svg");
  EXPECT_EQ(card->checkImage(), "images/wireless/device_unselected.svg");
  // The label is Chinese although English is loaded.
  EXPECT_EQ(card->code()->text().toStdString(), "投屏码：");
  EXPECT_EQ(card2->code()->text().toStdString(), "投屏码：888888");
  EXPECT_EQ(card2->title()->text().toStdString(), "A1\xEF\xBC\x88Tower\xEF\xBC\x89");
  // A Chinese window labels the code alike.
  S::load(Locale{"zh", {}, {}});
  // The language is switched before this card is built, since its text is what is compared. The
  // card is never shown: a child added to a visible window stays hidden until show is called.
  auto* chinese = new DeviceItem3Widget(picked, nullptr, &window);
  EXPECT_EQ(chinese->code()->text().toStdString(), "投屏码：888888");
  S::load(Locale{"en", {}, {}});
  // The points lie near the edges, x 320 of 330 on the row and (5, 5) on the card, to show that
  // the whole surface takes taps.
  QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(320, 20));
  QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(card2, Qt::LeftButton, {}, QPoint(5, 5));
  // Three clicks give two taps because the third card has no callback.
  EXPECT_EQ(taps, 2);
  // Only a left press and release on the row is a tap: not the other buttons,
  // and not a release that comes without the row's press.
  for (QWidget* w : {static_cast<QWidget*>(row), static_cast<QWidget*>(card)}) {
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseClick(w, Qt::MiddleButton, {}, QPoint(5, 5));
    // No left press came before this release, so it must not count.
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
  }
  EXPECT_EQ(taps, 2);
  QTest::mousePress(card, Qt::LeftButton, {}, QPoint(5, 5));
  // QTest delivers the release to the card itself even at y 200, far below its 67 px, so the card
  // has to check the position.
  QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(5, 200));
  EXPECT_EQ(taps, 2) << "released off the card";
}

// For the cast behaviour, success offers "stop" and reports 0, a plain room offers "cast" and
// reports 1, and retry shows a pill without text that reports nothing. Without a cast callback the
// button still appears, but its click goes nowhere.
TEST_F(DeviceItemWidgetsTest, HoveringAChosenRoomShowsWhatItsBehaviourSays) {
  using B = DeviceItem1WidgetHoverBehaviorEnum;
  struct Case {
    B behavior;
    bool success, retry, withCast;
    QString button;           // shown on hover; empty for none or the busy pill
    std::vector<int> onCast;  // what a click on it gives (1 cast, 0 stop)
  } cases[] = {
      {B::behaviorNone, false, false, true, "", {}},
      {B::behaviorDeleteIcon, false, false, true, "", {}},
      {B::behaviorCastIcon, true, false, true, "stop", {0}},
      {B::behaviorCastIcon, false, true, true, "", {}},
      {B::behaviorCastIcon, false, false, true, "cast", {1}},
      {B::behaviorCastIcon, false, false, false, "cast", {}},
  };
  // The pointer needs a place away from the room to move to, so that leaving it can be tested.
  auto* outside = new QWidget(&window);
  outside->setGeometry(0, 400, 400, 100);
  showAndActivate(&window);
  for (const Case& c : cases) {
    SCOPED_TRACE(toString(c.behavior) + (c.success ? " success" : "") + (c.retry ? " retry" : ""));
    DeviceEntry box = room("888888", "A1", "Tower");
    box->isSuccess = c.success;
    box->isRetry = c.retry;
    int deletes = 0, taps = 0;
    std::vector<int> casts;
    DeviceItem1Widget::Params p;
    p.box = box;
    p.onDelete = [&] { ++deletes; };
    p.onTap = [&] { ++taps; };
    if (c.withCast) p.onCast = [&](bool v) { casts.push_back(v); };
    p.hover = {true, c.behavior};
    auto* item = new DeviceItem1Widget(p, &window);
    item->move(20, 20);
    // The window is already visible, so each new item has to be shown by itself.
    item->show();
    QApplication::processEvents();
    int notified = 0;
    // The listener is added after the item is built and shown, so the count covers what the hover
    // changes.
    item->viewModel().addListener([&] { ++notified; });

    QTest::mouseMove(item, QPoint(100, 22));
    // With behaviorNone there is no notification to wait for, so the condition holds at once; the
    // other behaviours wait for the first one.
    QTRY_VERIFY_WITH_TIMEOUT(c.behavior == B::behaviorNone || notified > 0, 5000);
    EXPECT_EQ(item->deleteIcon() != nullptr, c.behavior == B::behaviorDeleteIcon);
    EXPECT_EQ(item->castButton() != nullptr, c.behavior == B::behaviorCastIcon);
    if (c.behavior == B::behaviorNone) EXPECT_EQ(notified, 0);
    if (item->castButton()) {
      EXPECT_EQ(labelOf(item->castButton()), c.button);
      QTest::mouseClick(item->castButton(), Qt::LeftButton, {}, QPoint(5, 13));
    }
    // Checked outside the block above, so the cases without a cast button must also have reported
    // nothing.
    EXPECT_EQ(casts, c.onCast);
    if (item->deleteIcon()) {
      QTest::mouseClick(item->deleteIcon(), Qt::LeftButton, {}, QPoint(8, 8));
      EXPECT_EQ(deletes, 1);
    }
    EXPECT_EQ(taps, 0) << "the busy pill and the buttons keep their taps";
    // This click on the frame shows that the tap callback works, which gives the zero above its
    // meaning.
    QTest::mouseClick(item->frame(), Qt::LeftButton, {}, QPoint(100, 22));
    EXPECT_EQ(taps, 1);

    QTest::mouseMove(outside, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!item->deleteIcon() && !item->castButton(), 5000);
    EXPECT_FALSE(item->viewModel().showDeleteIcon() || item->viewModel().showCastBtn());
    // The next case puts its item in the same place and must not meet this one there.
    delete item;
  }
}

TEST_F(DeviceItemWidgetsTest, AChosenRoomIsAtLeastOrAtMost330WideAndLeadsWithItsIcon) {
  using B = DeviceItem1WidgetHoverBehaviorEnum;
  DeviceItem1Widget::Params p;
  p.box = room("888888", "A1", "Tower", "5");
  p.width = 280;
  p.hover = {true, B::behaviorNone};
  // With fixedWidth left as it is, 330 is the lower limit: 280 becomes 330 and 400 stays. Set to
  // false, it is the upper limit: 400 becomes 330 and 280 stays.
  EXPECT_EQ(DeviceItem1Widget(p).width(), 330);
  p.width = 400;
  EXPECT_EQ(DeviceItem1Widget(p).width(), 400);
  p.hover.fixedWidth = false;
  EXPECT_EQ(DeviceItem1Widget(p).width(), 330);
  p.width = 280;
  DeviceItem1Widget narrow(p);
  EXPECT_EQ(narrow.width(), 280);
  // The cast gives null for any other kind of icon, so it also tests which kind leads the row.
  // Status "5" must arrive as BUSY.
  auto* point = dynamic_cast<DeviceStatusPointWidget*>(narrow.leadingIcon());
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->status(), DeviceStatus::BUSY);
  p.tvIcon = true;
  EXPECT_EQ(dynamic_cast<DeviceStatusPointWidget*>(DeviceItem1Widget(p).leadingIcon()), nullptr);
  EXPECT_EQ(toString(B::behaviorCastIcon), "DeviceItem1WidgetHoverBehaviorEnum.behaviorCastIcon");
  EXPECT_EQ(toString(WirelessSearchWidgetHoverBehaviorEnum::behaviorDeleteIcon),
            "WirelessSearchWidgetHoverBehaviorEnum.behaviorDeleteIcon");
}

// The views are stacked without overlap: the 40 px row at 128 ends at 168, above the card at 180,
// whose 67 px end at 247, above the pop-up at 260.
TEST_F(DeviceItemWidgetsTest, TheRoomViewsTogether) {
  DeviceItem1Widget::Params main;
  main.box = room("888888", "A1", "Tower");
  main.mainScreenStyle = true;
  main.shadow = true;
  main.tvIcon = true;
  main.hover = {true, DeviceItem1WidgetHoverBehaviorEnum::behaviorCastIcon};
  auto* first = new DeviceItem1Widget(main, &window);
  first->move(35, 16);
  DeviceItem1Widget::Params added;
  added.box = room("777777", "B2", "Annex", "5");
  added.hover = {true, DeviceItem1WidgetHoverBehaviorEnum::behaviorDeleteIcon};
  auto* second = new DeviceItem1Widget(added, &window);
  second->move(35, 72);
  DeviceEntry sug = room("555555", "C3", "Annex", "3");
  sug->isSelected = true;
  (new DeviceItem2Widget(sug, nullptr, &window))->move(35, 128);
  (new DeviceItem3Widget(room("444444", "D4", "", "2"), nullptr, &window))->move(35, 180);
  DeviceEntry hit = room("333333", "E5", "HQ");
  hit->hasAdded = true;
  (new WirelessSearchResultWidget({hit, room("222222", "E6", "")}, nullptr, &window))->move(36, 260);
  showAndActivate(&window);
  // One pointer cannot hover two rows at once, so the hover state is set through the view models.
  // The events must run before the drawing for the button and icon to be in the picture.
  first->viewModel().setShowCastBtn(true);
  second->viewModel().setShowDeleteIcon(true);
  QApplication::processEvents();
  const QImage shot = renderWidget(&window);
  saveTestImage(shot, "wireless_room_views");
  // The main room's frame is drawn over its background picture, white at its far end.
  EXPECT_LE(colorDistance(centre(&window, second->frame()), Qt::white), 6);
  ASSERT_NE(first->castButton(), nullptr);
  EXPECT_EQ(labelOf(first->castButton()), "cast");
}

// The pop-up is a white panel with round bottom corners whatever it holds;
// the line saying nothing was found is plain text that taps, not a hover
// button: no pointing hand.
TEST_F(DeviceItemWidgetsTest, TheNothingFoundLineIsPlainTextOnTheRoundedWhitePanel) {
  std::vector<DeviceEntry> tapped;
  auto* none = new WirelessSearchResultWidget({}, [&](DeviceEntry e) { tapped.push_back(e); }, &window);
  none->move(20, 20);
  showAndActivate(&window);
  ASSERT_NE(none->emptyLine(), nullptr);
  window_events::Pointer pointer(window);
  const QPointF inLine(200, 20);
  pointer.move(*none->emptyLine(), inLine);
  QApplication::processEvents();
  // childAt finds the innermost visible child there, and a widget without a cursor of its own
  // reports its parent's, so this is the cursor the user would see.
  QWidget* under = window.childAt(none->emptyLine()->mapTo(&window, inLine.toPoint()));
  ASSERT_NE(under, nullptr);
  EXPECT_NE(under->cursor().shape(), Qt::PointingHandCursor);
  const QImage shot = renderWidget(&window);
  saveTestImage(shot, "wireless_search_popup_empty");
  const QPoint blank = none->emptyLine()->mapTo(&window, QPoint(300, 20)) * shot.devicePixelRatio();
  // The pointer is still over the line, so this also shows that hovering does not tint it.
  EXPECT_LE(colorDistance(shot.pixelColor(blank), Qt::white), 6) << shot.pixelColor(blank);
  pointer.click(*none->emptyLine(), inLine);
  ASSERT_EQ(tapped.size(), 1u);
  EXPECT_EQ(tapped[0], nullptr);

  // Its bottom corners are round whether a line or a room ends it: just
  // inside the corner's box, outside its curve, the page shows.
  auto* found = new WirelessSearchResultWidget({room("111111", "Alpha", "HQ")}, nullptr, &window);
  found->move(20, 120);
  found->show();
  QApplication::processEvents();
  const QImage panels = renderWidget(&window);
  for (QWidget* panel : {static_cast<QWidget*>(none), static_cast<QWidget*>(found)}) {
    // The corners are taken one pixel inside the box: on a 328 px wide panel, x is 1 and 326. A
    // square corner would show the panel's white there instead of the page colour.
    for (const QPoint corner : {QPoint(1, panel->height() - 2), QPoint(panel->width() - 2, panel->height() - 2)}) {
      const QColor seen = panels.pixelColor(panel->mapTo(&window, corner) * panels.devicePixelRatio());
      EXPECT_LE(colorDistance(seen, QColor(0xFFF5F6F7)), 6) << seen << " at " << corner.x() << "," << corner.y();
    }
  }
}

}  // namespace
