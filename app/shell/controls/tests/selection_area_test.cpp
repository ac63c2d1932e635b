/*
 * Exercises a selection area with real mouse and key events over four adapters laid out in two
 * lines. A gesture sets a start and an end point, each adapter works out from them whether it is
 * selected, and the area joins the info texts of the selected ones in reading order for
 * selectedText() and the clipboard. The tests compare the set of selected chips, and often the
 * joined text, after drags, clicks, shortcuts and Shift with arrow keys. Chips are selected whole
 * or not at all.
 */
#include "app/shell/controls/selection_area.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <memory>

#include "app/shell/controls/json_info_extend_text.h"
#include "app/shell/controls/render_selectable_adapter.h"
#include "app/shell/controls/selectable_adapter.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

const QColor kChip(200, 200, 200);

QWidget* chip() { return fillBackground(new QWidget, kChip); }

// Four chips in two lines, created in scrambled order:
//   A (10,10)  B (130,10)
//   C (10,60)  D (130,60)     each 100 x 30
class AreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureTestApplication();
    window = std::make_unique<QWidget>();
    window->resize(300, 120);
    area = new SelectionArea(window.get());
    area->setGeometry(0, 0, 300, 120);
    // The creation order D, A, C, B differs from the reading order, so a result of ABCD can only
    // come from the geometry.
    const std::pair<const char*, QPoint> layout[] = {
        {"D", {130, 60}}, {"A", {10, 10}}, {"C", {10, 60}}, {"B", {130, 10}}};
    for (const auto& [name, pos] : layout) {
      auto* a = dynamic_cast<RenderSelectableAdapter*>(
          JsonInfoSelectableAdapter(chip(), {{"type", "at"}, {"name", name}}).build(area));
      a->setGeometry(QRect(pos, QSize(100, 30)));
      adapters[name] = a;
    }
    showAndActivate(window.get());
  }

  // Builds the expected text from the same keys in the same order as the chip's own info; another
  // key order would give a different string.
  std::string info(const char* name) { return jsonInfoText({{"type", "at"}, {"name", name}}); }
  std::string infos(const std::string& names) {
    std::string out;
    for (char n : names) out += info(std::string(1, n).c_str());
    return out;
  }
  std::string selectedNames() {
    std::string out;
    // Walks the chips in reading order whatever the drag direction, so a backward selection is
    // written the same way as a forward one.
    for (const char* n : {"A", "B", "C", "D"}) {
      if (adapters[n]->value().hasSelection()) out += n;
    }
    return out;
  }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    // The stop at the midpoint makes the area see a real drag with an intermediate position, not a
    // single leap to the end.
    QTest::mouseMove(area, (from + to) / 2);
    QTest::mouseMove(area, to);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
  }

  std::unique_ptr<QWidget> window;
  SelectionArea* area = nullptr;
  std::map<std::string, RenderSelectableAdapter*> adapters;
};

TEST_F(AreaTest, ReadingOrderIsByLinesThenLeftToRight) {
  std::string order;
  for (Selectable* s : area->selectablesInReadingOrder()) {
    for (const auto& [name, a] : adapters) {
      if (a == s) order += name;
    }
  }
  EXPECT_EQ(order, "ABCD");
}

TEST_F(AreaTest, DragSelectsWholeUnitsBetweenTheEdges) {
  struct Case {
    QPoint from, to;
    std::string selected;
  };
  // Take (50, 20) to (50, 70). A holds the start and lies before the end, so it is selected. B has
  // the start to its left and the end below it, so it is covered whole. C holds the end. For D the
  // start is above and the end to its left, so both edges fall on its top left corner and it stays
  // out.
  const Case cases[] = {
      {{50, 20}, {150, 20}, "AB"},     // along the first line
      {{5, 20}, {150, 25}, "AB"},      // from left of A
      {{50, 20}, {50, 70}, "ABC"},     // down into C; D lies after the end
      {{50, 20}, {280, 70}, "ABCD"},   // to the right of D
      {{150, 70}, {50, 20}, "ABCD"},   // backwards from D to A
      {{150, 25}, {50, 65}, "BC"},     // from inside B down into C
      {{120, 20}, {125, 20}, ""},      // between A and B
      {{20, 15}, {80, 15}, ""},        // along one pixel row inside A
      {{60, 12}, {60, 28}, ""},        // along one column inside A
      {{20, 12}, {80, 28}, "A"},       // a box inside A
      {{150, 2}, {150, 118}, "ABCD"},  // from above the first line to below the last
      {{290, 2}, {5, 115}, "ABCD"},    // backwards over everything
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y());
    drag(c.from, c.to);
    EXPECT_EQ(selectedNames(), c.selected);
    // The text is in reading order even for the backward drags.
    EXPECT_EQ(area->selectedText(), infos(c.selected));
    EXPECT_EQ(area->hasSelection(), !c.selected.empty());
  }
}

