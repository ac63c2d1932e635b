// The casting main page as the window shows it, driven by the user's pointer
// and keys as the window system hands them to the window: the scenes' rows,
// buttons, room searches and the cast-code field.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <utility>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/casting_scene_widget.h"
#include "app/casting/pages/code_input_widget.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/input_code_scene_widget.h"
#include "app/casting/pages/search_row_widgets.h"
#include "app/casting/pages/sug_scene_widget.h"
#include "app/casting/pages/wireless_main_page.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "platform/engine/testing/window_events.h"

namespace {

using Strings = std::vector<std::string>;
using window_events::Pointer;

QString labelOf(QWidget* w) {
  auto* label = w ? w->findChild<QLabel*>() : nullptr;
  return label ? label->text() : QString();
}

class WirelessMainPageInputTest : public CastingPageTest {
 protected:
  ~WirelessMainPageInputTest() override {
    WirelessPopupWindowUtil::clearOverlay();
    // Before the fixture lets the view models go.
    delete mainPage;
  }

  // The page in the window's route, as the casting window's router puts it.
  void open() {
    S::load(Locale{"en", {}, {}});
    navigator.resize(530, 640);
    mainPage = new WirelessMainPage(LaunchWireLessMainPageParam{}, page());
    mainPage->move(0, 0);
    showAndActivate(&navigator);
    settleUi();
    pointer = std::make_unique<Pointer>(*mainPage);
  }
  void settleUi() {
    for (int i = 0; i < 3; ++i) {
      clock.flush();
      QApplication::processEvents();
    }
  }
  // Clicks the scene's add link: the one search row it adds, or none.
  template <class Scene>
  ToSearchDeviceItemWidget* addRoomRow(Scene* scene) {
    auto* add = scene->appendButton()->template findChild<_DesktopHoverButtonState*>();
    if (!add) return nullptr;
    pointer->click(*add, window_events::middleOf(*add));
    settleUi();
    return scene->searchRows().size() == 1 ? scene->searchRows()[0] : nullptr;
  }

  template <typename Scene>
  Scene* scene() {
    return dynamic_cast<Scene*>(mainPage->scene());
  }
  // A place on the page with nothing to press: left of the scene's column.
  QPointF ground() const { return QPointF(8, 300); }
  WirelessSearchResultWidget* popup() {
    return dynamic_cast<WirelessSearchResultWidget*>(WirelessPopupWindowUtil::searchResultOverlay());
  }
  // The pointer rests on a place of `view`. The window system's own cursor
  // is put there too: the toolkit asks it where the pointer is when a view
  // under it goes away.
  void hoverAt(const QWidget& view, QPointF at) {
    QCursor::setPos(view.mapToGlobal(at.toPoint()));
    pointer->move(view, at);
  }
  QString fieldText() { return scene<InputCodeSceneWidget>()->codeInput()->field()->text(); }
  int fieldCursor() { return scene<InputCodeSceneWidget>()->codeInput()->field()->cursorPosition(); }
  void keys(const QString& text) {
    window_events::keyClicks(*mainPage, text);
    settleUi();
  }
  void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    window_events::keyClick(*mainPage, k, mods);
    settleUi();
  }
  void closeDialogs() {
    while (dialog()) answerDialog(false);
  }

  WirelessMainPage* mainPage = nullptr;
  std::unique_ptr<Pointer> pointer;
};

