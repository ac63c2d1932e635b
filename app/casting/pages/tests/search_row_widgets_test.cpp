// The add-room row against the casting main view model and the scripted
// casting plugin, in a real window.
#include "app/casting/pages/search_row_widgets.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {

// The result row drawn inside a pop-up row (the row views carry no meta-object,
// so they are found by their type).
SearchResItemWidget* resultItem(QWidget* row) {
  // Hidden items are passed over. isVisibleTo asks whether the item would show if the row did, so
  // the answer does not depend on the row being on screen.
  for (QWidget* w : row->findChildren<QWidget*>())
    if (auto* item = dynamic_cast<SearchResItemWidget*>(w); item && item->isVisibleTo(row)) return item;
  return nullptr;
}

class SearchRowWidgetsTest : public CastingPageTest {
 protected:
  SearchRowWidgetsTest() {
    S::load(Locale{"en", {}, {}});
    // The order matters: the code is entered and flushed first, so the main room is chosen before
    // the empty search record is added. That record is then the last in the list.
    vm().codeInputChange("888888");
    clock.flush();
    vm().onClickAppendScreenBtn();
    record = vm().toSearchDevices().back();
    window.resize(420, 420);
    fillBackground(&window, QColor(0xFFF5F6F7));
    ToSearchDeviceItemWidget::Params p;
    p.record = record;
    p.itemHover = {true, DeviceItem1WidgetHoverBehaviorEnum::behaviorDeleteIcon};
    p.searchHover = {true, WirelessSearchWidgetHoverBehaviorEnum::behaviorDeleteIcon};
    p.onDelete = [this] { ++deletes; };
    // The callbacks note what was reported and then pass it to the real view model, so the tests
    // can check both the calls and their effect on the room lists.
    p.onResultChange = [this](const DeviceEntry& r, const std::string& keyword, const std::vector<DeviceEntry>& found) {
      reported.push_back(keyword);
      vm().onSearchResultChange(r, keyword, found);
    };
    p.onResultChosen = [this](const DeviceEntry& r, const DeviceEntry& chosen) {
      // A null choice is noted as "none" and reaches the view model as an empty optional.
      chosenCodes.push_back(chosen ? codeOf(chosen) : "none");
      vm().onSearchItemClick(r, chosen ? chosen->searchResultItemData : std::nullopt);
    };
    row = new ToSearchDeviceItemWidget(p, &window);
    row->move(45, 20);
    // A second field gives the focus, and later the pointer, somewhere else to go.
    other = new QLineEdit(&window);
    other->setGeometry(45, 360, 200, 30);
    showAndActivate(&window);
    clock.flush();
  }
  // The pop-up is reached through a static call, not through this fixture. A destructor's body
  // runs before the members go, so it is cleared while the window still exists.
  ~SearchRowWidgetsTest() override { WirelessPopupWindowUtil::clearOverlay(); }

  // Null when no pop-up is open. Ask again after each step instead of keeping the pointer, as the
  // pop-up may have closed.
  WirelessSearchResultWidget* popup() {
    return dynamic_cast<WirelessSearchResultWidget*>(WirelessPopupWindowUtil::searchResultOverlay());
  }
  // The clock is flushed only after the last key, so one call leads to one search for the whole
  // text.
  void type(const QString& text) {
    QTest::keyClicks(row->editor(), text);
    clock.flush();
  }

  QWidget window;
  WirelessMainViewModel::Entry record;
  ToSearchDeviceItemWidget* row = nullptr;
  QLineEdit* other = nullptr;
  int deletes = 0;
  std::vector<std::string> reported;
  std::vector<std::string> chosenCodes;
};

using Strings = std::vector<std::string>;

