/*
 * Checks the text style helpers, the window-relative rectangle of a widget and the scale taken
 * from the window width. The style tests build a style through customCopyWith and compare it with
 * the two shared base styles, so they also catch a copy that changes a base. The last two tests
 * need real widgets and therefore create the application first. Adapt keeps its values in static
 * members, so its test holds only while nothing earlier in the process has initialised them.
 */
#include "app/shell/controls/text_style_util.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "app/shell/controls/adapt.h"
#include "app/shell/controls/tests/control_test_support.h"
#include "app/shell/controls/widget_utils.h"

namespace {

TEST(TextStyleUtilTest, BaseStylesSetOnlyTheFamily) {
  for (const TextStyle* base : {&TextStyleUtil::textStyle(), &TextStyleUtil::largeTextStyle()}) {
    EXPECT_EQ(base->font.family(), ".AppleSystemUIFont");
    // The resolve mask records which font attributes were set explicitly. With the two family bits
    // taken out nothing may remain, so size, weight and the rest are left open.
    EXPECT_EQ(base->font.resolveMask() & ~(QFont::FamilyResolved | QFont::FamiliesResolved), 0u);
    EXPECT_FALSE(base->backgroundColor || base->height || base->decorationColor ||
                 base->foreground || base->overflow || base->textBaseline ||
                 base->leadingDistribution);
  }
}

// The base is chosen from the size as given, before rounding: 19.5 is stored as 20 pixels yet
// still starts from the normal style, while 20 itself takes the large one.
TEST(TextStyleUtilTest, CopyStartsFromTheLargeStyleFromSizeTwentyAndKeepsWhatIsNotGiven) {
  struct Case {
    std::optional<double> fontSize;
    const TextStyle* base;
    // A value of -1 marks the case without a size, where the whole font is compared with the
    // base's instead.
    int pixelSize;
  } cases[] = {{20, &TextStyleUtil::largeTextStyle(), 20},
               {32, &TextStyleUtil::largeTextStyle(), 32},
               {19.5, &TextStyleUtil::textStyle(), 20},
               {12, &TextStyleUtil::textStyle(), 12},
               {std::nullopt, &TextStyleUtil::textStyle(), -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fontSize.value_or(-1));
    const TextStyle style = TextStyleUtil::customCopyWith({.fontSize = c.fontSize});
    EXPECT_EQ(style.font.family(), ".AppleSystemUIFont");
    if (c.pixelSize > 0) {
      EXPECT_EQ(style.font.pixelSize(), c.pixelSize);
    } else {
      EXPECT_EQ(style.font, c.base->font);
    }
    EXPECT_EQ(style.color, c.base->color);
  }
}

TEST(TextStyleUtilTest, EachGivenValueReplacesTheBase) {
  const TextStyle style = TextStyleUtil::customCopyWith({
      .color = QColor(0xFF2A88FC),
      .backgroundColor = QColor(0xFF000000),
      .fontSize = 15,
      .fontWeight = QFont::Bold,
      .fontStyle = QFont::StyleItalic,
      .letterSpacing = 1.5,
      .wordSpacing = 2,
      .textBaseline = TextBaseline::ideographic,
      .height = 1.4,
      .leadingDistribution = TextLeadingDistribution::even,
      .decoration = static_cast<int>(TextDecoration::underline) |
                    static_cast<int>(TextDecoration::lineThrough),
      .decorationColor = QColor(0xFFFF0000),
      .fontFamily = QString("Noto Sans"),
      .overflow = TextOverflow::ellipsis,
  });
  EXPECT_EQ(style.color, QColor(0xFF2A88FC));
  EXPECT_EQ(style.backgroundColor, QColor(0xFF000000));
  EXPECT_EQ(style.font.pixelSize(), 15);
  EXPECT_EQ(style.font.weight(), QFont::Bold);
  EXPECT_EQ(style.font.style(), QFont::StyleItalic);
  EXPECT_DOUBLE_EQ(style.font.letterSpacing(), 1.5);
  EXPECT_DOUBLE_EQ(style.font.wordSpacing(), 2);
  EXPECT_EQ(style.textBaseline, TextBaseline::ideographic);
  EXPECT_EQ(style.height, 1.4);
  EXPECT_EQ(style.leadingDistribution, TextLeadingDistribution::even);
  // The decoration arrives as combined flags and is spread over separate font attributes. The two
  // flags given switch on two of them; overline was not in the value and has to stay off.
  EXPECT_TRUE(style.font.underline());
  EXPECT_TRUE(style.font.strikeOut());
  EXPECT_FALSE(style.font.overline());
  EXPECT_EQ(style.decorationColor, QColor(0xFFFF0000));
  EXPECT_EQ(style.font.family(), "Noto Sans");
  EXPECT_EQ(style.overflow, TextOverflow::ellipsis);
  // The bases stay as they were.
  EXPECT_EQ(TextStyleUtil::textStyle().font.family(), ".AppleSystemUIFont");
  EXPECT_FALSE(TextStyleUtil::textStyle().font.underline());
}

TEST(WidgetUtilsTest, RectangleIsInWindowCoordinates) {
  ensureTestApplication();
  QWidget window;
  window.resize(300, 200);
  auto* outer = new QWidget(&window);
  outer->setGeometry(20, 30, 200, 100);
  auto* inner = new QWidget(outer);
  inner->setGeometry(5, 7, 40, 24);
  window.show();
  // The offsets of both levels add up: 20 + 5 = 25 and 30 + 7 = 37. The far edges follow from the
  // size, 25 + 40 = 65 and 37 + 24 = 61.
  const QRectF r = WidgetUtils::getWidgetRect(inner);
  EXPECT_EQ(r.left(), 25);
  EXPECT_EQ(r.top(), 37);
  EXPECT_EQ(r.left() + r.width(), 65);
  EXPECT_EQ(r.top() + r.height(), 61);
}

TEST(AdaptTest, RatioFromTheWindowWidthOnceAndOnlyWithASize) {
  ensureTestApplication();
  ASSERT_EQ(Adapt::ratio, -1);
  // Neither a window of zero width nor a null widget may count as the one initialisation; the
  // ratio stays at its unset -1, so a later call with a real size still takes effect.
  QWidget empty;
  empty.resize(0, 400);
  Adapt::initialize(&empty);
  EXPECT_EQ(Adapt::ratio, -1);
  Adapt::initialize(nullptr);
  EXPECT_EQ(Adapt::ratio, -1);

  QWidget window;
  window.resize(1500, 900);
  auto* child = new QWidget(&window);
  child->resize(10, 10);
  // The child is only 10 wide, so the values below show that the size comes from its window and
  // not from the widget passed in.
  Adapt::initialize(child);
  EXPECT_DOUBLE_EQ(Adapt::ratio, 4.0);
  EXPECT_EQ(Adapt::screenWidth, 1500);
  EXPECT_EQ(Adapt::screenHeight, 900);
  EXPECT_EQ(Adapt::mediaQueryData, QSizeF(1500, 900));

  // Initialised once per engine.
  window.resize(750, 500);
  Adapt::initialize(&window);
  EXPECT_DOUBLE_EQ(Adapt::ratio, 4.0);
  EXPECT_EQ(Adapt::screenWidth, 1500);
}

}  // namespace