// A box of the cast whose cast failed: a tap on its row asks to reconnect,
// only a press on the row that stays close makes that tap, and its hover button
// casts on its own release without tapping the row behind it.
TEST_F(WirelessMainPageInputTest, CastingRowsTapAndCastOnlyFromAPressAndReleaseOnThem) {
  plugin.startStatus["888801"] = 4107;
  vm().codeInputChange("888888");
  clock.flush();
  ASSERT_EQ(codes(vm().castDevicesInMeeting()), Strings{"888801"});
  vm().onCastDevicesInMeetingItemTap(vm().castDevicesInMeeting()[0]);
  vm().onCastBtnTap();
  clock.flush();
  ASSERT_EQ(vm().viewType(), ViewType::SCENE_CASTING);
  open();
  auto* casting = scene<CastingSceneWidget>();
  ASSERT_NE(casting, nullptr);
  ASSERT_EQ(casting->selectedRows().size(), 2u);

  const QPointF onTitle(60, 22);
  const window_events::TapStroke strokes[] = {
      {"press and release on the row", onTitle, {}, onTitle, true},
      {"pressed on the row, let go on the ground", onTitle, {QPointF(60, 200)}, QPointF(-40, 200), false},
      {"dragged off the row and back", onTitle, {QPointF(60, -60), QPointF(60, 30)}, onTitle, false},
      {"let go just below the row, close to where it went down", QPointF(60, 40), {}, QPointF(60, 50), true},
  };
  for (const auto& s : strokes) {
    SCOPED_TRACE(s.name);
    pointer->stroke(*casting->selectedRows()[1], s);
    settleUi();
    EXPECT_EQ(dialog() != nullptr, s.taps);
    closeDialogs();
  }
  // A press on the ground let go on the row taps nothing.
  pointer->move(*mainPage, ground());
  pointer->press(*mainPage, ground());
  pointer->move(*casting->selectedRows()[1], onTitle);
  pointer->release(*casting->selectedRows()[1], onTitle);
  settleUi();
  EXPECT_EQ(dialog(), nullptr);
  // The main screen's row asks nothing.
  pointer->click(*casting->selectedRows()[0], onTitle);
  settleUi();
  EXPECT_EQ(dialog(), nullptr);

  // Hovering: the main screen shows nothing, the other box its button, until the pointer leaves.
  pointer->move(*casting->selectedRows()[0], onTitle);
  EXPECT_EQ(casting->selectedRows()[0]->castButton(), nullptr);
  DeviceItem1Widget* failed = casting->selectedRows()[1];
  pointer->move(*failed, onTitle);
  ASSERT_NE(failed->castButton(), nullptr);
  EXPECT_EQ(labelOf(failed->castButton()), "cast");
  pointer->move(*mainPage, ground());
  EXPECT_EQ(failed->castButton(), nullptr);

  // The button: a press on it let go elsewhere, or a press elsewhere let go on it, casts nothing.
  plugin.startStatus.erase("888801");
  plugin.quietCodes = {"888801"};
  pointer->move(*failed, onTitle);
  QWidget* cast = failed->castButton();
  ASSERT_NE(cast, nullptr);
  const QPointF onButton(10, 13);
  pointer->stroke(*cast, onButton, {QPointF(10, 100)}, QPointF(10, 100));
  pointer->move(*failed, onTitle);
  ASSERT_NE(failed->castButton(), nullptr);
  pointer->press(*failed, onTitle);
  pointer->move(*failed->castButton(), onButton);
  pointer->release(*failed->castButton(), onButton);
  settleUi();
  EXPECT_TRUE(callsOf("appendScreen").empty());
  closeDialogs();

  // A click on it casts, and its release taps no row behind it.
  hoverAt(*failed, onTitle);
  ASSERT_NE(failed->castButton(), nullptr);
  hoverAt(*failed->castButton(), onButton);
  pointer->click(*failed->castButton(), onButton);
  settleUi();
  EXPECT_EQ(callsOf("appendScreen"), Strings{R"({"code":"888801"})"});
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_TRUE(vm().selectedDevices()[1]->isRetry);
  ASSERT_NE(failed->castButton(), nullptr);
  EXPECT_EQ(labelOf(failed->castButton()), "") << "the busy pill";
  // The busy pill takes no tap, nor does the row behind it.
  pointer->click(*failed->castButton(), QPointF(28, 13));
  settleUi();
  EXPECT_EQ(callsOf("appendScreen").size(), 1u);
  EXPECT_EQ(dialog(), nullptr);

  plugin.quietCodes.clear();
  plugin.reportState("888801", 200);
  settleUi();
  ASSERT_TRUE(vm().selectedDevices()[1]->isSuccess);
  DeviceItem1Widget* shown = casting->selectedRows()[1];
  hoverAt(*mainPage, ground());
  hoverAt(*shown, onTitle);
  ASSERT_NE(shown->castButton(), nullptr);
  EXPECT_EQ(labelOf(shown->castButton()), "stop");
  pointer->click(*shown->castButton(), onButton);
  settleUi();
  EXPECT_EQ(codes(vm().selectedDevices()), Strings{"888888"});
  EXPECT_EQ(dialog(), nullptr);
  ASSERT_EQ(casting->selectedRows().size(), 1u);

  // One box left: the finish button stops at once, on its release only.
  pointer->stroke(*casting->castButton()->button(), QPointF(100, 22), {QPointF(100, 90)}, QPointF(100, 90));
  settleUi();
  EXPECT_TRUE(callsOf("stopScreen").empty());
  pointer->click(*casting->castButton()->button(), QPointF(100, 22));
  settleUi();
  EXPECT_EQ(callsOf("stopScreen").size(), 1u);
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
}

