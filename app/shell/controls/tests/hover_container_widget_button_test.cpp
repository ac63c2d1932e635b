#include "app/shell/controls/hover_container_widget_button.h"

#include <gtest/gtest.h>

#include "app/shell/controls/tests/hover_test_support.h"

namespace {

const QColor kHover = QColor::fromRgba(0x1A000000), kDown = QColor::fromRgba(0x33000000);

TEST(HoverContainerWidgetButton, BackgroundOnlyWhileHoveredOrPressedAndEnabled) {
  ensureTestApplication();
  struct Case {
    const char* name;
    bool enable;
    bool hover;
    bool press;
    bool withOnTap;
    QColor ground;
    std::vector<std::string> events;
  } cases[] = {
      {"resting", true, false, false, true, Qt::white, {}},
      {"hovered", true, true, false, true, QColor(0xFFE5E5E5), {}},
      {"pressed taps", true, true, true, true, QColor(0xFFCCCCCC), {"tap"}},
      {"pressed clicks with its rectangle",
       true,
       true,
       true,
       false,
       QColor(0xFFCCCCCC),
       {"click 15,12 40x22"}},
      {"disabled", false, true, true, true, Qt::white, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    HoverContainerWidgetButton b;
    b.child = [](QWidget* p) {
      auto* w = new QWidget(p);
      w->resize(40, 22);
      return w;
    };
    b.hoverColor = kHover;
    b.downColor = kDown;
    b.borderRadius = 3;
    b.cursor = Qt::PointingHandCursor;
    b.enable = c.enable;
    if (c.withOnTap) b.onTap = [&] { events.push_back("tap"); };
    b.onClick = [&](QRectF r) {
      events.push_back("click " + std::to_string(int(r.left())) + "," +
                       std::to_string(int(r.top())) + " " + std::to_string(int(r.width())) + "x" +
                       std::to_string(int(r.height())));
    };
    QWidget window;
    fillBackground(&window, Qt::white);
    window.resize(80, 50);
    auto* state = b.createState(&window);
    state->move(15, 12);
    parkPointer();
    window.show();
    EXPECT_EQ(state->size(), QSize(40, 22));
    if (c.hover) sendEnter(state);
    if (c.press) QTest::mousePress(state, Qt::LeftButton, {}, QPoint(20, 11));
    const QImage image = renderWidget(&window);
    EXPECT_LT(colorDistance(image.pixelColor(35, 23), c.ground), 3) << image.pixelColor(35, 23);
    EXPECT_LT(colorDistance(image.pixelColor(5, 5), Qt::white), 3);
    if (c.press) QTest::mouseRelease(state, Qt::LeftButton, {}, QPoint(20, 11));
    EXPECT_EQ(events, c.events);
  }
}

}  // namespace
