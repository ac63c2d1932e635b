/*
 * Checks which badge a conversation gets and how the badges are painted. A table sends
 * conversation data through getUnreadContent and tells the resulting dot, icon or count apart by
 * the widget's dynamic type. Another test renders two badges and samples single pixels, and the
 * last one gives an UnreadText a different conversation and expects its content to be exchanged.
 */
#include "app/shell/controls/unread_text.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/shell/controls/tests/control_test_support.h"

namespace {

const QColor kRed(0xFFF26D61), kGrey(0xFFB8BBCA);

// Leaves the other fields at their defaults, so each table row names only what decides its badge.
TopConversation conv(int64_t chatId, int64_t chatType) {
  TopConversation c;
  c.chatId = chatId;
  c.chatType = chatType;
  return c;
}

class UnreadTest : public ::testing::Test {
 protected:
  void SetUp() override { ensureTestApplication(); }
};

TEST_F(UnreadTest, BadgeKinds) {
  enum Kind { dot, icon, count };
  struct Case {
    const char* name;
    TopConversation c;
    Kind kind;
    QString detail;  // icon asset or count text
    QColor colour;
  };
  // Works on its own copy and returns it, which lets a row set extra fields inside the table's
  // initialiser.
  auto with = [](TopConversation c, auto f) {
    f(c);
    return c;
  };
  // The rows also fix the precedence. With type 1, msgScheme 1 colours the count red and 2 grey;
  // 99 is the last number shown in full. For the folded conversation a red count of 2 wins over a
  // grey 5, and the two are not added up.
  const Case cases[] = {
      {"box", conv(1002, 10), dot, "", {}},
      {"box type 12", conv(1002, 12), dot, "", {}},
      {"receipt beats mention", with(conv(5, 1), [](auto& c) { c.isReceipt = 1; c.isAtMe = 1; }),
       icon, "images/head/msg_receipt_icon.svg", {}},
      {"mention of all", with(conv(5, 2), [](auto& c) { c.isAtAll = 1; }), icon,
       "images/head/msg_at_icon.svg", {}},
      {"follow", with(conv(5, 2), [](auto& c) { c.isFollow = 2; }), icon,
       "images/head/msg_follow_icon.svg", {}},
      {"red count", with(conv(5, 1), [](auto& c) { c.unreadCount = 99; c.msgScheme = 1; }), count,
       "99", kRed},
      {"capped", with(conv(5, 1), [](auto& c) { c.unreadCount = 100; c.msgScheme = 1; }), count,
       "99+", kRed},
      {"grey count", with(conv(5, 1), [](auto& c) { c.unreadCount = 3; c.msgScheme = 2; }), count,
       "3", kGrey},
      {"folded box only", with(conv(99, 99), [](auto& c) { c.dotUnreadCount = 3; }), dot, "", {}},
      {"folded grey", with(conv(99, 99), [](auto& c) { c.greyUnreadCount = 5; }), count, "5",
       kGrey},
      {"folded red", with(conv(99, 99), [](auto& c) { c.redUnreadCount = 2; c.greyUnreadCount = 5; }),
       count, "2", kRed},
  };
  for (const Case& c : cases) {
    // The badge is created without a parent, so the test owns it and frees it after each case.
    std::unique_ptr<QWidget> badge(getUnreadContent(c.c));
    SCOPED_TRACE(c.name);
    switch (c.kind) {
      case dot:
        ASSERT_NE(dynamic_cast<UnreadGreyDot*>(badge.get()), nullptr);
        EXPECT_EQ(badge->size(), QSize(8, 8));
        break;
      case icon: {
        auto* b = dynamic_cast<UnreadIconBadge*>(badge.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->asset(), c.detail);
        EXPECT_EQ(b->size(), QSize(16, 16));
        break;
      }
      case count: {
        auto* b = dynamic_cast<UnreadCountBadge*>(badge.get());
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text(), c.detail);
        EXPECT_EQ(b->colour(), c.colour);
        EXPECT_EQ(b->height(), 16);
        // The width grows with the text but does not drop below the height, so one digit still
        // fits a full circle.
        EXPECT_GE(b->width(), 16);
        break;
      }
    }
  }
}

TEST_F(UnreadTest, PillsAndDiscsAsDrawn) {
  auto host = std::unique_ptr<QWidget>(fillBackground(new QWidget, Qt::white));
  host->resize(60, 20);
  auto* pill = new UnreadCountBadge(100, kRed, host.get());
  auto* disc = new UnreadIconBadge("images/head/msg_at_icon.svg", host.get());
  // The pill stays at the host's origin and the disc starts at 40, so the samples at x 2 and x 41
  // each belong to one badge.
  disc->move(40, 0);
  host->show();
  const QImage image = renderWidget(host.get());
  saveTestImage(image, "unread_badges");
  EXPECT_GT(pill->width(), 16);  // "99+" with 5 at either side
  EXPECT_LE(colorDistance(image.pixelColor(2, 8), kRed), 2);
  EXPECT_LE(colorDistance(image.pixelColor(0, 0), Qt::white), 2);  // pill ends are round
  // This point is just inside the disc's left edge at half its height; the one at (40, 0) is the
  // corner of its square, which a circle leaves uncovered.
  EXPECT_LE(colorDistance(image.pixelColor(41, 8), kRed), 30);
  EXPECT_LE(colorDistance(image.pixelColor(40, 0), Qt::white), 2);  // outside the disc
  // The text is white somewhere in the pill.
  bool white = false;
  // The whole middle row is searched because the font decides where the strokes fall. Four pixels
  // at each end are left out to keep the white background from counting as text.
  for (int x = 4; x < pill->width() - 4; ++x) {
    white = white || colorDistance(image.pixelColor(x, 8), Qt::white) < 40;
  }
  EXPECT_TRUE(white);
}

TEST_F(UnreadTest, ARebuiltBadgeShowsTheNewConversation) {
  auto a = std::make_shared<TopConversation>(conv(5, 1));
  a->unreadCount = 4;
  UnreadText view(a);
  EXPECT_EQ(dynamic_cast<UnreadCountBadge*>(view.content())->text(), "4");
  auto b = std::make_shared<TopConversation>(conv(1002, 10));
  // The new conversation calls for another kind of badge, so changing the old badge's text would
  // not do: the content must be replaced and the view must shrink with it.
  view.rebuild(b);
  EXPECT_NE(dynamic_cast<UnreadGreyDot*>(view.content()), nullptr);
  EXPECT_EQ(view.size(), QSize(8, 8));
}

}  // namespace