// The cast code typed with the keys into the field the pointer clicked:
// grouped as it is typed, letters and marks refused, the sixth digit at the
// end ends the entry, a failed lookup shows red until the field is clicked.
TEST_F(WirelessMainPageInputTest, TheCastCodeIsTypedIntoTheClickedField) {
  open();
  auto* input = scene<InputCodeSceneWidget>();
  ASSERT_NE(input, nullptr);
  CodeInputWidget* code = input->codeInput();
  keys("12");
  EXPECT_EQ(fieldText(), "") << "keys without the focus reach no field";
  pointer->click(*code->field(), window_events::middleOf(*code->field()));
  settleUi();
  ASSERT_TRUE(code->field()->hasFocus());
  EXPECT_EQ(code->borderColor(), QColor::fromRgba(CodeInputWidget::kFocusBorder));
  keys("1234");
  EXPECT_EQ(fieldText(), "123 4");
  EXPECT_EQ(fieldCursor(), 5);
  keys("a.");
  EXPECT_EQ(fieldText(), "123 4");
  EXPECT_EQ(fieldCursor(), 5);
  // Backspace over the space: the space comes back, the cursor before it.
  key(Qt::Key_Backspace);
  EXPECT_EQ(fieldText(), "123");
  keys("4");
  key(Qt::Key_Left);
  key(Qt::Key_Left);
  ASSERT_EQ(fieldCursor(), 3);
  key(Qt::Key_Right);
  key(Qt::Key_Backspace);
  EXPECT_EQ(fieldText(), "123 4");
  EXPECT_EQ(fieldCursor(), 3);
  key(Qt::Key_End);
  keys("5");
  ASSERT_TRUE(code->field()->hasFocus());
  plugin.boxes.clear();
  keys("6");
  EXPECT_EQ(fieldText(), "123 456");
  EXPECT_TRUE(code->viewModel().isInputComplete());
  EXPECT_FALSE(code->field()->hasFocus()) << "the sixth digit at the end ends the entry";
  EXPECT_EQ(vm().mainDeviceQueryState(), MainDeviceQueryState::FAIL);
  EXPECT_EQ(code->borderColor(), QColor::fromRgba(CodeInputWidget::kFailBorder));
  // Clicking into it again: blue, and a seventh digit is refused.
  pointer->click(*code->field(), window_events::middleOf(*code->field()));
  settleUi();
  EXPECT_EQ(code->borderColor(), QColor::fromRgba(CodeInputWidget::kFocusBorder));
  key(Qt::Key_End);
  keys("7");
  EXPECT_EQ(fieldText(), "123 456");
  EXPECT_TRUE(code->field()->hasFocus());
  // A paste of eight digits into the emptied field keeps six and the focus.
  key(Qt::Key_A, Qt::ControlModifier);
  key(Qt::Key_Backspace);
  EXPECT_EQ(fieldText(), "");
  QApplication::clipboard()->setText("12345678");
  key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(fieldText(), "123 456");
  EXPECT_TRUE(code->field()->hasFocus());
  // A press anywhere else in the window leaves the field: red, as the code is unknown.
  pointer->click(*mainPage, ground());
  settleUi();
  EXPECT_FALSE(code->field()->hasFocus());
  EXPECT_EQ(code->borderColor(), QColor::fromRgba(CodeInputWidget::kFailBorder));
}

