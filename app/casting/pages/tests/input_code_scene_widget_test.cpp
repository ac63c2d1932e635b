// The code-input scene against the casting main view model and the scripted
// casting plugin, in a real window.
#include "app/casting/pages/input_code_scene_widget.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/casting/pages/cast_btn_widget.h"
#include "app/casting/pages/code_input_widget.h"
#include "app/casting/pages/device_item_widgets.h"
#include "app/casting/pages/search_row_widgets.h"
#include "app/casting/pages/wireless_popup_window_util.h"
#include "app/casting/viewmodel/tests/casting_page_fixture.h"
#include "app/l10n/s.h"
#include "app/shell/controls/desktop_hover_button.h"

namespace {

using Strings = std::vector<std::string>;

SearchResItemWidget* resultItem(QWidget* row) {
  for (QWidget* w : row->findChildren<QWidget*>())
    if (auto* item = dynamic_cast<SearchResItemWidget*>(w); item && item->isVisibleTo(row)) return item;
  return nullptr;
}

class InputCodeSceneWidgetTest : public CastingPageTest {
 protected:
  void open(const char* lang) {
    S::load(Locale{lang, {}, {}});
    window = std::make_unique<QWidget>();
    window->resize(420, 620);
    fillBackground(window.get(), QColor(0xFFF5F6F7));
    scene = new InputCodeSceneWidget(window.get());
    scene->setGeometry(0, 24, 420, 596);
    showAndActivate(window.get());
    clock.flush();
  }
  ~InputCodeSceneWidgetTest() override { WirelessPopupWindowUtil::clearOverlay(); }
  void settleUi() {
    for (int i = 0; i < 3; ++i) {
      clock.flush();
      QApplication::processEvents();
    }
  }
  std::string castLabel() const { return scene->castButton()->label()->text().toStdString(); }
  void typeCode(const QString& digits) {
    QLineEdit* field = scene->codeInput()->field();
    field->setFocus();
    QTest::keyClicks(field, digits);
    settleUi();
  }

  // Adds a room row with the add link, searches `keyword` and picks the
  // first box found; null when a step found nothing to press.
  ToSearchDeviceItemWidget* addRoom(const char* keyword) {
    auto* add = scene->appendButton()->findChild<_DesktopHoverButtonState*>();
    if (!add) return nullptr;
    const size_t before = scene->searchRows().size();
    QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
    settleUi();
    if (scene->searchRows().size() != before + 1) return nullptr;
    ToSearchDeviceItemWidget* row = scene->searchRows().back();
    QTest::keyClicks(row->editor(), keyword);
    settleUi();
    auto* popup = dynamic_cast<WirelessSearchResultWidget*>(WirelessPopupWindowUtil::searchResultOverlay());
    if (!popup || popup->rows().empty()) return nullptr;
    QTest::mouseClick(popup->rows()[0], Qt::LeftButton, {}, QPoint(60, 20));
    settleUi();
    return row;
  }

