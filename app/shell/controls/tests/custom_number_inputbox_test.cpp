#include "app/shell/controls/custom_number_inputbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QStyleHints>
#include <QTest>
#include <memory>

#include "app/shell/controls/tests/control_test_support.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/testing/window_events.h"

namespace {

TEST(GroupDigitsEdit, CutsFiltersAndGroups) {
  struct Case {
    QString oldText, newText;
    int caret, maxLength;
    GroupedDigitsEdit expected;
  };
  const Case cases[] = {
      {"", "1", 1, 11, {"1", 1}},
      {"123", "1234", 4, 11, {"123 4", 5}},
      {"123 456 78", "123 456 789", 11, 11, {"123 456 789", 11}},
      // A tenth digit into a full box is refused.
      {"123 456 789", "123 456 7890", 12, 11, {"123 456 789", 11}},
      {"123 456", "123 4567", 8, 7, {"123 456", 7}},
      {"123 45", "123 456", 7, 7, {"123 456", 7}},
      // Pastes: digits only, the first that fit, caret at the end.
      {"", "1a2 3b4", 7, 11, {"123 4", 5}},
      {"", "12345678901234567890", 20, 11, {"123 456 789", 11}},
      {"", "abc", 3, 11, {"", 0}},
      // The caret keeps its place among the digits.
      {"123 456", "1293 456", 3, 11, {"129 345 6", 3}},
      {"123 456", "12 456", 2, 11, {"124 56", 2}},
      {"123 456", "123456", 3, 11, {"123 456", 3}},
      {"123 456 7", "123 4567", 8, 11, {"123 456 7", 9}},
      // Full-width digits are not ASCII digits.
      {"", QString::fromUtf8("１2"), 2, 11, {"2", 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(groupDigitsEdit(c.oldText, c.newText, c.caret, c.maxLength), c.expected)
        << c.newText.toStdString() << " -> "
        << groupDigitsEdit(c.oldText, c.newText, c.caret, c.maxLength).text.toStdString();
  }
}

class NumberBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureTestApplication(); }
  std::unique_ptr<CustomNumberInputboxState> make(int maxLength) {
    CustomNumberInputbox box;
    box.width = 200;
    box.height = 40;
    box.backgroundColor = QColor(0xFF2B2F38);
    box.borderRadius = 6;
    box.maxLength = maxLength;
    box.textColor = QColor(0xFFFFFFFF);
    box.fontSize = 16;
    box.decoration.hintText = "code";
    box.onSubmitted = [this](const QString& t) { submitted.push_back(t); };
    return std::unique_ptr<CustomNumberInputboxState>(box.createState());
  }
  std::vector<QString> submitted;
};

TEST_F(NumberBoxTest, TypedDigitsGroupAndReturnSubmits) {
  struct Case {
    int maxLength;
    QString typed, shown;
  };
  const Case cases[] = {
      {11, "1234567890", "123 456 789"},
      {7, "12345678", "123 456"},
      {11, "12-ab 34", "123 4"},
  };
  for (const Case& c : cases) {
    submitted.clear();
    auto box = make(c.maxLength);
    showAndActivate(box.get());
    box->controller()->setFocus();
    QTest::keyClicks(box->controller(), c.typed);
    EXPECT_EQ(box->controller()->text(), c.shown);
    EXPECT_EQ(box->controller()->cursorPosition(), c.shown.size());
    QTest::keyClick(box->controller(), Qt::Key_Return);
    EXPECT_EQ(submitted, std::vector<QString>{c.shown});
  }
}

// Whoever watches the controller sees only the rules' result, never the raw
// edit; an edit the rules refuse is no change at all.
TEST_F(NumberBoxTest, TheControllerOnlyEverHoldsTheRulesResult) {
  auto box = make(7);
  showAndActivate(box.get());
  QLineEdit* edit = box->controller();
  edit->setFocus();
  std::vector<QString> seen;
  QObject::connect(edit, &QLineEdit::textChanged, [&](const QString& t) { seen.push_back(t); });
  QTest::keyClicks(edit, "1234");
  EXPECT_EQ(seen, (std::vector<QString>{"1", "12", "123", "123 4"}));
  seen.clear();
  // Cut to seven, then digits only.
  QGuiApplication::clipboard()->setText("5a6b7");
  edit->paste();
  EXPECT_EQ(seen, std::vector<QString>{"123 45"});
  seen.clear();
  // A letter, and a digit beyond the full code, leave the text as it was.
  QTest::keyClicks(edit, "x6");
  QTest::keyClicks(edit, "8");
  EXPECT_EQ(seen, std::vector<QString>{"123 456"});
  EXPECT_EQ(edit->text(), "123 456");
  EXPECT_EQ(edit->cursorPosition(), 7);
  edit->clear();
  edit->setText("98x7");
  EXPECT_EQ(edit->text(), "987");
}

// Backspace just after a group blank takes the blank away, which the rules
// put back with the caret before it; the next Backspace takes the digit there.
TEST_F(NumberBoxTest, BackspaceAfterAGroupBlankStepsOverIt) {
  struct Case {
    QString typed;
    int caret;
    QString afterFirst;
    int caretAfterFirst;
    QString afterSecond;
    int caretAfterSecond;
  };
  const Case cases[] = {
      {"123456", 4, "123 456", 3, "124 56", 2},
      {"123456789", 8, "123 456 789", 7, "123 457 89", 6},
  };
  for (const Case& c : cases) {
    auto box = make(11);
    showAndActivate(box.get());
    QLineEdit* edit = box->controller();
    edit->setFocus();
    QTest::keyClicks(edit, c.typed);
    edit->setCursorPosition(c.caret);
    std::vector<QString> seen;
    QObject::connect(edit, &QLineEdit::textChanged, [&](const QString& t) { seen.push_back(t); });
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), c.afterFirst);
    EXPECT_EQ(edit->cursorPosition(), c.caretAfterFirst) << c.typed.toStdString();
    EXPECT_TRUE(seen.empty());  // the text did not change
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), c.afterSecond);
    EXPECT_EQ(edit->cursorPosition(), c.caretAfterSecond) << c.typed.toStdString();
    EXPECT_EQ(seen, std::vector<QString>{c.afterSecond});
  }
}

