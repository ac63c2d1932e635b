// The cast-code field in a real window: typing, pasting, deleting the group
// space, the seventh digit, the focus leaving on the sixth, and the border.
#include "app/casting/pages/code_input_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(CodeEditTest, TheFormattersKeepSixDigitsInTwoGroups) {
  struct Case {
    const char* old;
    int oldCursor;
    const char* edited;
    int cursor;
    const char* text;
    int newCursor;
  };
  const Case cases[] = {
      {"123", 3, "1234", 4, "123 4", 5},        // the fourth digit follows the space
      {"12", 2, "12a", 3, "12", 2},             // a letter changes nothing
      {"12", 1, "1.2", 2, "12", 1},             // neither does a mark, and the cursor moves with it
      {"123 45", 6, "123 456", 7, "123 456", 7},
      {"123 456", 7, "123 4567", 8, "123 456", 7},  // a seventh digit is refused
      {"123 456", 2, "1293 456", 3, "123 456", 2},  // also inside the code: the cursor stays
      {"123 456", 4, "123 9456", 5, "123 456", 3},  // after the space it goes before it
      {"", 0, "12345678", 8, "123 456", 7},     // a paste keeps the first six
      {"123 456", 4, "123456", 3, "123 456", 3},  // the space deleted comes back, the cursor before it
      {"123 456", 3, "12 456", 2, "124 56", 2},
      {"", 0, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    const CodeEdit e = formatCodeEdit(c.old, c.oldCursor, c.edited, c.cursor);
    EXPECT_EQ(e.text.toStdString(), c.text) << c.old << " -> " << c.edited;
    EXPECT_EQ(e.cursor, c.newCursor) << c.old << " -> " << c.edited;
  }
}

TEST(CodeInputWidgetViewModelTest, TheDigestIsTheExclusiveOrOfTheTwoFlags) {
  // 1231 stands for true, 1237 for false.
  struct Case {
    bool complete;
    bool focus;
    size_t digest;
  };
  const Case cases[] = {
      {false, false, 1237 ^ 1237},
      {true, false, 1231 ^ 1237},
      {false, true, 1237 ^ 1231},
      {true, true, 1231 ^ 1231},
  };
  for (const Case& c : cases) {
    CodeInputWidgetViewModel vm;
    vm.onTextChange(c.complete ? "123 456" : "123 45");
    vm.onFocusChange(c.focus);
    EXPECT_EQ(vm.identify1HashCode(), c.digest) << c.complete << c.focus;
  }
}

class CodeInputWidgetTest : public ServicesTest {
 protected:
  CodeInputWidgetTest() {
    window.resize(400, 200);
    input = new CodeInputWidget(controller, "6 digit projection code", QSize(300, 56), &window);
    input->move(50, 20);
    other = new QLineEdit(&window);
    other->move(50, 120);
    controller.addListener([this] { handed.push_back(controller.text()); });
    showAndActivate(&window);
    clock.flush();
    field()->setFocus();
    settle();
  }
  QLineEdit* field() { return input->field(); }
  void settle() {
    QApplication::processEvents();
    clock.flush();
  }
  void type(const QString& keys) {
    QTest::keyClicks(field(), keys);
    settle();
  }

  int app_ = (ensureTestApplication(), 0);
  CodeTextFieldController controller;
  QWidget window;
  CodeInputWidget* input = nullptr;
  QLineEdit* other = nullptr;
  std::vector<std::string> handed;
};

// The field's state logs its start before its first build, and its end.
TEST_F(CodeInputWidgetTest, TheFieldLogsItsStartAndItsEnd) {
  delete input;
  input = nullptr;
  settle();
  std::vector<std::string> own;
  for (const std::string& line : logLines())
    if (line.rfind("[_CodeInputWidgetState]--", 0) == 0) own.push_back(line.substr(25));
  ASSERT_GE(own.size(), 3u);
  EXPECT_EQ(own.front(), "initState");
  EXPECT_EQ(own[1], "build");
  EXPECT_EQ(own.back(), "dispose");
}

