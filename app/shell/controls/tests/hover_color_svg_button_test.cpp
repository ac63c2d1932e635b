/*
 * Checks two SVG buttons, one that tints its image by hover and press, and one whose colour
 * follows its enabled and pressed state. The fixture writes a small SVG into a temporary directory
 * and points the asset bundle there, so the buttons load it by asset name. Mouse events are
 * synthetic, and the tint is read from rendered pixels.
 */
#include "app/shell/controls/hover_color_svg_button.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/services/asset_bundle.h"
#include "app/shell/controls/state_arrow_svg_button.h"
#include "app/shell/controls/tests/hover_test_support.h"

namespace {

// An asset bundle holding one square SVG of 16 × 16.
class SvgAssets : public ::testing::Test {
 protected:
  SvgAssets() {
    ensureTestApplication();
    QDir(dir.path()).mkpath("images/test");
    QFile file(dir.filePath("images/test/square.svg"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The square covers 2 to 14 of 16 pixels, so the pixel at 8,8 is painted and the one at 0,0 is
    // not. Its black fill differs from the tints, so an untinted image would be noticed.
    file.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
               R"(<rect x="2" y="2" width="12" height="12" fill="#000000"/></svg>)");
    file.close();
    AssetBundle::setRoot(dir.path());
    fillBackground(&window, Qt::white);
    window.resize(60, 40);
  }
  // The asset root is set through a static call and would otherwise still point at the deleted
  // directory after the test.
  ~SvgAssets() override { AssetBundle::setRoot({}); }
  // Runs ahead of the constructor body, because the window member below already needs the
  // application to construct itself.
  int app_ = (ensureTestApplication(), 0);
  QTemporaryDir dir;
  QWidget window;
  static constexpr char kAsset[] = "images/test/square.svg";
};

TEST_F(SvgAssets, ColourSvgButtonTintsByPressedThenHovered) {
  const QColor normal(0xFF5A5A61), hover(0xFF4D88FF), down(0xFFA8ACB5);
  int taps = 0;
  auto* state =
      HoverColorSvgButton{kAsset, hover, down, normal, [&] { ++taps; }, Qt::PointingHandCursor}.createState(
          &window);
  state->move(10, 10);
  parkPointer();
  window.show();
  EXPECT_EQ(state->size(), QSize(16, 16));
  EXPECT_EQ(state->cursor().shape(), Qt::PointingHandCursor);
  // Each step starts from the state the previous one left, so their order matters. After the
  // release the colour returns to hover, not normal, because no leave event has been sent yet.
  struct Step {
    const char* name;
    std::function<void()> act;
    QColor expected;
  } steps[] = {
      {"normal", [] {}, normal},
      {"hovered", [&] { sendEnter(state); }, hover},
      {"pressed", [&] { QTest::mousePress(state, Qt::LeftButton, {}, QPoint(8, 8)); }, down},
      {"released", [&] { QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(8, 8)); }, hover},
      {"left", [&] { sendLeave(state); }, normal},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    const QImage image = renderWidget(state);
    saveTestImage(image, QString("hover_color_svg_button_%1").arg(s.name));
    EXPECT_LT(colorDistance(image.pixelColor(8, 8), s.expected), 4) << image.pixelColor(8, 8);
    // Outside the drawn square the ground shows.
    EXPECT_LT(colorDistance(image.pixelColor(0, 0), Qt::white), 4);
  }
  // The five steps contain a single press and release, which make one tap.
  EXPECT_EQ(taps, 1);
}

TEST_F(SvgAssets, ArrowTakesPressesOnlyWhileEnabledAndReleasesAlways) {
  // A disabled button ignores the press, so it neither reports "down" nor changes colour, yet it
  // still reports the release. In the last case the release at 40,30 falls outside the button: no
  // "up" is reported and the pressed colour stays.
  struct Case {
    bool enable;
    bool releaseInside;
    QColor held;
    QColor after;
    std::vector<std::string> events;
  } cases[] = {
      {true, true, QColor(0xFF4C88FF), QColor(0xFFC4C4C4), {"down 4,5", "up 6,7"}},
      {false, true, QColor(0xFFF96355), QColor(0xFFF96355), {"up 6,7"}},
      // A cancelled tap changes nothing.
      {true, false, QColor(0xFF4C88FF), QColor(0xFF4C88FF), {"down 4,5"}},
  };
  for (const Case& c : cases) {
    // Declared before the button and its state, whose callbacks hold a reference to it, so it is
    // destroyed after them.
    std::vector<std::string> events;
    auto text = [](const char* what, QPointF p) {
      return std::string(what) + " " + std::to_string(int(p.x())) + "," +
             std::to_string(int(p.y()));
    };
    StateArrowSvgButton b{c.enable, kAsset, [&](QPointF p) { events.push_back(text("up", p)); },
                          [&](QPointF p) { events.push_back(text("down", p)); }};
    // The state is a child of the window but is owned here. Its destructor takes it off the
    // parent's list at the end of each case, so the window does not delete it again.
    std::unique_ptr<_StateArrowSvgButtonState> state(b.createState(&window));
    parkPointer();
    window.show();
    QTest::mousePress(state.get(), Qt::LeftButton, {}, QPoint(4, 5));
    EXPECT_EQ(state->isDown, c.enable);
    EXPECT_LT(colorDistance(centre(state.get()), c.held), 4) << centre(state.get());
    QTest::mouseRelease(state.get(), Qt::LeftButton, {},
                        c.releaseInside ? QPoint(6, 7) : QPoint(40, 30));
    EXPECT_LT(colorDistance(centre(state.get()), c.after), 4) << centre(state.get());
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