  std::unique_ptr<QWidget> window;
  InputCodeSceneWidget* scene = nullptr;
};

TEST_F(InputCodeSceneWidgetTest, AResolvedCodeShowsItsBoxAndTheOtherBoxesOfItsRoom) {
  open("en");
  EXPECT_TRUE(scene->codeInput()->isVisible());
  // The catalogue's "\n" is two characters, shown as they are on the one line, which is cut.
  const QString whole = "Please input the projection code\\nClick the button to start the wireless projection";
  EXPECT_EQ(scene->title()->text(), QFontMetrics(scene->title()->font()).elidedText(whole, Qt::ElideRight, 330));
  EXPECT_TRUE(scene->title()->text().startsWith("Please input the projection code\\n"));
  EXPECT_TRUE(scene->title()->text().endsWith(QChar(0x2026)));
  EXPECT_EQ(scene->mainScreenRow(), nullptr);
  EXPECT_FALSE(scene->divider()->isVisible()) << "only the main screen without rooms";
  EXPECT_TRUE(scene->meetingRows().empty());
  EXPECT_EQ(castLabel(), "Start Projection");
  EXPECT_DOUBLE_EQ(scene->castButton()->button()->style().opacity, 0.3);

  typeCode("888888");
  ASSERT_NE(scene->mainScreenRow(), nullptr);
  EXPECT_TRUE(scene->mainScreenRow()->isVisible());
  EXPECT_FALSE(scene->codeInput()->isVisible());
  EXPECT_EQ(scene->mainScreenRow()->title()->text().toStdString(), "A1\xEF\xBC\x88Tower\xEF\xBC\x89");
  EXPECT_TRUE(scene->divider()->isVisible());
  ASSERT_EQ(scene->meetingRows().size(), 1u);
  EXPECT_EQ(castLabel(), "Start Projection");
  EXPECT_DOUBLE_EQ(scene->castButton()->button()->style().opacity, 1);

  // Ticking the other box of the room counts it.
  QTest::mouseClick(scene->meetingRows()[0], Qt::LeftButton, {}, QPoint(300, 20));
  settleUi();
  EXPECT_EQ(castLabel(), "Start Projection(2)");
  EXPECT_EQ(scene->meetingRows()[0]->checkImage(), "images/wireless/device_selected.svg");

  // An added room found by name.
  ToSearchDeviceItemWidget* row = addRoom("B2");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(castLabel(), "Start Projection(3)");
  ASSERT_NE(row->deviceItem(), nullptr);
  window->resize(420, 620);
  const QImage shot = renderWidget(window.get());
  saveTestImage(shot, "wireless_input_scene_en");

  // Tapping the box brings the field back with the code still in it.
  QTest::mouseClick(scene->mainScreenRow()->frame(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_TRUE(scene->codeInput()->isVisible());
  EXPECT_EQ(scene->codeInput()->field()->text(), "888 888");

  // Deleting the added row takes its room out of the count.
  vm().onDeleteAppendDevice(vm().toSearchDevices()[0]);
  settleUi();
  EXPECT_TRUE(scene->searchRows().empty());
  EXPECT_EQ(castLabel(), "Start Projection(2)");
}

TEST_F(InputCodeSceneWidgetTest, AnIncompleteCodeKeepsTheButtonDimAndAStartingCastSpins) {
  open("zh");
  EXPECT_EQ(scene->title()->text(), "输入投屏码");
  typeCode("88888");
  EXPECT_EQ(castLabel(), "立即投屏");
  EXPECT_DOUBLE_EQ(scene->castButton()->button()->style().opacity, 0.3);
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_TRUE(callsOf("startScreen").empty());

  typeCode("8");
  plugin.silentMethods = {"startScreen"};
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_EQ(callsOf("startScreen").size(), 1u);
  ASSERT_NE(scene->castButton()->spinner(), nullptr);
  QTest::mouseClick(scene->castButton()->button(), Qt::LeftButton, {}, QPoint(100, 22));
  settleUi();
  EXPECT_EQ(callsOf("startScreen").size(), 1u) << "taps are ignored while it starts";
  saveTestImage(renderWidget(window.get()), "wireless_input_scene_zh");
}

// The pointer reaches the rows as a user moves it: the resolved main box
// shows nothing on hover, an added room shows its delete icon, and that
// icon takes the room and its box out of the count.
TEST_F(InputCodeSceneWidgetTest, HoveringTheRowsShowsOnlyTheAddedRoomsDeleteIcon) {
  open("en");
  QWidget* outside = new QWidget(window.get());
  outside->setGeometry(0, 0, 420, 20);
  outside->show();
  typeCode("888888");
  ASSERT_NE(scene->mainScreenRow(), nullptr);
  QTest::mouseMove(scene->mainScreenRow(), QPoint(100, 22));
  settleUi();
  EXPECT_EQ(scene->mainScreenRow()->deleteIcon(), nullptr);
  EXPECT_EQ(scene->mainScreenRow()->castButton(), nullptr);

  ToSearchDeviceItemWidget* row = addRoom("B2");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(row->deviceItem(), nullptr);
  EXPECT_EQ(castLabel(), "Start Projection(2)");

  QTest::mouseMove(outside, QPoint(5, 5));
  settleUi();
  QTest::mouseMove(row->deviceItem(), QPoint(100, 22));
  ASSERT_TRUE(QTest::qWaitFor([&] { return row->deviceItem()->deleteIcon() != nullptr; }, 5000));
  EXPECT_EQ(row->deviceItem()->castButton(), nullptr) << "no cast button before a cast";
  QTest::mouseClick(row->deviceItem()->deleteIcon(), Qt::LeftButton, {}, QPoint(8, 8));
  settleUi();
  EXPECT_TRUE(vm().toSearchDevices().empty());
  EXPECT_TRUE(scene->searchRows().empty());
  EXPECT_EQ(castLabel(), "Start Projection");
}

// The scene says in the log when it starts, builds and ends; leaving it
// frees its code field's text holder.
TEST_F(InputCodeSceneWidgetTest, TheSceneLogsItsStartItsBuildAndItsEnd) {
  open("en");
  const auto lines = [this](const std::string& text) { return logCount("[QZWirelessInputCodeScene]--" + text); };
  EXPECT_EQ(lines("initState"), 1u);
  EXPECT_EQ(lines("build"), 1u);
  EXPECT_EQ(lines("dispose"), 0u);
  delete scene;
  scene = nullptr;
  settleUi();
  EXPECT_EQ(lines("dispose"), 1u);
}

}  // namespace