TEST_F(CodeInputWidgetTest, TypingGroupsTheDigitsAndTheSixthEndsTheEntry) {
  ASSERT_TRUE(field()->hasFocus());
  EXPECT_EQ(input->borderColor(), QColor::fromRgba(CodeInputWidget::kFocusBorder));
  type("1234");
  EXPECT_EQ(field()->text(), "123 4");
  EXPECT_EQ(field()->cursorPosition(), 5);
  type("x,");
  EXPECT_EQ(field()->text(), "123 4");
  type("56");
  EXPECT_EQ(field()->text(), "123 456");
  EXPECT_TRUE(input->viewModel().isInputComplete());
  EXPECT_FALSE(field()->hasFocus()) << "the sixth digit at the end ends the entry";
  EXPECT_FALSE(input->viewModel().hasFocus());
  EXPECT_EQ(handed.back(), "123 456");
  EXPECT_EQ(std::count(handed.begin(), handed.end(), "123 4"), 1) << "a refused key hands nothing on";

  // A failed lookup turns the border red until the field has the focus again.
  input->setMainDeviceQueryState(MainDeviceQueryState::FAIL);
  EXPECT_EQ(input->borderColor(), QColor::fromRgba(CodeInputWidget::kFailBorder));
  const QImage shot = renderWidget(input);
  int nearest = 255;  // the top edge, drawn smooth over two rows
  for (int y = 0; y < 3; ++y)
    nearest = std::min(nearest, colorDistance(shot.pixelColor(150, y), QColor::fromRgba(CodeInputWidget::kFailBorder)));
  EXPECT_LT(nearest, 40) << saveTestImage(shot, "code_input_failed").toStdString();
  EXPECT_EQ(shot.pixelColor(5, 28), QColor(Qt::white)) << "inside the frame";
  field()->setFocus();
  settle();
  EXPECT_EQ(input->borderColor(), QColor::fromRgba(CodeInputWidget::kFocusBorder));

  // A seventh digit is refused, at the end or inside, and the cursor stays;
  // deleting the space puts it back.
  field()->end(false);
  type("7");
  EXPECT_EQ(field()->text(), "123 456");
  EXPECT_EQ(field()->cursorPosition(), 7);
  field()->setCursorPosition(2);
  type("9");
  EXPECT_EQ(field()->text(), "123 456");
  EXPECT_EQ(field()->cursorPosition(), 2);
  field()->setCursorPosition(4);
  QTest::keyClick(field(), Qt::Key_Backspace);
  settle();
  EXPECT_EQ(field()->text(), "123 456");
  EXPECT_EQ(field()->cursorPosition(), 3);
  // Deleting a digit makes it incomplete: grey once the focus is elsewhere.
  field()->end(false);
  QTest::keyClick(field(), Qt::Key_Backspace);
  settle();
  EXPECT_EQ(field()->text(), "123 45");
  other->setFocus();
  settle();
  EXPECT_EQ(input->borderColor(), QColor::fromRgba(CodeInputWidget::kIdleBorder));
}

TEST_F(CodeInputWidgetTest, TheSixthDigitTypedInsideKeepsTheFocus) {
  type("12345");
  EXPECT_EQ(field()->text(), "123 45");
  field()->setCursorPosition(2);
  type("9");
  EXPECT_EQ(field()->text(), "129 345");
  EXPECT_TRUE(input->viewModel().isInputComplete());
  EXPECT_TRUE(field()->hasFocus()) << "only the sixth digit typed at the end ends the entry";
  EXPECT_EQ(handed.back(), "129 345");
}

TEST_F(CodeInputWidgetTest, APastedCodeKeepsTheFocus) {
  QApplication::clipboard()->setText("12345678");
  QTest::keyClick(field(), Qt::Key_V, Qt::ControlModifier);
  settle();
  EXPECT_EQ(field()->text(), "123 456");
  EXPECT_TRUE(input->viewModel().isInputComplete());
  EXPECT_TRUE(field()->hasFocus()) << "the cursor was at the start before the paste";
  EXPECT_EQ(handed.back(), "123 456");
}

}  // namespace
