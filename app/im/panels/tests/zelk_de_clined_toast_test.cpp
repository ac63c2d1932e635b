// The declined-reply toast on the virtual clock: the seconds it shows, the
// one end action at the tick on which fewer than two remain, none when the
// toast goes first, and a long message that gives way to the seconds.
#include "app/im/panels/zelk_de_clined_toast.h"

#include <QCoreApplication>
#include <memory>

#include "app/services/tests/services_fixture.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

constexpr const char* kIcon = "images/declined_reply_icon/declined_reply_icon_success.png";

class ZelkDeClinedToastTest : public ServicesTest {
 protected:
  ZelkDeClinedToastTest() { ensureTestApplication(); }

  std::unique_ptr<ZelkDeClinedToast> make(int seconds, QString message = "Sent") {
    auto* close = new QWidget();
    close->setFixedSize(14, 14);
    auto toast = std::make_unique<ZelkDeClinedToast>(kIcon, std::move(message), seconds, close,
                                                     [this] { finishedAt.push_back(clock.now()); });
    toast->resize(350, ZelkDeClinedToast::kHeight);
    toast->show();
    return toast;
  }

  std::vector<int64_t> finishedAt;
};

TEST_F(ZelkDeClinedToastTest, ItCountsDownAndEndsOnceAtTheTickBelowTwo) {
  struct Case {
    int seconds;
    std::vector<QString> shown;  // one per second, from the start
    int64_t endsAfterMs;
  };
  const std::vector<Case> cases{
      {3, {"（3s）", "（2s）", "（1s）"}, 3000},
      {1, {"（1s）"}, 1000},
      {0, {"（0s）"}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    finishedAt.clear();
    const int64_t start = clock.now();
    auto toast = make(c.seconds);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      EXPECT_EQ(toast->secondsText(), c.shown[i]) << i;
      EXPECT_TRUE(finishedAt.empty()) << i;
      clock.advance(1000);
    }
    ASSERT_EQ(finishedAt.size(), 1u);
    EXPECT_EQ(finishedAt[0] - start, c.endsAfterMs);
    EXPECT_FALSE(toast->counting());
    // Nothing ticks any more.
    clock.advance(5000);
    EXPECT_EQ(finishedAt.size(), 1u);
  }
}

TEST_F(ZelkDeClinedToastTest, AToastRemovedBeforeItsEndNeverCallsTheEndAction) {
  auto toast = make(3);
  clock.advance(2000);
  toast.reset();
  clock.advance(10000);
  EXPECT_TRUE(finishedAt.empty());
}

TEST_F(ZelkDeClinedToastTest, ALongMessageIsCutAndLeavesTheSecondsAndTheCloseMarkInside) {
  auto toast = make(3, QString("Successfully send to ") + QString(80, 'W'));
  const QString shown = toast->shownMessage();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  const QRect seconds = toast->secondsRect();
  EXPECT_GE(seconds.left(), toast->messageRect().right());
  ASSERT_NE(toast->trailing(), nullptr);
  EXPECT_LE(seconds.right(), toast->trailing()->x());
  EXPECT_EQ(toast->trailing()->geometry(),
            QRect(350 - ZelkDeClinedToast::kPaddingX - 14, (62 - 14) / 2, 14, 14));
  // A short message stays whole; its box takes the rest of the bar, so the
  // seconds stand against the close mark, not after the text.
  auto small = make(3, "Sent to Ann");
  EXPECT_EQ(small->shownMessage(), "Sent to Ann");
  EXPECT_EQ(small->secondsRect().left(), small->messageRect().right() + 1);
  EXPECT_EQ(small->secondsRect().right() + 1, small->trailing()->x());
  EXPECT_EQ(small->messageRect().left(),
            ZelkDeClinedToast::kPaddingX + ZelkDeClinedToast::kIcon + ZelkDeClinedToast::kGap);
}

}  // namespace