// An added room's row as the pointer and keys use it: typed into, a result
// picked from the pop-up, its item clicked back into the search, left with
// its text in red, and its delete icon pressed and let go off the row.
TEST_F(WirelessMainPageInputTest, AnAddedRoomIsSearchedPickedAndDeletedWithThePointer) {
  open();
  auto* input = scene<InputCodeSceneWidget>();
  ASSERT_NE(input, nullptr);
  pointer->click(*input->codeInput()->field(), window_events::middleOf(*input->codeInput()->field()));
  keys("888888");
  ASSERT_EQ(vm().mainDeviceQueryState(), MainDeviceQueryState::SUCCESS);
  ToSearchDeviceItemWidget* row = addRoomRow(input);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->editor()->hasFocus()) << "a new field takes the focus";
  keys("B2");
  ASSERT_NE(popup(), nullptr);
  ASSERT_EQ(popup()->rows().size(), 1u);
  pointer->click(*popup()->rows()[0], QPointF(60, 20));
  settleUi();
  EXPECT_EQ(popup(), nullptr);
  ASSERT_NE(row->deviceItem(), nullptr);
  EXPECT_EQ(codes(vm().appendDevices()), Strings{"777777"});

  // Clicking the item brings the field back with its keyword, focused.
  pointer->click(*row->deviceItem(), QPointF(100, 22));
  settleUi();
  ASSERT_NE(row->searchField(), nullptr);
  EXPECT_EQ(row->editor()->text(), "B2");
  EXPECT_TRUE(row->editor()->hasFocus());
  ASSERT_NE(popup(), nullptr);
  // Clearing the keyword closes the pop-up at once.
  key(Qt::Key_Backspace);
  key(Qt::Key_Backspace);
  EXPECT_EQ(popup(), nullptr);
  keys("zz");
  ASSERT_NE(popup(), nullptr);
  ASSERT_NE(popup()->emptyLine(), nullptr);
  pointer->click(*popup()->emptyLine(), QPointF(60, 20));
  settleUi();
  EXPECT_EQ(popup(), nullptr);
  EXPECT_NE(row->searchField(), nullptr) << "no room, so the field stays";

  // Typed into and left with a click elsewhere: the text stays, in red.
  pointer->click(*row->editor(), QPointF(20, 10));
  keys("A");
  ASSERT_NE(popup(), nullptr);
  pointer->click(*mainPage, ground());
  clock.advance(200);
  settleUi();
  EXPECT_EQ(popup(), nullptr);
  EXPECT_FALSE(row->editor()->hasFocus());
  EXPECT_EQ(row->editor()->text(), "zzA");
  EXPECT_EQ(row->searchField()->input()->borderColor(), QColor(0xFFFF4D3D));

  // The field's delete icon, pressed and let go off the row, deletes nothing.
  WirelessSearchWidget* field = row->searchField();
  hoverAt(*field, QPointF(100, 22));
  ASSERT_NE(field->deleteIcon(), nullptr);
  hoverAt(*field->deleteIcon(), QPointF(8, 8));
  pointer->stroke(*field->deleteIcon(), QPointF(8, 8), {QPointF(8, 200)}, QPointF(8, 200));
  settleUi();
  ASSERT_EQ(input->searchRows().size(), 1u);
  hoverAt(*field, QPointF(100, 22));
  ASSERT_NE(field->deleteIcon(), nullptr);
  hoverAt(*field->deleteIcon(), QPointF(8, 8));
  pointer->click(*field->deleteIcon(), QPointF(8, 8));
  settleUi();
  EXPECT_TRUE(input->searchRows().empty());
}

// A chosen room's item in the code scene shows its delete icon on hover; a
// press on it let go off the row keeps the room, a click deletes the row.
TEST_F(WirelessMainPageInputTest, AChosenRoomIsDeletedFromItsHoverIcon) {
  open();
  auto* input = scene<InputCodeSceneWidget>();
  ASSERT_NE(input, nullptr);
  pointer->click(*input->codeInput()->field(), window_events::middleOf(*input->codeInput()->field()));
  keys("888888");
  ToSearchDeviceItemWidget* row = addRoomRow(input);
  ASSERT_NE(row, nullptr);
  keys("B2");
  ASSERT_NE(popup(), nullptr);
  pointer->click(*popup()->rows()[0], QPointF(60, 20));
  settleUi();
  DeviceItem1Widget* item = row->deviceItem();
  ASSERT_NE(item, nullptr);

  hoverAt(*item, QPointF(100, 22));
  ASSERT_NE(item->deleteIcon(), nullptr);
  EXPECT_EQ(item->castButton(), nullptr);
  hoverAt(*item->deleteIcon(), QPointF(8, 8));
  pointer->stroke(*item->deleteIcon(), QPointF(8, 8), {QPointF(8, 200)}, QPointF(8, 200));
  settleUi();
  EXPECT_EQ(item->deleteIcon(), nullptr) << "the pointer left the item";
  ASSERT_EQ(input->searchRows().size(), 1u);
  EXPECT_EQ(codes(vm().appendDevices()), Strings{"777777"});
  hoverAt(*item, QPointF(100, 22));
  ASSERT_NE(item->deleteIcon(), nullptr);
  hoverAt(*item->deleteIcon(), QPointF(8, 8));
  pointer->click(*item->deleteIcon(), QPointF(8, 8));
  settleUi();
  EXPECT_TRUE(input->searchRows().empty());
  EXPECT_TRUE(vm().appendDevices().empty());
}

