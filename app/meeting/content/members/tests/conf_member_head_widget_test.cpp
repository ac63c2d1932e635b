// The panel avatar: who is dimmed, who gets the ringing animation and at
// which size, and the fixed avatars of search results.
#include "app/meeting/content/members/conf_member_head_widget.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

// Qt needs an application object before the first QWidget exists, so the constructor ensures one
// before a test body builds an avatar.
class ConfMemberHeadWidgetTest : public ServicesTest {
 protected:
  ConfMemberHeadWidgetTest() { ensureTestApplication(); }
  static MemberPtr member(ConfMemberStatus status) {
    auto m = ConferenceMember::create(10002, std::nullopt, "Lin Qiao");
    m->setStatus(status);
    return m;
  }
  // White is laid down first and DrawChildren leaves out the window background, so pixels the
  // avatar does not paint stay white instead of holding leftover memory.
  static QImage picture(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  }
};

TEST_F(ConfMemberHeadWidgetTest, OnlyADimmedAvatarOfSomeoneOutsideTheCallIsCoveredAndRinging) {
  struct Case {
    bool dim;
    std::optional<ConfMemberStatus> status;  // none: no member
    int width;
    bool covered;
    const char* animation;  // null: none
  };
  // The cover needs both dim and a status other than inCall, and having no member counts as
  // outside the call. The animation further needs waiting. Widths 30 and 31 pin the switch in
  // size: 30 still gets kLoading, 31 gets kLoadingLarge.
  const Case cases[] = {
      {true, ConfMemberStatus::inCall, 24, false, nullptr},
      {true, ConfMemberStatus::waiting, 24, true, ConfMemberHeadWidget::kLoading},
      {true, ConfMemberStatus::waiting, 30, true, ConfMemberHeadWidget::kLoading},
      {true, ConfMemberStatus::waiting, 31, true, ConfMemberHeadWidget::kLoadingLarge},
      {true, ConfMemberStatus::leave, 24, true, nullptr},
      {true, ConfMemberStatus::reject, 60, true, nullptr},
      {true, std::nullopt, 24, true, nullptr},
      {false, ConfMemberStatus::waiting, 24, false, nullptr},
      {false, ConfMemberStatus::leave, 24, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "dim " << c.dim << " width " << c.width << " status "
                                    << (c.status ? static_cast<int>(*c.status) : -1));
    ConfMemberHeadWidget head(c.status ? member(*c.status) : nullptr, c.width, c.width, c.dim);
    EXPECT_EQ(head.cover() != nullptr, c.covered);
    if (!c.animation) {
      EXPECT_EQ(head.animation(), nullptr);
      continue;
    }
    // Fatal, because the two checks after it dereference the animation.
    ASSERT_NE(head.animation(), nullptr);
    EXPECT_EQ(head.animation()->objectName(), QString::fromLatin1(c.animation));
    EXPECT_EQ(head.animation()->size(), QSize(c.width, c.width));
  }
}

TEST_F(ConfMemberHeadWidgetTest, TheCoverDarkensThePictureAndFollowsTheStatusOnRebuild) {
  auto m = member(ConfMemberStatus::inCall);
  ConfMemberHeadWidget head(m, 24, 24, true);
  const QColor lit = picture(head).pixelColor(12, 12);
  m->setStatus(ConfMemberStatus::waiting);
  // The head shares the member object, so the new status is already there. The test rebuilds
  // before it looks for the cover.
  head.rebuild();
  ASSERT_NE(head.cover(), nullptr);
  ASSERT_NE(head.animation(), nullptr);
  const QColor dimmed = picture(head).pixelColor(12, 12);
  // A relative bound, free of the avatar's actual colour: a lit lightness of 100 needs a dimmed
  // one below 70.
  EXPECT_LT(dimmed.lightness(), lit.lightness() * 0.7);
  m->setStatus(ConfMemberStatus::inCall);
  head.rebuild();
  EXPECT_EQ(head.cover(), nullptr);
  EXPECT_EQ(head.animation(), nullptr);
  // Exact equality shows that nothing of the cover is left once the member is back in the call.
  EXPECT_EQ(picture(head).pixelColor(12, 12), lit);
}

TEST_F(ConfMemberHeadWidgetTest, TheSearchAvatarsAreRound24s) {
  for (QWidget* w : {ConfMemberHeadWidget::smartRoom(), ConfMemberHeadWidget::dial()}) {
    // Each turn takes ownership of its widget, so it is freed when the turn ends.
    std::unique_ptr<QWidget> owned(w);
    EXPECT_EQ(w->size(), QSize(24, 24));
    // The corner lies about 17 pixels from the centre at (12, 12), outside a circle of radius 12,
    // so a square mask would fail here.
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(w->mask().contains(QPoint(12, 12)));
  }
}

}  // namespace
