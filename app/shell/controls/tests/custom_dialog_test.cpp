/*
 * Shows a CustomDialog on the fixture's navigator and checks its layout, its colours and its
 * answers. show() pushes a route; the tests let events run, find the dialog's parts by name in the
 * top route's view, and close the route or click a button to end it. Expected positions are worked
 * out from the parts that exist, so the same checks serve dialogs with and without title or
 * content.
 */
#include "app/shell/controls/custom_dialog.h"

#include <gtest/gtest.h>

#include "app/shell/controls/tests/dialog_test_support.h"

namespace {

class CustomDialogTest : public DialogRouteTest {
 protected:
  CustomDialogTest() : DialogRouteTest(QSize(400, 300)) {}
};

TEST_F(CustomDialogTest, TitleAndContentOnlyWhenGivenInBothLanguages) {
  struct Case {
    const char* name;
    QString title, content, cancel, confirm;
    int buttonsTop;  // -1: under the texts
  } cases[] = {
      {"zh", "提醒", "是否删除当前状态", "否", "删除", -1},
      {"en", "Remind", "Do you want to delete the current status", "No", "Delete", -1},
      {"en_no_title", "", "Do you want to delete the current status", "No", "Delete", -1},
      {"en_no_content", "Remind", "", "No", "Delete", -1},
      {"en_empty", "", "", "No", "Delete", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto route = CustomDialog{{}, c.title, c.content, c.cancel, c.confirm}.show(&navigator);
    QApplication::processEvents();
    QWidget* dialog = navigator.topRoute()->view();
    saveTestImage(renderWidget(&navigator), QString("custom_dialog_%1").arg(c.name));
    EXPECT_EQ(dialog->width(), 264);
    QWidget* title = child(dialog, "title");
    QWidget* content = child(dialog, "content");
    EXPECT_EQ(title != nullptr, !c.title.isEmpty());
    EXPECT_EQ(content != nullptr, !c.content.isEmpty());
    if (title) EXPECT_EQ(title->pos(), QPoint(20, 20));
    if (content) {
      EXPECT_EQ(content->x(), 20);
      EXPECT_EQ(content->width(), 224);
      // QRect::bottom() is the last row inside, hence the + 1; the content starts 8 below the
      // title, or at the 20 margin when there is no title.
      EXPECT_EQ(content->y(), title ? title->geometry().bottom() + 1 + 8 : 20);
    }
    QWidget* cancel = child(dialog, "cancel");
    QWidget* confirm = child(dialog, "confirm");
    QWidget* last = content ? content : title;
    // The buttons stand 16 below the last text. With neither text they start at the margin, so the
    // dialog is 20 + 28 + 20 = 68 high.
    const int top = last ? last->geometry().bottom() + 1 + 16 : c.buttonsTop;
    for (QWidget* b : {cancel, confirm}) {
      EXPECT_EQ(b->y(), top);
      EXPECT_EQ(b->height(), 28);
      EXPECT_GE(b->width(), 60);
    }
    EXPECT_EQ(confirm->geometry().right() + 1, 264 - 20);
    EXPECT_EQ(dialog->height(), top + 28 + 20);
    // The confirm label is the warning red.
    const QImage image = renderWidget(confirm);
    // Glyph edges are blended with the ground, so near-red pixels are counted instead of sampling
    // one point.
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (colorDistance(image.pixelColor(x, y), QColor(0xFFFF5040)) < 40) ++red;
    EXPECT_GT(red, 5);
    // Closed so that the next case finds its own dialog on top.
    route->close(std::nullopt);
    QApplication::processEvents();
  }
}

// Both buttons complete the route's result and close the dialog, which brings the depth back to 1.
// The action passed as the first field runs for confirm alone.
TEST_F(CustomDialogTest, CancelAnswersFalseConfirmTrueThenItsAction) {
  for (bool confirm : {false, true}) {
    int confirmed = 0;
    auto route =
        CustomDialog{[&] { ++confirmed; }, "Remind", "Delete it?", "No", "Delete"}.show(&navigator);
    QApplication::processEvents();
    QTest::mouseClick(child(navigator.topRoute()->view(), confirm ? "confirm" : "cancel"),
                      Qt::LeftButton, {}, QPoint(10, 10));
    QApplication::processEvents();
    ASSERT_TRUE(route->result().isCompleted());
    EXPECT_EQ(route->result().get(), std::optional<bool>(confirm));
    EXPECT_EQ(confirmed, confirm ? 1 : 0);
    EXPECT_EQ(navigator.depth(), 1);
  }
}

}  // namespace