TEST_F(SearchRowWidgetsTest, TypingShowsTheResultsUnderTheFieldAndClearingClosesThemAtOnce) {
  ASSERT_NE(row->searchField(), nullptr);
  EXPECT_TRUE(row->editor()->hasFocus()) << "a new field takes the focus";
  EXPECT_EQ(reported, Strings{""}) << "a fresh field first reports nothing searched";
  // Later counts are compared with this number, so searches made during setup do not matter.
  const size_t asked = callsOf("search").size();
  type("A1");
  EXPECT_EQ(callsOf("search").size(), asked + 1) << "keys typed together search once";
  EXPECT_EQ(callsOf("search").back(), R"({"key":"A1"})");
  ASSERT_NE(popup(), nullptr);
  ASSERT_EQ(popup()->rows().size(), 3u);
  EXPECT_EQ(record->searchText, "A1");
  // Its top centre on the field's bottom centre, 6 px higher.
  QWidget* input = row->searchField()->input();
  const QPoint bottomCentre = input->mapTo(&window, QPoint(input->width() / 2, input->height()));
  // Half the width is added back to compare centres: with a 328 px pop-up and a field whose bottom
  // centre is (200, 64), the top left corner must be (36, 58).
  EXPECT_EQ(popup()->geometry().topLeft() + QPoint(popup()->width() / 2, 0), bottomCentre - QPoint(0, 6));
  // It follows the field when the row moves, as in a scrolled room list.
  row->move(65, 50);
  const QPoint movedCentre = input->mapTo(&window, QPoint(input->width() / 2, input->height()));
  // Guards the next check, which would prove nothing if the field had stayed where it was. There
  // is no flush after the move, so the pop-up has to follow at once.
  ASSERT_NE(movedCentre, bottomCentre);
  EXPECT_EQ(popup()->geometry().topLeft() + QPoint(popup()->width() / 2, 0), movedCentre - QPoint(0, 6));
  row->move(45, 20);
  const auto* first = resultItem(popup()->rows()[0]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->addedFlag(), nullptr) << "the main room is already chosen";
  saveTestImage(renderWidget(&window), "wireless_search_row_popup");

  row->editor()->clear();
  clock.flush();
  EXPECT_EQ(popup(), nullptr);
  // An emptied field closes the pop-up without asking the plugin anything.
  EXPECT_EQ(callsOf("search").size(), asked + 1);
  EXPECT_EQ(record->searchText, "");
}

TEST_F(SearchRowWidgetsTest, AnswersToEarlierKeywordsNeverReachThePopUp) {
  // Answers are held back so that they can be given out of order. Flushing after each edit keeps B
  // and C as two searches; the empty text between them sends none, hence two held calls.
  plugin.heldMethods = {"search"};
  type("B");
  QTest::keyClick(row->editor(), Qt::Key_Backspace);
  clock.flush();
  type("C");
  ASSERT_EQ(plugin.heldCount(), 2u);
  // The newer answer, for C, goes first; the one for B then arrives late and must change neither
  // the rows nor the reported keyword.
  plugin.answerHeld(1);
  clock.flush();
  ASSERT_NE(popup(), nullptr);
  ASSERT_EQ(popup()->rows().size(), 1u);
  plugin.answerHeld(0);
  clock.flush();
  ASSERT_NE(popup(), nullptr);
  ASSERT_EQ(popup()->rows().size(), 1u);
  ASSERT_NE(resultItem(popup()->rows()[0]), nullptr);
  EXPECT_EQ(resultItem(popup()->rows()[0])->title()->text().toStdString(), "C3\xEF\xBC\x88" "Annex\xEF\xBC\x89");
  EXPECT_EQ(reported.back(), "C");
}