TEST_F(AreaTest, SelectAllAndCopyPutTheInfoTextsOnTheClipboard) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText("before");
  // The point lies in the gap between both columns and both lines, so the click hits no chip.
  // Focus is needed for the key sequences that follow.
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(120, 50));  // focus, nothing
  QTest::keySequence(area, QKeySequence::Copy);
  EXPECT_EQ(clipboard->text(), "before") << "an empty selection copies nothing";

  QTest::keySequence(area, QKeySequence::SelectAll);
  EXPECT_EQ(selectedNames(), "ABCD");
  QTest::keySequence(area, QKeySequence::Copy);
  EXPECT_EQ(clipboard->text().toStdString(), infos("ABCD"));
  saveTestImage(renderWidget(window.get()), "selection_all");

  // A new drag replaces the select all, so the next copy must hold only B and C.
  drag({150, 25}, {50, 65});
  QTest::keySequence(area, QKeySequence::Copy);
  EXPECT_EQ(clipboard->text().toStdString(), info("B") + info("C"));
}

TEST_F(AreaTest, ShiftClickExtendsAndDoubleClickSelectsOneUnit) {
  // A plain click puts both edges on one point, which selects nothing, but it leaves the anchor in
  // A from which the Shift click then extends down into C.
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(50, 20));
  EXPECT_EQ(selectedNames(), "");
  QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 70));
  EXPECT_EQ(selectedNames(), "ABC");
  QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(150, 70));
  EXPECT_EQ(selectedNames(), "D");
  QTest::mouseClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(120, 50));
  EXPECT_EQ(selectedNames(), "");
}

TEST_F(AreaTest, ShiftArrowsExtendUnitByUnitAndLineByLine) {
  struct Step {
    int key;
    std::string selected;
  };
  // The fifth Right finds no unit after D and changes nothing. It also leaves nothing to undo: the
  // first Left already gives up D, and three more empty the selection.
  const Step steps[] = {
      {Qt::Key_Right, "A"},    {Qt::Key_Right, "AB"},   {Qt::Key_Right, "ABC"},
      {Qt::Key_Right, "ABCD"}, {Qt::Key_Right, "ABCD"}, {Qt::Key_Left, "ABC"},
      {Qt::Key_Left, "AB"},    {Qt::Key_Left, "A"},     {Qt::Key_Left, ""},
  };
  area->setFocus();
  for (const Step& s : steps) {
    QTest::keyClick(area, static_cast<Qt::Key>(s.key), Qt::ShiftModifier);
    EXPECT_EQ(selectedNames(), s.selected) << "after " << s.selected;
  }
  area->clearSelection();
  // With nothing selected, Down begins at the first chip. The second Down takes in B on the same
  // line and does not yet reach the second line.
  QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selectedNames(), "A");
  QTest::keyClick(area, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selectedNames(), "AB");
}

TEST_F(AreaTest, DestroyingTheAreaWithItsParticipantsIsOrderly) {
  RenderSelectableAdapter* a = adapters["A"];
  // The adapter unregisters itself here, leaving three. The adapters map still holds its dangling
  // pointer, so selectedNames() must not be called from this point on.
  delete a;
  EXPECT_EQ(area->selectables().size(), 3u);
  window.reset();  // the area and the remaining adapters go together
  SUCCEED();
}

}  // namespace
