/*
 * Checks three card widgets without showing a window: the radio group through the view tree it
 * builds, the reorderable container through mouse events sent to its cells, and the scroll bar
 * painter through the pixels of an image. For the first two, much of the checking is about state
 * that outlives a widget, namely the draft of a choice and the order of the cells, which a newly
 * built widget must pick up again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

#include "app/im/cards/custom_radio_group.h"
#include "app/im/cards/custom_reorderable_container.h"
#include "app/im/cards/dynamic_card_logic.h"
#include "app/im/cards/dynamic_engine_logic.h"
#include "app/im/cards/scroll_bar_painter.h"
#include "card_fixture.h"
#include "recording_event.h"

namespace {

using json = nlohmann::ordered_json;

class CustomRadioGroupTest : public CardTest {
 protected:
  // Option "b" is the disabled one. The card, element and draft ids are fixed, so groups built
  // from these arguments share one draft.
  RadioGroupArgs args(const std::string& direction = "column") {
    RadioGroupArgs a;
    a.optionMap = {{"a", {"A", true}}, {"b", {"B", false}}, {"c", {"C", true}}, {"d", {"D", true}}};
    a.selectedItem = selected;
    a.elementId = "radio";
    a.draftId = "radio";
    a.cardId = "card-1";
    a.direction = direction;
    a.cardLogic = &logic;
    return a;
  }
  // Shared with the groups through their arguments, so a test sees a choice here without asking
  // the group.
  std::shared_ptr<std::vector<std::string>> selected = std::make_shared<std::vector<std::string>>();
  DynamicCardLogic logic;
};

TEST_F(CustomRadioGroupTest, RowsShowTwoOptionsAndDisabledOnesCannotBeChosen) {
  auto row = std::make_shared<CustomRadioGroup>(args("row"));
  EXPECT_EQ(row->build()->children.size(), 2u);
  auto column = std::make_shared<CustomRadioGroup>(args());
  const auto view = column->build();
  ASSERT_EQ(view->children.size(), 4u);
  EXPECT_FALSE(view->children[1]->onTap) << "a disabled option takes no tap";
  // Index 2 is option "c". The tap must show up in three places: the group's value, the shared
  // list and the stored draft.
  view->children[2]->onTap();
  EXPECT_EQ(column->groupValue(), "c");
  EXPECT_EQ(*selected, std::vector<std::string>{"c"});
  EXPECT_EQ(DynamicEngineLogic::getInstance().queryInputDraft("card-1", "radio", false),
            R"({"selected_item":["c"]})");
  // A rebuilt group restores the choice from the draft.
  selected->clear();
  // The shared list was emptied just before, so the "c" found now can only come from the draft.
  auto again = std::make_shared<CustomRadioGroup>(args());
  EXPECT_EQ(again->groupValue(), "c");
  EXPECT_EQ(again->build()->children[2]->children[0]->decoration->fill, 0xFF3377FFu);
}

TEST_F(CustomRadioGroupTest, AChoiceRunsTheSelectEvent) {
  RecordingEvent::registerKind();
  // The record of runs is static and may hold entries from earlier tests, so it is emptied before
  // counting.
  RecordingEvent::runs().clear();
  auto a = args();
  auto event = std::make_shared<RecordingEvent>();
  event->key = "ev_select";
  a.selectEvent = event;
  auto group = std::make_shared<CustomRadioGroup>(std::move(a));
  group->radioSelect("a");
  group->radioSelect("a");
  EXPECT_EQ(RecordingEvent::runs().size(), 2u) << "choosing the chosen option runs it again";
}

class CustomReorderableContainerTest : public CardTest {
 protected:
  // The cells have a fixed size, so their positions after layout do not depend on the font or the
  // text.
  std::vector<QWidget*> cells() {
    std::vector<QWidget*> out;
    for (const char* t : {"one", "two", "three"}) {
      auto* l = new QLabel(t);
      l->setFixedSize(60, 30);
      out.push_back(l);
    }
    return out;
  }
  // The cast to QLabel holds only for containers filled from cells() above.
  static std::vector<std::string> texts(const CustomReorderableContainer& c) {
    std::vector<std::string> out;
    for (auto* w : c.cells()) out.push_back(static_cast<QLabel*>(w)->text().toStdString());
    return out;
  }
  // Sends press, move and release straight to the cell. The target's geometry is in the parent's
  // coordinates and is converted into those of the dragged cell, so both cells must have the same
  // parent. The move carries the left button as held, and the release has none held.
  static void drag(QWidget* from, QWidget* to) {
    const QPointF start(5, 5),
        end = QPointF(from->mapFrom(from->parentWidget(), to->geometry().center()));
    QMouseEvent press(QEvent::MouseButtonPress, start, from->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, end, from->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, end, from->mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(from, &press);
    QApplication::sendEvent(from, &move);
    QApplication::sendEvent(from, &release);
  }
};

TEST_F(CustomReorderableContainerTest, DraggingTheThirdCellToTheFrontKeepsItThere) {
  auto state = std::make_shared<std::vector<int>>();
  CustomReorderableContainer flex("list", cells(), "horizontal", {}, "flex", 6, state);
  flex.resize(400, 40);
  // The container is not shown, so the layout has to be run by hand: drag() takes its target from
  // the cells' geometry.
  flex.layout()->activate();
  drag(flex.cells()[2], flex.cells()[0]);
  EXPECT_EQ(texts(flex), (std::vector<std::string>{"three", "one", "two"}));
  EXPECT_LT(flex.cells()[0]->x(), flex.cells()[1]->x());
  // The next container of the same view state shows the same order.
  CustomReorderableContainer again("list", cells(), "horizontal", {}, "flex", 6, state);
  EXPECT_EQ(texts(again), (std::vector<std::string>{"three", "one", "two"}));
  // Another card's container under the same element key keeps its own order.
  CustomReorderableContainer otherCard("list", cells(), "horizontal", {}, "flex", 6,
                                       std::make_shared<std::vector<int>>());
  EXPECT_EQ(texts(otherCard), (std::vector<std::string>{"one", "two", "three"}));
  // A click without movement reorders nothing.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(again.cells()[1], &press);
  QApplication::sendEvent(again.cells()[1], &release);
  EXPECT_EQ(texts(again), (std::vector<std::string>{"three", "one", "two"}));
}

// With two cells to a run, the first two share a line and the third goes below them.
TEST_F(CustomReorderableContainerTest, WrapModeFillsRunsOfMaxCount) {
  CustomReorderableContainer wrap("grid", cells(), "horizontal", {}, "wrap", 2);
  wrap.resize(200, 100);
  wrap.layout()->activate();
  EXPECT_EQ(wrap.cells()[0]->y(), wrap.cells()[1]->y());
  EXPECT_GT(wrap.cells()[2]->y(), wrap.cells()[0]->y()) << "the third cell starts the next run";
  // The second index is the cell's place after the move: "one" goes from 0 to 2, giving two,
  // three, one.
  wrap._onReorder(0, 2);
  EXPECT_EQ(texts(wrap), (std::vector<std::string>{"two", "three", "one"}));
  wrap._onReorder(5, 0);
  EXPECT_EQ(texts(wrap), (std::vector<std::string>{"two", "three", "one"})) << "out of range";
}

TEST(ScrollBarPainterTest, FillsTheAreaAsOneRoundedRectangle) {
  // The card table's thumb: 216 by 6, radius 6, on a transparent image.
  QImage image(240, 20, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it must be cleared before the transparent spots can be
  // checked.
  image.fill(Qt::transparent);
  QPainter p(&image);
  ScrollBarPainter(0xFFE1E6F0, 6).paint(p, QRectF(10, 7, 216, 6));
  // Painting has to be finished before the image's pixels are read.
  p.end();
  // The area spans x from 10 to 226 and y from 7 to 13. So (118, 9) and (20, 10) are inside, (10,
  // 7) is the corner cut off by the rounding, (118, 5) is above and (230, 9) is past the right
  // end.
  EXPECT_EQ(image.pixel(118, 9), 0xFFE1E6F0) << "the middle";
  EXPECT_EQ(image.pixel(20, 10), 0xFFE1E6F0) << "past the round end";
  EXPECT_EQ(qAlpha(image.pixel(10, 7)), 0) << "the corner is round";
  EXPECT_EQ(qAlpha(image.pixel(118, 5)), 0) << "nothing outside the area";
  EXPECT_EQ(qAlpha(image.pixel(230, 9)), 0);
}

}  // namespace