// An edit refused because the box is full leaves the text as it was and puts the caret back by the
// grouping rule: a caret just after a group blank goes before it.
TEST_F(NumberBoxTest, ARefusedDigitRegroupsTheCaret) {
  struct Case {
    int maxLength;
    QString typed;
    int caret, caretAfter;
  };
  const Case cases[] = {
      {11, "123456789", 4, 3}, {11, "123456789", 8, 7}, {11, "123456789", 5, 5},
      {11, "123456789", 11, 11}, {7, "123456", 4, 3},
  };
  for (const Case& c : cases) {
    auto box = make(c.maxLength);
    showAndActivate(box.get());
    QLineEdit* edit = box->controller();
    edit->setFocus();
    window_events::keyClicks(*box, c.typed);
    const QString full = edit->text();
    window_events::keyClick(*box, Qt::Key_Home);
    for (int i = 0; i < c.caret; ++i) window_events::keyClick(*box, Qt::Key_Right);
    ASSERT_EQ(edit->cursorPosition(), c.caret);
    window_events::keyClicks(*box, "5");
    EXPECT_EQ(edit->text(), full);
    EXPECT_EQ(edit->cursorPosition(), c.caretAfter) << c.caret;
  }
}

// The caret is drawn in the caller's caret colour, not the text's, blinking at the platform's
// rate on the engine's clock, and only while the box has the focus.
TEST_F(NumberBoxTest, TheCaretHasTheCallersColour) {
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use(clock);
  CustomNumberInputbox config;
  config.width = 200;
  config.height = 40;
  config.backgroundColor = QColor(0xFF2B2F38);
  config.maxLength = 11;
  config.textColor = Qt::white;
  config.fontSize = 16;
  config.cursorColor = QColor(0xFF00FF00);
  auto host = std::make_unique<QWidget>();
  CustomNumberInputboxState* box = config.createState(host.get());
  auto* other = new QLineEdit(host.get());
  other->move(0, 50);
  host->resize(200, 80);
  showAndActivate(host.get());
  QLineEdit* edit = box->controller();
  edit->setFocus();
  window_events::keyClicks(*host, "12");
  auto caretColumns = [&](const QColor& colour) {
    const QImage image = renderWidget(box);
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
      int n = 0;
      for (int y = 0; y < image.height(); ++y) n += colorDistance(image.pixelColor(x, y), colour) < 40;
      columns += n >= 15;
    }
    return columns;
  };
  saveTestImage(renderWidget(box).scaled(800, 160), "number_inputbox_caret");
  EXPECT_GE(caretColumns(QColor(0xFF00FF00)), 1);
  // No caret in the text's colour: the digits' strokes are shorter than a caret.
  EXPECT_EQ(caretColumns(Qt::white), 0);
  const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
  clock.advance(half);
  EXPECT_EQ(caretColumns(QColor(0xFF00FF00)), 0);
  clock.advance(half);
  EXPECT_GE(caretColumns(QColor(0xFF00FF00)), 1);
  clock.advance(half);
  window_events::keyClick(*host, Qt::Key_Left);  // a move shows it at once
  EXPECT_GE(caretColumns(QColor(0xFF00FF00)), 1);
  other->setFocus();
  QCoreApplication::processEvents();
  EXPECT_EQ(caretColumns(QColor(0xFF00FF00)), 0);
}

TEST_F(NumberBoxTest, FilledWithItsBackgroundAndRoundedCorners) {
  auto box = make(11);
  auto* host = fillBackground(new QWidget, QColor(Qt::white));
  host->resize(220, 60);
  box.release()->setParent(host);
  host->findChild<CustomNumberInputboxState*>()->move(10, 10);
  host->show();
  const QImage image = renderWidget(host);
  saveTestImage(image, "number_inputbox");
  EXPECT_LE(colorDistance(image.pixelColor(12 + 8, 10 + 20), QColor(0xFF2B2F38)), 2);
  EXPECT_LE(colorDistance(image.pixelColor(10, 10), Qt::white), 2);  // corner cut off
  EXPECT_LE(colorDistance(image.pixelColor(5, 5), Qt::white), 2);
  delete host;
}

}  // namespace