// The suggested rooms as the pointer uses them: a row ticks on a press that
// stays close, the dimmed button takes no click, the link switches to typing
// a code, and the wheel scrolls the rooms.
TEST_F(WirelessMainPageInputTest, SuggestedRoomsTickFromThePointerAndTheLinkSwitchesToTheCode) {
  meetings({{"A1", 100}, {"B2", 200}});
  open();
  awaitSuggestions();
  settleUi();
  auto* sug = scene<SugSceneWidget>();
  ASSERT_NE(sug, nullptr);
  ASSERT_EQ(sug->rows().size(), 4u);
  // Dimmed: a click reaches no cast.
  pointer->click(*sug->castButton(), QPointF(100, 22));
  settleUi();
  EXPECT_TRUE(callsOf("startScreen").empty());

  // High on the row: the block shows the top of the last one.
  const QPointF onRow(100, 20);
  const window_events::TapStroke strokes[] = {
      {"pressed and dragged off the row", onRow, {QPointF(100, 120)}, QPointF(100, 120), false},
      {"dragged off and back", onRow, {QPointF(100, 120), QPointF(100, 25)}, onRow, false},
      {"press and release on the row", onRow, {}, onRow, true},
  };
  for (const auto& s : strokes) {
    SCOPED_TRACE(s.name);
    const bool before = vm().sugDevices()[0]->isSelected;
    pointer->stroke(*sug->rows()[0], s);
    settleUi();
    EXPECT_EQ(vm().sugDevices()[0]->isSelected != before, s.taps);
  }
  // A press on the ground let go on a row ticks nothing.
  pointer->press(*mainPage, ground());
  pointer->move(*sug->rows()[1], onRow);
  pointer->release(*sug->rows()[1], onRow);
  settleUi();
  EXPECT_FALSE(vm().sugDevices()[1]->isSelected);
  pointer->click(*sug->rows()[3], onRow);
  settleUi();
  EXPECT_EQ(sug->castButton()->label()->text(), "Start Projection(2)");

  pointer->click(*sug->rows()[1], onRow);
  pointer->click(*sug->rows()[2], onRow);
  settleUi();
  EXPECT_EQ(sug->castButton()->label()->text(), "Start Projection(4)");
  // The rooms scroll under the wheel, as they are more than the block shows.
  auto* rooms = sug->findChild<QScrollArea*>();
  ASSERT_NE(rooms, nullptr);
  ASSERT_GT(rooms->verticalScrollBar()->maximum(), 0);
  pointer->wheel(*sug->rows()[0], onRow, QPoint(0, -120));
  EXPECT_EQ(rooms->verticalScrollBar()->value(), rooms->verticalScrollBar()->maximum());

  host.clearSent();
  auto* link = dynamic_cast<_DesktopHoverButtonState*>(sug->switchLink());
  ASSERT_NE(link, nullptr);
  pointer->stroke(*link, window_events::middleOf(*link), {QPointF(-60, 80)}, QPointF(-60, 80));
  settleUi();
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_SELECT_SUG_DEVICES);
  pointer->click(*link, window_events::middleOf(*link));
  settleUi();
  EXPECT_EQ(vm().viewType(), ViewType::SCENE_INPUT_CODE);
  EXPECT_NE(scene<InputCodeSceneWidget>(), nullptr);
  EXPECT_EQ(host.sentMessages("local_report").size(), 1u);
}

