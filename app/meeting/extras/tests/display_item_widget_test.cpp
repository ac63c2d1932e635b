// The label-and-value line of the meeting detail card and the encryption
// mark beside the meeting's title.
#include "app/meeting/extras/display_item_widget.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/meeting/extras/encrypt_icon_widget.h"
#include "app/shell/controls/hover_tip_widget.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

TEST(DisplayItemWidgetTest, TheValueWrapsAndEachLineAddsItsHeight) {
  ensureTestApplication();
  std::unique_ptr<QWidget> one(DisplayItemWidget{8, "Time:", "2025-05-28 10:00-11:00"}.build());
  std::unique_ptr<QWidget> three(DisplayItemWidget{8, "Phone Join:", "+86 1\n+86 2\n+86 3"}.build());
  const int line = one->heightForWidth(360) - 8;
  EXPECT_NEAR(line, 12 * 1.4, 1.5);
  EXPECT_NEAR(three->heightForWidth(360) - 8, 3 * 12 * 1.4, 2);
  std::unique_ptr<QWidget> top(DisplayItemWidget{12, "Time:", "x"}.build());
  EXPECT_EQ(top->heightForWidth(360), line + 12);
  // A long value wraps in the narrower column.
  std::unique_ptr<QWidget> url(DisplayItemWidget{
      8, "Web Join:", "https://meet.example.com/j/a-very-long-joining-address-0123456789"}
                                   .build());
  EXPECT_GT(url->heightForWidth(200), url->heightForWidth(2000));
}

TEST(DisplayItemWidgetTest, TheLabelColumnFitsTheWidestLabelOnOneLine) {
  ensureTestApplication();
  EXPECT_EQ(DisplayItemWidget::labelColumnFor({"Time:", "ID:"}),
            DisplayItemWidget::kDefaultLabelWidth);
  const QString wide = QString::fromUtf8("Web入会：");
  const double column = DisplayItemWidget::labelColumnFor({"Time:", wide});
  ASSERT_GT(column, DisplayItemWidget::kDefaultLabelWidth);
  // In its own column the label takes one line, in the default one two.
  DisplayItemWidget item{0, wide, "x", column};
  std::unique_ptr<QWidget> fitted(item.build());
  item.labelWidth = DisplayItemWidget::kDefaultLabelWidth;
  std::unique_ptr<QWidget> cramped(item.build());
  EXPECT_NEAR(fitted->heightForWidth(360), 12 * 1.4, 1.5);
  EXPECT_GT(cramped->heightForWidth(360), fitted->heightForWidth(360));
}

TEST(EncryptIconWidgetTest, EnhancedOrStandardWithItsTip) {
  ensureTestApplication();
  for (bool enhanced : {true, false}) {
    std::unique_ptr<QWidget> icon(EncryptIconWidget{enhanced, std::nullopt}.build());
    auto* state = dynamic_cast<_HoverTipImageState*>(icon.get());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->imageUrl(), EncryptIconWidget::imagePath(enhanced));
    EXPECT_EQ(icon->size(), QSize(16, 16));
  }
  EXPECT_EQ(EncryptIconWidget::imagePath(true), "images/meeting/titlebar/enhanced_encrypt.svg");
}

}  // namespace
