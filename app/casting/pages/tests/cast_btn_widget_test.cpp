// The cast button's four looks and its taps, in a real window.
#include "app/casting/pages/cast_btn_widget.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

class CastBtnWidgetTest : public ServicesTest {
 protected:
  int app_ = (ensureTestApplication(), 0);
};

TEST_F(CastBtnWidgetTest, EachStateHasItsLabelAndOnlyUsableStatesTakeTaps) {
  struct Case {
    CastBtnState state;
    bool loading;
    int64_t count;
    const char* label;
    bool takesTaps;
    bool spinner;
  };
  const Case cases[] = {
      {CastBtnState::NO_USABLE_DEVICES, false, 3, "Start Projection", false, false},
      {CastBtnState::HAS_USABLE_DEVICES, false, 1, "Start Projection", true, false},
      {CastBtnState::HAS_USABLE_DEVICES, false, 3, "Start Projection(3)", true, false},
      {CastBtnState::HAS_USABLE_DEVICES, true, 3, "Start Projection(3)", false, true},
      {CastBtnState::CAST_SUCCESS, false, 1, "Finish connection", true, false},
      {CastBtnState::CAST_CANCEL, false, 1, "cancel cast", true, false},
  };
  QWidget window;
  window.resize(200 * 6, 60);
  std::vector<int> taps(std::size(cases));
  std::vector<CastBtnWidget*> buttons;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    auto* b = new CastBtnWidget(c.state, [&taps, i] { ++taps[i]; }, c.loading, c.count, QSize(180, 44), &window);
    b->move(static_cast<int>(i) * 200 + 10, 8);
    buttons.push_back(b);
  }
  showAndActivate(&window);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    CastBtnWidget* b = buttons[i];
    EXPECT_EQ(b->label()->text().toStdString(), c.label);
    EXPECT_EQ(b->spinner() != nullptr, c.spinner);
    QTest::mouseClick(b->button(), Qt::LeftButton, {}, QPoint(90, 22));
    EXPECT_EQ(taps[i], c.takesTaps ? 1 : 0);
    EXPECT_FALSE(b->button()->isPressed());
  }
  EXPECT_DOUBLE_EQ(buttons[0]->button()->style().opacity, 0.3) << "the disabled look";
  EXPECT_DOUBLE_EQ(buttons[1]->button()->style().opacity, 1);
  // A release outside the button is no tap.
  QTest::mousePress(buttons[1]->button(), Qt::LeftButton, {}, QPoint(90, 22));
  EXPECT_TRUE(buttons[1]->button()->isPressed());
  QTest::mouseRelease(buttons[1]->button(), Qt::LeftButton, {}, QPoint(400, 22));
  EXPECT_EQ(taps[1], 1);

  const QImage shot = renderWidget(&window);
  saveTestImage(shot, "cast_buttons");
  // The finish button is red, the cancel button white inside its border.
  const QColor red = shot.pixelColor(4 * 200 + 10 + 20, 30);
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.green(), 150);
  EXPECT_EQ(shot.pixelColor(5 * 200 + 10 + 20, 30), QColor(Qt::white));
}

}  // namespace
