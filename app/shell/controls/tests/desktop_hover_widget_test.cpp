#include "app/shell/controls/desktop_hover_widget.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/im/cards/dynamic_framework_interact_util.h"
#include "app/services/asset_bundle.h"
#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/hover_test_support.h"
#include "app/shell/controls/tests/tooltip_requests.h"

namespace {

using Json = nlohmann::ordered_json;

// Content of 60 x 40: transparent, with a square of `color` in the middle.
class Square : public QWidget {
 public:
  Square(QColor color, QWidget* parent) : QWidget(parent), color_(color) { resize(60, 40); }
  QColor color_;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(25, 15, 10, 10), color_); }
};

ChildBuilder square(QColor color, int* builds = nullptr) {
  return [color, builds](QWidget* parent) -> QWidget* {
    if (builds) ++*builds;
    return new Square(color, parent);
  };
}

class DesktopHoverWidgetTest : public ServicesTest {
 protected:
  DesktopHoverWidgetTest() {
    ensureTestApplication();
    fillBackground(&window, Qt::white);
    window.resize(200, 120);
    AssetBundle::setRoot(assets.path());
    QDir().mkpath(assets.path() + "/packages/domain_module/images");
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(QColor(0xFF00AA00));
    picture.save(assets.path() + "/packages/domain_module/images/hover.png");
  }
  ~DesktopHoverWidgetTest() override { AssetBundle::setRoot({}); }

  _DesktopHoverWidgetState* place(const DesktopHoverWidget& config) {
    auto* view = config.createState(&window);
    view->move(20, 30);
    view->show();
    window.show();
    return view;
  }
  QColor at(int x, int y) {
    const QImage image = renderWidget(&window);
    return image.pixelColor(x, y);
  }
  std::vector<std::string> tooltipRequests() {
    clock.runUntilIdle();
    return sentTooltipRequests(host);
  }

  int app_ = (ensureTestApplication(), 0);
  QTemporaryDir assets;
  QWidget window;
};

TEST_F(DesktopHoverWidgetTest, FrameColourAndCornersOnlyWhileHoveredWithAColour) {
  const QColor white(Qt::white);
  const QColor blue(0xFF0000FF);
  struct Case {
    QString hoverColor;
    QString borderRadius;
    bool hovered;
    QColor edge;    // at the middle of the left edge
    QColor corner;  // the top left pixel
  } cases[] = {
      {"", "", true, white, white},
      {"#FF0000", "", false, white, white},
      {"#FF0000", "", true, QColor(0xFFFF0000), QColor(0xFFFF0000)},
      {"#80FF0000", "", true, QColor(0xFFFF7F7F), QColor(0xFFFF7F7F)},
      {"teal", "8,8,8,8", true, QColor(0xFF009688), white},
      {"#FF0000", "0,8,8,8", true, QColor(0xFFFF0000), QColor(0xFFFF0000)},
      {"#FF0000", "8,8,8", true, QColor(0xFFFF0000), QColor(0xFFFF0000)},
      {"not a colour", "", true, white, white},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.hoverColor + " / " + c.borderRadius).toStdString());
    auto* view = place({square(blue), false, "", c.hoverColor, c.borderRadius});
    EXPECT_EQ(view->size(), QSize(60, 40));
    if (c.hovered) sendEnter(view);
    EXPECT_EQ(view->isHovered, c.hovered && !c.hoverColor.isEmpty());
    EXPECT_LT(colorDistance(at(21, 50), c.edge), 3) << at(21, 50);
    EXPECT_LT(colorDistance(at(20, 30), c.corner), 3) << at(20, 30);
    // The content stays on top of the frame.
    EXPECT_EQ(at(50, 50), blue);
    if (c.hoverColor == "teal") saveTestImage(renderWidget(&window), "desktop_hover_widget_teal");
    sendLeave(view);
    EXPECT_FALSE(view->isHovered);
    EXPECT_EQ(at(21, 50), white);
    delete view;
  }
}

TEST_F(DesktopHoverWidgetTest, HoverImageReplacesTheContentAndAFailedOneShowsTheContent) {
  struct Case {
    QString image;
    bool loads;
  } cases[] = {{"images/hover.png", true}, {"images/missing.png", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image.toStdString());
    int builds = 0;
    auto* view =
        place({square(QColor(0xFF0000FF), &builds), false, "", "#FF0000", "", "", c.image, 20, 20});
    EXPECT_EQ(builds, 1);
    sendEnter(view);
    ASSERT_NE(view->hoverImageView(), nullptr);
    EXPECT_FALSE(view->childView()->isVisible());
    const QColor middle = at(50, 50);
    if (c.loads) {
      EXPECT_EQ(view->hoverImageView()->geometry(), QRect(20, 10, 20, 20));
      EXPECT_EQ(middle, QColor(0xFF00AA00)) << middle;
      // No frame around a picture.
      EXPECT_EQ(at(21, 50), QColor(Qt::white));
    } else {
      EXPECT_EQ(builds, 2);
      EXPECT_EQ(middle, QColor(0xFF0000FF)) << middle;
    }
    if (c.loads) saveTestImage(renderWidget(&window), "desktop_hover_widget_image");
    sendLeave(view);
    EXPECT_EQ(view->hoverImageView(), nullptr);
    EXPECT_TRUE(view->childView()->isVisible());
    EXPECT_EQ(at(50, 50), QColor(0xFF0000FF));
    delete view;
  }
}