// The field hears its focus on the next turn of the loop, as it then stands:
// a click into it and one elsewhere before that turn leave it as it was.
TEST_F(WirelessMainPageInputTest, TheCodeFieldHearsItsFocusAsItStandsOnTheNextTurn) {
  open();
  auto* input = scene<InputCodeSceneWidget>();
  ASSERT_NE(input, nullptr);
  CodeInputWidget* code = input->codeInput();
  const size_t builds = logCount("[_CodeInputWidgetState]--build");
  pointer->click(*code->field(), window_events::middleOf(*code->field()));
  pointer->click(*mainPage, ground());
  ASSERT_FALSE(code->field()->hasFocus());
  settleUi();
  EXPECT_FALSE(code->viewModel().hasFocus());
  EXPECT_EQ(logCount("[_CodeInputWidgetState]--build"), builds) << "nothing changed when the turn came";
  EXPECT_EQ(code->borderColor(), QColor::fromRgba(CodeInputWidget::kIdleBorder));
}

// While casting, a room added with the add link is searched and picked with
// the pointer and keys, casts from its hover button, and the rooms scroll
// under the wheel once the block is full; the page may close while a
// room's field has the focus.
TEST_F(WirelessMainPageInputTest, ARoomAddedWhileCastingCastsFromItsHoverButton) {
  castTo("888888");
  open();
  auto* casting = scene<CastingSceneWidget>();
  ASSERT_NE(casting, nullptr);
  auto* add = casting->appendButton()->findChild<_DesktopHoverButtonState*>();
  ASSERT_NE(add, nullptr);
  pointer->click(*add, window_events::middleOf(*add));
  settleUi();
  ASSERT_EQ(casting->searchRows().size(), 1u);
  ToSearchDeviceItemWidget* row = casting->searchRows()[0];
  ASSERT_TRUE(row->editor()->hasFocus());
  keys("B2");
  ASSERT_NE(popup(), nullptr);
  pointer->click(*popup()->rows()[0], QPointF(60, 20));
  settleUi();
  ASSERT_NE(row->deviceItem(), nullptr);

  plugin.quietCodes = {"777777"};
  hoverAt(*row->deviceItem(), QPointF(100, 22));
  ASSERT_NE(row->deviceItem()->castButton(), nullptr);
  EXPECT_EQ(row->deviceItem()->deleteIcon(), nullptr);
  EXPECT_EQ(labelOf(row->deviceItem()->castButton()), "cast");
  hoverAt(*row->deviceItem()->castButton(), QPointF(10, 13));
  pointer->click(*row->deviceItem()->castButton(), QPointF(10, 13));
  settleUi();
  EXPECT_EQ(callsOf("appendScreen"), Strings{R"({"code":"777777"})"});
  ASSERT_NE(row->deviceItem(), nullptr);
  ASSERT_NE(row->deviceItem()->castButton(), nullptr) << "the pointer still rests on the room";
  EXPECT_EQ(labelOf(row->deviceItem()->castButton()), "") << "the busy pill";
  hoverAt(*mainPage, ground());
  EXPECT_EQ(row->deviceItem()->castButton(), nullptr);

  // More rooms than the block shows: the wheel scrolls them.
  for (int i = 0; i < 5; ++i) {
    pointer->click(*add, window_events::middleOf(*add));
    settleUi();
  }
  auto* rooms = casting->findChild<QScrollArea*>();
  ASSERT_NE(rooms, nullptr);
  ASSERT_GT(rooms->verticalScrollBar()->maximum(), 0);
  pointer->wheel(*casting->selectedRows()[0], QPointF(100, 22), QPoint(0, -120));
  EXPECT_GT(rooms->verticalScrollBar()->value(), 0);

  // The window closes while the last room's field has the focus.
  ASSERT_TRUE(casting->searchRows().back()->editor()->hasFocus());
  delete std::exchange(mainPage, nullptr);
  settleUi();
}

// The casting scene's column, as tall as its content, stands in the middle of
// the scene's area, measured on the drawn scene.
TEST_F(WirelessMainPageInputTest, TheCastingColumnStandsInTheMiddleOfTheScene) {
  castTo("888888");
  open();
  QWidget* casting = scene<CastingSceneWidget>();
  ASSERT_NE(casting, nullptr);
  const QImage picture = renderWidget(casting);
  saveTestImage(picture, "wireless_casting_scene_page_en");
  const QColor ground = picture.pixelColor(0, 0);
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (colorDistance(picture.pixelColor(x, y), ground) <= 8) continue;
      if (top < 0) top = y;
      bottom = y;
      break;
    }
  }
  ASSERT_GE(top, 0);
  EXPECT_GT(top, 60) << "not at the top";
  // The title's letters sit a few pixels below the top of their line.
  EXPECT_NEAR(top, picture.height() - 1 - bottom, 8);
}

}  // namespace
