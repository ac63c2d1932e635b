// The tool-bar button's look by its state and its arrow's share of the
// pointer; the meeting icons; the guide pop-up's place, arrow shift,
// dismissal and taps.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <memory>

#include "app/meeting/bars/conf_guide_popup.h"
#include "app/meeting/bars/conf_tool_bar_button.h"
#include "app/meeting/bars/meeting_icons.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_image_button.h"

namespace {

// Drives the button state and the guide pop-up directly, setting hover, press or size by hand, and
// compares the resulting colours, image paths, rectangles and pixels with fixed tables. Each of
// the two fixtures has a builder method that makes the object under test. The button's callbacks
// write into fixture fields, while the guide's callbacks count in locals of the test. Timed
// dismissal runs on the test clock, so no test waits for real time. Order matters where counters
// carry over: a later count includes the earlier clicks of the same test.
class ToolBarButtonTest : public BarsTest {
 protected:
  // Builds and shows a button with distinct image names, so a returned path tells which branch was
  // chosen. Selection swaps the normal image here, in the helper: a selected button is given mic_s
  // as its normalImage.
  std::unique_ptr<_ConfToolBarButtonState> button(bool enabled, bool selected, MoreArr arr,
                                                  std::optional<QString> disable = std::nullopt) {
    ConfToolBarButton b;
    b.normalImage = selected ? "mic_s" : "mic_n";
    b.hoverImage = "mic_h";
    b.pressedImage = "mic_d";
    b.disableImage = disable;
    b.enabled = enabled;
    b.selected = selected;
    b.label = "Mic";
    b.moreArr = arr;
    // The callbacks capture the fixture, so the view must not outlive it; the tests keep views in
    // locals, which go first. The lists are shared by all buttons a test makes and are not cleared
    // between them.
    b.onTap = [this](QRectF r) { taps.push_back(r); };
    b.onMoreTap = [this](QRectF r) { moreTaps.push_back(r); };
    b.onDown = [this] { ++downs; };
    auto view = std::unique_ptr<_ConfToolBarButtonState>(b.createState());
    view->move(100, 40);
    view->show();
    return view;
  }
  std::vector<QRectF> taps, moreTaps;
  int downs = 0;
};

TEST_F(ToolBarButtonTest, TheLookFollowsTheState) {
  struct Case {
    const char* what;
    bool enabled, selected, hover, pressed;
    QColor background, text;
    QString image;
  };
  // Press wins over hover, and selection wins over hover but not over press: the selected, hovered
  // button keeps mic_s where an unselected one shows mic_h, yet both show mic_d when pressed.
  const Case cases[] = {
      {"resting", true, false, false, false, Qt::transparent, QColor(0xCCB4BAC8), "mic_n"},
      {"hovered", true, false, true, false, QColor(0xFF363840), QColor(0xCCB4BAC8), "mic_h"},
      {"pressed", true, false, true, true, QColor(0xFF2D2F36), QColor(0x99B4BAC8), "mic_d"},
      {"selected and hovered", true, true, true, false, QColor(0xFF454A55), Qt::white, "mic_s"},
      {"selected and pressed", true, true, true, true, QColor(0xFF2D2F36), QColor(0x99B4BAC8),
       "mic_d"},
  };
  for (const Case& c : cases) {
    // A new button for each row keeps the hover and press of one case out of the next.
    auto b = button(c.enabled, c.selected, MoreArr::none);
    b->_updateHover(c.hover);
    b->_updateDown(c.pressed);
    EXPECT_EQ(b->_getBackgroundColor(), c.background) << c.what;
    EXPECT_EQ(b->_getTextColor(), c.text) << c.what;
    EXPECT_EQ(b->_getImagePath(), c.image) << c.what;
  }
  // Disabled without its own image: the normal one greyed, no hover or press.
  auto off = button(false, false, MoreArr::none);
  // Both updates are refused while the button is disabled, so the flags stay false and the
  // background stays transparent even though the pointer is reported over it and down.
  off->_updateHover(true);
  off->_updateDown(true);
  EXPECT_FALSE(off->hover);
  EXPECT_FALSE(off->pressed);
  EXPECT_EQ(off->_getImagePath(), "mic_n");
  EXPECT_EQ(off->_getImageTint(), QColor(0x55B4BAC8));
  EXPECT_EQ(off->_getBackgroundColor(), QColor(Qt::transparent));
  click(off.get());
  EXPECT_TRUE(taps.empty());
  // With a disable image of its own the button shows that picture untinted; the grey tint is for
  // the borrowed normal image alone.
  auto own = button(false, false, MoreArr::none, QString("mic_dis"));
  EXPECT_EQ(own->_getImagePath(), "mic_dis");
  EXPECT_FALSE(own->_getImageTint());
  EXPECT_EQ(own->size(), QSize(66, 52));
}

// The label stays whole, centred on the 66-wide button, also when it is a
// little wider than the button, as the English member count can be.
TEST_F(ToolBarButtonTest, TheLabelIsNeverCut) {
  // The texts run from clearly narrow to about the button's width or beyond, so both a label with
  // room to spare and one without are measured.
  for (const char* text : {"Mic", "Members(12)", "Members(1000)"}) {
    SCOPED_TRACE(text);
    ConfToolBarButton b;
    b.normalImage = b.hoverImage = b.pressedImage = "mic_n";
    b.label = text;
    std::unique_ptr<_ConfToolBarButtonState> view(b.createState());
    view->show();
    auto* label = view->findChild<OneLineText*>("ConfToolBarButtonLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->width(), label->naturalWidth());
    // The tolerance covers integer rounding: QRect's centre for a label at 0 that is 66 wide is (0
    // + 65) / 2 = 32, while half the button's width is 33.
    EXPECT_NEAR(label->geometry().center().x(), view->width() / 2.0, 1.0);
    // elidedText gives the text back unchanged only when it fits the width, so equality here
    // proves that no letters would be replaced by an ellipsis.
    EXPECT_EQ(QFontMetricsF(label->style().font).elidedText(label->text(), Qt::ElideRight,
                                                             label->width()),
              label->text());
  }
}

// What the owner lays over the button keeps the place it was given; only
// what it gave no place is centred.
TEST_F(ToolBarButtonTest, LaidOverViewsKeepTheirPlaceAndTheRestAreCentred) {
  // Makes a builder for a 6 by 6 block of one colour. It captures by value because the button runs
  // it after this call has returned. Without a point the block is not moved, which is what marks
  // it for centring.
  auto solid = [](QColor colour, std::optional<QPoint> at) -> ChildBuilder {
    return [=](QWidget* parent) {
      auto* view = new QWidget(parent);
      // A plain child widget does not fill itself with its palette's window colour unless this is
      // on, and the pixel checks need that fill.
      view->setAutoFillBackground(true);
      QPalette palette = view->palette();
      palette.setColor(QPalette::Window, colour);
      view->setPalette(palette);
      view->setFixedSize(6, 6);
      if (at) view->move(*at);
      return view;
    };
  };
  ConfToolBarButton b;
  b.normalImage = b.hoverImage = b.pressedImage = "mic_n";
  b.label = "Chat";
  // The red block's left edge is 66 − 13 − 6 = 47, so it covers x 47 to 52 and y 4 to 9. The blue
  // one is centred at (66 − 6) / 2 = 30 and (52 − 6) / 2 = 23, covering 30 to 35 and 23 to 28.
  b.children = {solid(Qt::red, QPoint(66 - 13 - 6, 4)), solid(Qt::blue, std::nullopt)};
  std::unique_ptr<_ConfToolBarButtonState> view(b.createState());
  view->show();
  const QImage picture = view->grab().toImage();
  ASSERT_EQ(picture.size(), QSize(66, 52));
  // The placed one at top 4, right 13.
  EXPECT_EQ(QColor(picture.pixel(47, 4)), QColor(Qt::red));
  EXPECT_EQ(QColor(picture.pixel(52, 9)), QColor(Qt::red));
  // One pixel outside each edge must differ, which catches a block that is too large or shifted as
  // well as one that is missing.
  EXPECT_NE(QColor(picture.pixel(46, 4)), QColor(Qt::red));
  EXPECT_NE(QColor(picture.pixel(53, 9)), QColor(Qt::red));
  // The other one in the middle.
  EXPECT_EQ(QColor(picture.pixel(30, 23)), QColor(Qt::blue));
  EXPECT_EQ(QColor(picture.pixel(35, 28)), QColor(Qt::blue));
  EXPECT_NE(QColor(picture.pixel(29, 23)), QColor(Qt::blue));
}

// The arrow lies inside the button but takes the pointer for itself: entering it ends the body's
// hover and leaving it gives the hover back. A click there runs onDown and onMoreTap, not onTap.
TEST_F(ToolBarButtonTest, TheArrowTakesItsPressAndReportsTheWholeButton) {
  auto b = button(true, false, MoreArr::up);
  ASSERT_NE(b->arrow(), nullptr);
  EXPECT_EQ(b->arrow()->geometry(), QRect(66 - 4 - 16, 4, 16, 28));
  enter(b.get());
  EXPECT_TRUE(b->hover);
  enter(b->arrow());
  EXPECT_FALSE(b->hover);
  click(b->arrow());
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(b->pressed);
  EXPECT_TRUE(taps.empty());
  ASSERT_EQ(moreTaps.size(), 1u);
  // The rectangle handed to onMoreTap is the full 66 by 52 button, not the 16 by 28 arrow that was
  // clicked.
  EXPECT_EQ(moreTaps[0].size(), QSizeF(66, 52));
  EXPECT_EQ(moreTaps[0], b->_getWidgetRect());
  leave(b->arrow());
  EXPECT_TRUE(b->hover);
  // A press on the body shows it pressed and a click reports the button.
  click(b.get(), QPointF(10, 40));
  // The point (10, 40) is clear of the arrow, which spans x 46 to 61 and y 4 to 31. The count goes
  // on from the arrow's click, so 2 means one more press.
  EXPECT_EQ(downs, 2);
  ASSERT_EQ(taps.size(), 1u);
  EXPECT_EQ(taps[0], b->_getWidgetRect());
}

// The list is ordered normal, hovered, pressed. Selecting the button changes the last two to their
// _s_ pictures and leaves the normal one as it was.
TEST_F(ToolBarButtonTest, TheArrowsPicturesFollowSelection) {
  const QString base = "images/meeting/toolbar/videoconf_toolbar_arrow_";
  EXPECT_EQ(button(true, false, MoreArr::up)->arrowImages(),
            (std::vector<QString>{base + "up_n.svg", base + "up_h.svg", base + "up_d.svg"}));
  EXPECT_EQ(button(true, true, MoreArr::down)->arrowImages(),
            (std::vector<QString>{base + "down_n.svg", base + "down_s_h.svg", base + "down_s_d.svg"}));
  ConfToolBarButton arrowOpen;
  arrowOpen.moreArr = MoreArr::up;
  // selectedArrow is separate from the button's own selected flag: it replaces both the normal and
  // the hovered picture with one file, so hovering makes no visible change.
  arrowOpen.selectedArrow = true;
  std::unique_ptr<_ConfToolBarButtonState> b(arrowOpen.createState());
  EXPECT_EQ(b->arrowImages()[0], base + "up_selected.svg");
  EXPECT_EQ(b->arrowImages()[1], base + "up_selected.svg");
}

// Statuses 0 to 3 have their own icons and the other values tried, 9 and −1 included, fall back to
// the unknown icon, so an unexpected status still yields a path.
TEST(MeetingIconsTest, NetworkIconsByStatusAndTheBarsButtonNames) {
  const std::pair<int, const char*> cases[] = {{0, "conf_network_good.svg"},
                                               {1, "conf_network_medium.svg"},
                                               {2, "conf_network_bad.svg"},
                                               {3, "conf_network_disconnected.svg"},
                                               {4, "conf_network_unknown.svg"},
                                               {9, "conf_network_unknown.svg"},
                                               {-1, "conf_network_unknown.svg"}};
  for (const auto& [status, name] : cases)
    EXPECT_EQ(networkStatusIconPath(status), QString("images/meeting/basic/") + name);
  EXPECT_EQ(confDeskTopBarButtonText(ConfDeskTopBarButton::recordMenu),
            "ConfDeskTopBarButton.recordMenu");
  // Pins the enumerator's number, so a change to the enum that shifts it fails here.
  EXPECT_EQ(static_cast<int>(ConfDeskTopBarButton::note), 23);
}

// Owns a bare 1000 by 600 window for the guides to lie over. Expected positions in these tests are
// worked out from that size and are in the window's coordinates.
class ConfGuidePopupTest : public BarsTest {
 protected:
  ConfGuidePopupTest() : window(new QWidget) {
    window->resize(1000, 600);
    window->show();
  }
  // The guides are locals of the test body and are gone by now; deleting the window also deletes
  // any control a test made as its child.
  ~ConfGuidePopupTest() override { delete window; }
  // Takes the options by value, so a test can change its own copy and build another guide from it.
  // An empty text is filled in, which is why the size tests measure "Unmute to talk".
  std::unique_ptr<ConfGuidePopup> popup(ConfGuidePopupOptions options = {},
                                        ConfGuidePopupStyle style = ConfGuidePopupStyle::shortText) {
    if (options.text.isEmpty()) options.text = "Unmute to talk";
    return std::make_unique<ConfGuidePopup>(window, style, std::move(options));
  }
  QWidget* window;
};

TEST_F(ConfGuidePopupTest, ItCentresOnTheTargetAndKeepsInsideTheWindow) {
  struct Case {
    const char* what;
    double width;
    QRectF target;
    double x;
    double shift;
  };
  // The box is centred on the target, then kept 5 from the edges, and shift records how far it
  // moved. Near the left, 20 − 50 = −30 becomes 5, a shift of 35. Near the right, 900 − 150 = 750
  // becomes 1000 − 5 − 300 = 695, a shift of −55.
  const Case cases[] = {
      {"centred", 100, {450, 300, 100, 40}, 450, 0},
      {"near the left", 100, {0, 300, 40, 40}, 5, 35},
      {"near the right", 300, {850, 300, 100, 40}, 695, -55},
      {"wider than the room, centred right of 5", 995, {400, 300, 400, 40}, 102.5, -102.5},
      {"wider and further left", 995, {0, 300, 400, 40}, 5, 302.5},
  };
  for (const Case& c : cases) {
    auto p = popup();
    // Overrides the width measured from the text, so the expected numbers do not depend on the
    // font.
    p->popupWidth = c.width;
    const QPointF at = p->_calculateOffset(c.target, 1000, 0);
    EXPECT_DOUBLE_EQ(at.x(), c.x) << c.what;
    EXPECT_DOUBLE_EQ(p->arrowShift, c.shift) << c.what;
  }
}

TEST_F(ConfGuidePopupTest, ItSitsAboveWhenThereIsRoom) {
  auto p = popup();
  p->popupHeight = 34;
  // T − H = inset + 10 is not enough.
  EXPECT_DOUBLE_EQ(p->_calculateOffset({100, 44, 40, 40}, 1000, 0).y(), 84 + 7);
  // One pixel lower, 45 − 34 = 11 is more than 10, so the box goes above with its top at 4. The
  // target at 44 was placed below it at 91.
  EXPECT_DOUBLE_EQ(p->_calculateOffset({100, 45, 40, 40}, 1000, 0).y(), 45 - 34 - 7);
  // The anchor padding adds to the gap of 7, giving 10, so the top is 200 − 34 − 10 = 156.
  p->anchorPadding = 3;
  EXPECT_DOUBLE_EQ(p->_calculateOffset({100, 200, 40, 40}, 1000, 0).y(), 200 - 34 - 10);
}

TEST_F(ConfGuidePopupTest, ItsDefaultSizeComesFromItsStyleAndText) {
  // Whole pixels: a fraction short of the text's advance would cut its last letters.
  const double tw =
      std::ceil(QFontMetricsF(baseTextStyle(12).font).horizontalAdvance("Unmute to talk"));
  struct Case {
    ConfGuidePopupStyle style;
    bool close;
    double width, height;
  };
  // The text gets 32 of side room, the close control adds 22 in the short style but 26 in the long
  // one, and the toast adds 34. The custom view ignores both text and close control and takes 252
  // by 200.
  const Case cases[] = {
      {ConfGuidePopupStyle::shortText, false, tw + 32, 34},
      {ConfGuidePopupStyle::shortText, true, tw + 32 + 22, 34},
      {ConfGuidePopupStyle::longText, true, tw + 32 + 26, 40},
      {ConfGuidePopupStyle::toast, false, tw + 32 + 34, 40},
      {ConfGuidePopupStyle::customView, true, 252, 200},
  };
  for (const Case& c : cases) {
    ConfGuidePopupOptions options;
    options.showClose = c.close;
    auto p = popup(options, c.style);
    EXPECT_NEAR(p->popupWidth, c.width, 0.01);
    EXPECT_EQ(p->popupHeight, c.height);
  }
}

TEST_F(ConfGuidePopupTest, ItDismissesItselfAfterItsTimeUnlessToldNot) {
  int dismissed = 0;
  ConfGuidePopupOptions options;
  // The time is in seconds and the test clock counts milliseconds, so the guide must still be up
  // at 2999 and gone at 3000.
  options.dismissTime = 3;
  options.dismissCallback = [&] { ++dismissed; };
  auto p = popup(options);
  p->show(QRectF(400, 300, 40, 40));
  EXPECT_TRUE(p->isShown());
  clock.advance(2999);
  EXPECT_TRUE(p->isShown());
  clock.advance(1);
  EXPECT_FALSE(p->isShown());
  EXPECT_EQ(dismissed, 1);
  // Twice without force: the callback twice; with force: never.
  p->dismiss();
  // The guide is already hidden here, so the callback does not depend on its being shown; an
  // owner's callback has to bear running more than once.
  EXPECT_EQ(dismissed, 2);
  p->dismiss(true);
  EXPECT_EQ(dismissed, 2);
  options.forceCloseButtonDismiss = true;
  auto kept = popup(options);
  EXPECT_FALSE(kept->timerRunning());
}

TEST_F(ConfGuidePopupTest, TheCloseControlRunsBothCallbacksAndTheArrowFollowsItsDirection) {
  int closed = 0, dismissed = 0;
  ConfGuidePopupOptions options;
  options.showClose = true;
  options.closeCallback = [&] { ++closed; };
  options.dismissCallback = [&] { ++dismissed; };
  auto p = popup(options);
  p->show(QRectF(400, 20, 40, 40));
  // No room above: below the target, the arrow still under the box.
  ASSERT_TRUE(p->isShown());
  // Above would need 20 − 34 to exceed 10, so the box goes below the target's bottom edge at 60,
  // plus the gap of 7.
  EXPECT_DOUBLE_EQ(p->offset().y(), 60 + 7);
  QWidget* close = p->entry()->findChild<QWidget*>("ConfGuidePopupClose");
  ASSERT_NE(close, nullptr);
  // One click must run each callback exactly once and hide the guide. The order of the two
  // callbacks is not checked.
  click(close);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(dismissed, 1);
  EXPECT_FALSE(p->isShown());
}

TEST_F(ConfGuidePopupTest, WithoutRectOrControlNothingShows) {
  auto p = popup();
  p->show();
  EXPECT_FALSE(p->isShown());
  // A key attached to no widget counts the same as no key: there is nothing to measure, so the
  // guide stays hidden.
  p->show(std::nullopt, ViewKey());
  EXPECT_FALSE(p->isShown());
  // Lets work queued on the test clock finish before the log is read. The search accepts the
  // message from either of the two calls.
  clock.runUntilIdle();
  bool warned = false;
  for (const auto& line : logLines())
    warned |= line.find("error:both 'rect' and 'key' can't be null") != std::string::npos;
  EXPECT_TRUE(warned);
}

TEST_F(ConfGuidePopupTest, ReplacingFollowsTheControlAndItsOffset) {
  ViewKey key;
  auto* control = new QWidget(window);
  control->setGeometry(400, 300, 40, 40);
  control->show();
  key.attach(control);
  auto p = popup();
  p->popupWidth = 100;
  p->show(std::nullopt, key);
  ASSERT_TRUE(p->isShown());
  // The control's centre is 420, and half of the 100 wide box to its left gives 370.
  EXPECT_DOUBLE_EQ(p->offset().x(), 370);
  // The extra 50 moves the measured target from 400 to 450, and the box follows from 370 to 420
  // without being shown again.
  p->updatePost(key, 50);
  EXPECT_DOUBLE_EQ(p->offset().x(), 420);
  EXPECT_EQ(p->showRect(), QRectF(450, 300, 40, 40));
  // An auto-close guide takes every tap on the window; another only its own.
  int autoClosed = 0;
  ConfGuidePopupOptions options;
  options.autoCloseCallback = [&] { ++autoClosed; };
  auto catcher = popup(options);
  catcher->show(QRectF(400, 300, 40, 40));
  // The tap at (10, 10) is far from both box and target, so it shows that this guide catches taps
  // on the whole window.
  click(catcher->entry(), QPointF(10, 10));
  EXPECT_EQ(autoClosed, 1);
  // Only the main button taps; the others are taken and do nothing.
  for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
    // Accepting both events matters because Qt passes an ignored mouse event on to the parent
    // widget. The release names no button as held, since the one in question has just gone up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10),
                      catcher->entry()->mapToGlobal(QPointF(10, 10)), other, other, Qt::NoModifier);
    QApplication::sendEvent(catcher->entry(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10),
                        catcher->entry()->mapToGlobal(QPointF(10, 10)), other, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(catcher->entry(), &release);
    EXPECT_TRUE(press.isAccepted() && release.isAccepted()) << other;
  }
  EXPECT_EQ(autoClosed, 1);
  // This guide has no auto-close callback, so its overlay is masked: a point just inside the box
  // belongs to it, while (5, 5) is left to the window beneath.
  EXPECT_TRUE(p->entry()->mask().contains(p->offset().toPoint() + QPoint(1, 1)));
  EXPECT_FALSE(p->entry()->mask().contains(QPoint(5, 5)));
}

// The picture of a shown guide: the box above the target and the arrow on
// the side its direction names, pointing at the target's centre.
TEST_F(ConfGuidePopupTest, TheArrowIsDrawnOnItsSideAtTheTargetsCentre) {
  const auto picture = [](ConfGuidePopup& p) {
    return p.entry()->grab().toImage();
  };
  // A pixel counts as drawn when it is more than half opaque, so faint smoothed edges do not.
  const auto filled = [](const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 128; };
  // Target 400..440 x 300..340: centre 420; the 34 high box sits above at
  // 300 − 34 − 7 = 259, its bottom at 293.
  auto down = popup();
  down->show(QRectF(400, 300, 40, 40));
  ASSERT_TRUE(down->isShown());
  // An assertion rather than an expectation, as every sample point below is worked out from this
  // top edge.
  ASSERT_DOUBLE_EQ(down->offset().y(), 259);
  QImage image = picture(*down);
  EXPECT_TRUE(filled(image, 420, 270)) << "the box";
  EXPECT_TRUE(filled(image, 420, 295)) << "the arrow under the box";
  EXPECT_TRUE(filled(image, 416, 294)) << "the arrow's wide side at the box";
  EXPECT_FALSE(filled(image, 414, 299)) << "beside the tip";
  EXPECT_FALSE(filled(image, 420, 302)) << "past the tip";
  EXPECT_FALSE(filled(image, 420, 256)) << "over the box";
  // Pointing up, the arrow goes over the box although the box is above the target.
  ConfGuidePopupOptions options;
  // The direction changes where the arrow is drawn, not where the box goes: the top stays at 259
  // and the arrow takes the 7 pixels over it.
  options.arrowDirection = ArrowDirection::up;
  auto up = popup(options);
  up->show(QRectF(400, 300, 40, 40));
  ASSERT_DOUBLE_EQ(up->offset().y(), 259);
  image = picture(*up);
  EXPECT_TRUE(filled(image, 420, 257)) << "the arrow over the box";
  EXPECT_FALSE(filled(image, 414, 253)) << "beside the tip";
  EXPECT_FALSE(filled(image, 420, 295)) << "under the box";
  // Without an arrow nothing is drawn outside the box.
  options.arrowDirection = ArrowDirection::none;
  auto none = popup(options);
  none->show(QRectF(400, 300, 40, 40));
  image = picture(*none);
  // A box without an arrow is sized from its text, so the sample points come from the box itself
  // and not from the fixed 259 and 293.
  const QRectF box(none->offset(), QSizeF(none->popupWidth, none->popupHeight));
  EXPECT_TRUE(filled(image, 420, static_cast<int>(box.center().y())));
  EXPECT_FALSE(filled(image, 420, static_cast<int>(box.bottom()) + 2));
  EXPECT_FALSE(filled(image, 420, static_cast<int>(box.top()) - 3));
}

// Without an arrow the box hugs its text whatever the style; pointer-ignoring
// guides let every press through.
TEST_F(ConfGuidePopupTest, WithoutAnArrowTheBoxFitsItsContent) {
  const QFontMetricsF metrics(baseTextStyle(12).font);
  const double tw = std::ceil(metrics.horizontalAdvance("Unmute to talk"));
  struct Case {
    ConfGuidePopupStyle style;
    bool close;
    QString animation;
    double width;
  };
  // The custom view gives up its fixed 252 here and is measured like the others. The toast carries
  // both extras, 26 for the close control and 34 for the animation.
  const Case cases[] = {
      {ConfGuidePopupStyle::shortText, false, "", tw + 32},
      {ConfGuidePopupStyle::longText, true, "", tw + 32 + 26},
      {ConfGuidePopupStyle::customView, false, "", tw + 32},
      {ConfGuidePopupStyle::toast, true, "images/meeting/guide/a.json", tw + 32 + 26 + 34},
  };
  for (const Case& c : cases) {
    ConfGuidePopupOptions options;
    options.arrowDirection = ArrowDirection::none;
    options.showClose = c.close;
    options.smallAnimateResource = c.animation;
    // The side margins make up the 32 in the widths, and 3 + 5 gives the 8 added to the font's
    // height.
    options.padding = QMargins(16, 3, 16, 5);
    auto p = popup(options, c.style);
    EXPECT_NEAR(p->popupWidth, c.width, 0.01);
    EXPECT_NEAR(p->popupHeight, metrics.height() + 8, 0.01);
  }
  auto passing = popup();
  passing->show(QRectF(400, 300, 40, 40), std::nullopt, true);
  ASSERT_TRUE(passing->isShown());
  // With this attribute Qt delivers no mouse events to the overlay or its children, so presses
  // reach what lies below, even over the box.
  EXPECT_TRUE(passing->entry()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