TEST_F(DesktopHoverWidgetTest, TooltipRequestsFollowShowTipsWhateverTheColour) {
  const std::string show =
      "show_tooltip " +
      Json{{"tips", "Open card"},
           {"rect", {{"left", 20.0}, {"top", 30.0}, {"width", 60.0}, {"height", 40.0}}}}
          .dump();
  struct Case {
    bool showTips;
    QString hoverColor;
    std::vector<std::string> sent;
  } cases[] = {{true, "", {show, "hide_tooltip"}},
               {true, "#FF0000", {show, "hide_tooltip"}},
               {false, "#FF0000", {}},
               {false, "", {}}};
  for (const Case& c : cases) {
    host.clearSent();
    auto* view = place({square(Qt::blue), c.showTips, "Open card", c.hoverColor});
    sendEnter(view);
    sendLeave(view);
    EXPECT_EQ(tooltipRequests(), c.sent);
    delete view;
  }
}

TEST_F(DesktopHoverWidgetTest, ReusedViewShowsTheNewChildAndTips) {
  auto* view = place({square(QColor(0xFF0000FF)), true, "First", "#FF0000"});
  sendEnter(view);
  host.clearSent();
  // A list row reused for other content while the pointer is over it.
  view->rebuild({square(QColor(0xFF00AA00)), true, "Second", "#FF0000"});
  EXPECT_EQ(at(50, 50), QColor(0xFF00AA00));
  EXPECT_EQ(static_cast<Square*>(view->childView())->color_, QColor(0xFF00AA00));
  EXPECT_TRUE(view->isHovered);
  EXPECT_LT(colorDistance(at(21, 50), QColor(0xFFFF0000)), 3);
  sendLeave(view);
  sendEnter(view);
  const auto sent = tooltipRequests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], "hide_tooltip");  // the old text goes at once
  EXPECT_EQ(sent[1], "hide_tooltip");
  EXPECT_NE(sent[2].find("\"tips\":\"Second\""), std::string::npos) << sent[2];
  // A new hover picture shows at once while hovered.
  view->rebuild(
      {square(QColor(0xFF00AA00)), false, "", "#FF0000", "", "", "images/hover.png", 20, 20});
  EXPECT_EQ(at(50, 50), QColor(0xFF00AA00));
  QImage other(20, 20, QImage::Format_ARGB32);
  other.fill(QColor(0xFFAA00AA));
  other.save(assets.path() + "/packages/domain_module/images/other.png");
  view->rebuild(
      {square(QColor(0xFF00AA00)), false, "", "#FF0000", "", "", "images/other.png", 20, 20});
  EXPECT_EQ(at(50, 50), QColor(0xFFAA00AA));
  // Without a colour any more, the frame goes.
  view->rebuild({square(QColor(0xFF00AA00)), false, "", ""});
  EXPECT_FALSE(view->isHovered);
  EXPECT_EQ(at(21, 50), QColor(Qt::white));
  // And with a colour again, while the pointer is still over it, the frame is back.
  view->rebuild({square(QColor(0xFF00AA00)), false, "", "#FF0000"});
  EXPECT_TRUE(view->isHovered);
  EXPECT_LT(colorDistance(at(21, 50), QColor(0xFFFF0000)), 3);
  delete view;
}

TEST_F(DesktopHoverWidgetTest, ReportsItsRectangleAfterEveryBuildWhileItLives) {
  auto& util = DynamicFrameworkInteractUtil::instance();
  std::vector<QRectF> seen;
  auto wait = [&] {
    util.setDFPositionOnceCallback("card-7", [&](const QRectF& r) { seen.push_back(r); });
  };
  wait();
  auto* view = place({square(Qt::blue), false, "", "#FF0000", "", "card-7"});
  clock.runUntilIdle();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], QRectF(20, 30, 60, 40));

  // Hover changes build again; so does a new configuration.
  wait();
  view->move(40, 50);
  sendEnter(view);
  clock.runUntilIdle();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1], QRectF(40, 50, 60, 40));

  // A view that goes before its frame ends reports nothing.
  wait();
  sendLeave(view);
  delete view;
  clock.runUntilIdle();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(util.isWaiting("card-7"));
}

TEST_F(DesktopHoverWidgetTest, AViewThatGoesWhileItsTooltipShowsPutsItAway) {
  auto* view = place({square(Qt::blue), true, "Open card", ""});
  sendEnter(view);
  host.clearSent();
  delete view;
  EXPECT_EQ(tooltipRequests(), std::vector<std::string>{"hide_tooltip"});
}

}  // namespace