TEST_F(SearchRowWidgetsTest, AChosenRoomReplacesTheFieldAndATapOnItBringsTheSearchBack) {
  type("B2");
  ASSERT_NE(popup(), nullptr);
  QTest::mouseClick(popup()->rows()[0], Qt::LeftButton, {}, QPoint(60, 20));
  clock.flush();
  EXPECT_EQ(chosenCodes, Strings{"777777"});
  EXPECT_EQ(popup(), nullptr);
  ASSERT_NE(row->deviceItem(), nullptr);
  EXPECT_EQ(row->searchField(), nullptr);
  EXPECT_EQ(row->deviceItem()->title()->text(), "B2\xEF\xBC\x88" "Annex\xEF\xBC\x89");
  EXPECT_EQ(codes(vm().appendDevices()), Strings{"777777"});
  // The editor is still reachable while the search field is gone, which is how its text can come
  // back below.
  EXPECT_FALSE(row->editor()->hasFocus());

  // Editing again drops the pick until a room is chosen again, and shows the
  // previous keyword's results.
  QTest::mouseClick(row->deviceItem()->frame(), Qt::LeftButton, {}, QPoint(100, 22));
  clock.flush();
  ASSERT_NE(row->searchField(), nullptr);
  EXPECT_TRUE(row->viewModel().isEditing());
  EXPECT_EQ(row->editor()->text(), "B2");
  EXPECT_TRUE(row->editor()->hasFocus());
  EXPECT_FALSE(record->searchResultItemData);
  EXPECT_TRUE(vm().appendDevices().empty());
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(popup()->rows().size(), 1u);
  // The last "B2" is reported without a key being typed: returning to the field brings back the
  // keyword and its results.
  EXPECT_EQ(reported, (Strings{"", "B2", "", "B2"}));
}

TEST_F(SearchRowWidgetsTest, NothingFoundStillOpensThePopUpAndItsLineChoosesNone) {
  type("zz");
  ASSERT_NE(popup(), nullptr);
  ASSERT_NE(popup()->emptyLine(), nullptr);
  QTest::mouseClick(popup()->emptyLine(), Qt::LeftButton, {}, QPoint(60, 20));
  clock.flush();
  // The tap on the line arrives as a null choice, yet it closes the pop-up like a real one.
  EXPECT_EQ(chosenCodes, Strings{"none"});
  EXPECT_EQ(popup(), nullptr);
  EXPECT_NE(row->searchField(), nullptr) << "no room, so the field stays";
}

TEST_F(SearchRowWidgetsTest, LeavingTheFieldKeepsItsTextInRedAndClosesThePopUpAfter200ms) {
  type("A1");
  ASSERT_NE(popup(), nullptr);
  EXPECT_EQ(row->searchField()->input()->borderColor(), QColor(0xFF2A6CFC));
  QTest::mouseClick(other, Qt::LeftButton);
  // Setting the focus directly makes the field lose it whatever the click did; the assertion below
  // makes sure of that before time is counted.
  other->setFocus();
  QApplication::processEvents();
  ASSERT_FALSE(row->editor()->hasFocus());
  // The fixture's clock is moved by hand, so 199 and then 1 test the exact limit without real
  // waiting.
  clock.advance(199);
  EXPECT_NE(popup(), nullptr);
  clock.advance(1);
  EXPECT_EQ(popup(), nullptr);
  EXPECT_EQ(row->editor()->text(), "A1");
  EXPECT_EQ(row->searchField()->input()->borderColor(), QColor(0xFFFF4D3D));
  saveTestImage(renderWidget(&window), "wireless_search_row_left");
  row->editor()->clear();
  // Red marks text left without a chosen room; with no text the border is grey again, with no
  // flush needed.
  EXPECT_EQ(row->searchField()->input()->borderColor(), QColor(0xFFE5E6EB));
}

TEST_F(SearchRowWidgetsTest, HoveringTheFieldShowsItsDeleteIcon) {
  WirelessSearchWidget* field = row->searchField();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->deleteIcon(), nullptr);
  QTest::mouseMove(field, QPoint(100, 22));
  // Hover comes through real window events, so this polls in real time instead of moving the
  // fixture's clock.
  QTRY_VERIFY_WITH_TIMEOUT(field->deleteIcon() != nullptr, 5000);
  QTest::mouseClick(field->deleteIcon(), Qt::LeftButton, {}, QPoint(8, 8));
  // The delete callback here only counts, so the field remains and can still be tested for the
  // pointer leaving.
  EXPECT_EQ(deletes, 1);
  QTest::mouseMove(other, QPoint(5, 5));
  QTRY_VERIFY_WITH_TIMEOUT(field->deleteIcon() == nullptr, 5000);
}

}  // namespace
