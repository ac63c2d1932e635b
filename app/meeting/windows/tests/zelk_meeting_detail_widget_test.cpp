// The meeting detail card: its encryption by "link_encrypt", its rows, its
// buttons by anonymity and what they send to the opener.
#include "app/meeting/windows/zelk_meeting_detail_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "app/l10n/s.h"
#include "app/meeting/bars/tests/bars_test_support.h"
#include "app/meeting/extras/encrypt_icon_widget.h"
#include "app/shell/controls/hover_tip_widget.h"

namespace {

using Json = nlohmann::ordered_json;

// The arguments' detail with all the rows filled and no "link_encrypt". A key in extra replaces
// the one of the same name or is added, so a test names only what it changes; it cannot remove a
// key this way.
Json detail(Json extra = Json::object()) {
  Json d{{"subject", "Design review"},
         {"location", "Room 5"},
         {"pin", "3391 2045"},
         {"invitation_url", "https://meet.example/j/1"},
         {"invitation_pstn", {"+86 1", "+86 2", "+86 3"}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
  return d;
}

class ZelkMeetingDetailWidgetTest : public BarsTest {
 protected:
  // Builds the card through fromArguments, the way its arguments arrive, so their checks run in
  // every test. The pointer that comes back is narrowed to the card's type for its accessors, and
  // the caller owns the card from then on.
  std::unique_ptr<ZelkMeetingDetailWidget> card(Json d, bool anonymous) {
    auto* view =
        ZelkMeetingDetailWidget::fromArguments(Json{{"detail", d}, {"is_anonymous", anonymous}});
    auto* widget = dynamic_cast<ZelkMeetingDetailWidget*>(view);
    widget->show();
    return std::unique_ptr<ZelkMeetingDetailWidget>(widget);
  }
};

TEST_F(ZelkMeetingDetailWidgetTest, EnhancedEncryptionOnlyForTheText1) {
  // "2" is among the cases to show that the check is for the text "1" and not for anything other
  // than "0".
  for (auto [value, enhanced] :
       {std::pair<Json, bool>{"1", true}, {"0", false}, {nullptr, false}, {"2", false}}) {
    Json d = detail();
    // A null stands for a card without the key, since detail() does not set it.
    if (!value.is_null()) d["link_encrypt"] = value;
    auto view = card(d, false);
    EXPECT_EQ(view->enhanced(), enhanced) << value.dump();
    // The flag alone would not show that the icon follows it, so the picture's path is compared
    // too.
    auto* icon = dynamic_cast<_HoverTipImageState*>(view->findChild<QWidget*>("EncryptIconWidget"));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->imageUrl(), EncryptIconWidget::imagePath(enhanced));
  }
}

TEST_F(ZelkMeetingDetailWidgetTest, RowsShowTheDetailAndItsFallbacks) {
  auto view = card(detail(), false);
  // The numbers stand under each other in one row, joined by line breaks.
  EXPECT_EQ(view->phoneText(), "+86 1\n+86 2\n+86 3");
  EXPECT_EQ(view->width(), ZelkMeetingDetailWidget::kWidth);
  EXPECT_EQ(view->findChildren<QWidget*>("DisplayItemWidget").size(), 5);
  // An empty detail is accepted: the subject has a fallback, the phone text is empty, and the
  // second row ends in a dash where its value would be.
  auto bare = card(Json::object(), false);
  EXPECT_EQ(bare->detail().shownSubject(), "视频会议");
  EXPECT_EQ(bare->phoneText(), "");
  QStringList shown;
  for (auto* row : bare->findChildren<QWidget*>("DisplayItemWidget"))
    shown << row->accessibleName();
  EXPECT_TRUE(shown[1].endsWith("-")) << shown[1].toStdString();
}

// Every label has the column of 62; "Web入会：", wider than that, wraps in it.
TEST_F(ZelkMeetingDetailWidgetTest, TheLabelsKeepTheirColumnOf62) {
  // Loaded for this test because the Chinese labels include the one too wide for the column; the
  // reset at the end keeps the language from reaching later tests.
  S::load(Locale{"zh", std::nullopt, std::nullopt});
  auto view = card(detail(), false);
  const auto rows = view->findChildren<QWidget*>("DisplayItemWidget");
  // Without the five rows the loop would pass having checked nothing.
  ASSERT_EQ(rows.size(), 5);
  for (auto* row : rows)
    EXPECT_EQ(row->property("labelWidth").toDouble(), 62) << row->accessibleName().toStdString();
  S::resetForTest();
}

TEST_F(ZelkMeetingDetailWidgetTest, AnAnonymousUserOnlyCopies) {
  auto anonymous = card(detail(), true);
  EXPECT_NE(anonymous->findChild<QWidget*>("DetailCopyButton"), nullptr);
  EXPECT_EQ(anonymous->findChild<QWidget*>("DetailShareButton"), nullptr);
  auto member = card(detail(), false);
  // Share is clicked before copy, and the calls to the opener are expected in that order, one for
  // each click.
  click(member->findChild<QWidget*>("DetailShareButton"));
  click(member->findChild<QWidget*>("DetailCopyButton"));
  settle();
  const auto calls = parentCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0]["method"], "share_conf_to_chat");
  EXPECT_EQ(calls[1]["method"], "copy_conf_info");
  // The card sends the detail as its entity writes it, so the expected value takes the same way
  // through fromJson and toJson and is not the raw arguments.
  EXPECT_EQ(calls[1]["param"], MeetingDetailEntity::fromJson(detail()).toJson());
}

// Nobody waits for the opener to take the detail: a host that refuses it reaches the engine's
// report of uncaught errors.
TEST_F(ZelkMeetingDetailWidgetTest, ADetailTheHostRefusesIsTheEnginesUncaughtError) {
  // Set before the click, so the very first call to the opener is refused.
  host.failHostEvent("call_float_page_parent_method", "no_opener");
  auto member = card(detail(), false);
  // Emptied after the card is built, so the single error counted below comes from the click.
  uncaught.clear();
  click(member->findChild<QWidget*>("DetailCopyButton"));
  settle();
  ASSERT_EQ(uncaught.size(), 1u);
  EXPECT_NE(uncaught[0].find("no_opener"), std::string::npos) << uncaught[0];
}

TEST_F(ZelkMeetingDetailWidgetTest, ARowsTextIsSelectedAndCopiedOnTheCard) {
  auto view = card(detail(), false);
  // Gives the rows their real sizes, from which the pointer positions are worked out.
  view->adjustSize();
  QWidget* idRow = nullptr;
  for (auto* row : view->findChildren<QWidget*>("DisplayItemWidget"))
    if (row->accessibleName().endsWith("3391 2045")) idRow = row;
  ASSERT_NE(idRow, nullptr);
  // Across the value from its left edge to the row's right edge.
  const QPointF to(idRow->width() - 1, idRow->height() - 8);
  // x comes to 130, well past the label's column of 62, so the drag starts within the value; the
  // check below therefore asks for an ending of the number and not for all of it.
  const QPointF start(16 + 62 + 12 + 40, idRow->height() - 8);
  // The held buttons are those after the event, so the release reports none.
  for (auto [type, at, held] : {std::tuple{QEvent::MouseButtonPress, start, Qt::LeftButton},
                                {QEvent::MouseMove, to, Qt::LeftButton},
                                {QEvent::MouseButtonRelease, to, Qt::NoButton}}) {
    QMouseEvent event(type, at, idRow->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(idRow, &event);
  }
  // Cleared after the selection, so the text found later can only come from the key press.
  QGuiApplication::clipboard()->clear();
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(idRow, &copy);
  const QString copied = QGuiApplication::clipboard()->text();
  // Every text ends with the empty one, so the next check would mean nothing if no text had been
  // copied.
  EXPECT_FALSE(copied.isEmpty());
  EXPECT_TRUE(QString("3391 2045").endsWith(copied)) << copied.toStdString();
  // Saves a picture of the card for a look by eye, and only when the variable names a file.
  if (const char* picture = std::getenv("VELACORD_DETAIL_SCREENSHOT"))
    view->grab().toImage().save(picture, "PNG");
}

// The subject and the encryption line are text of the card too: selectable
// with the pointer, without a context menu, cut to two lines and one line.
TEST_F(ZelkMeetingDetailWidgetTest, TheSubjectAndTheEncryptionLineAreSelectable) {
  // Eight times 26 characters, less the last space, makes 207: more than two lines of the card
  // hold.
  const QString longSubject = QString("Quarterly planning review ").repeated(8).trimmed();
  auto view = card(detail({{"subject", longSubject.toStdString()}, {"link_encrypt", "1"}}), false);
  struct Case {
    const char* name;
    QString full;
    int maxLines;
  };
  for (const Case& c :
       {Case{"DetailSubject", longSubject, 2},
        Case{"DetailEncryption", QString::fromStdString(S().videoconf_info_enhacedencrypt()), 1}}) {
    auto* label = view->findChild<QLabel*>(c.name);
    ASSERT_NE(label, nullptr) << c.name;
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse) << c.name;
    EXPECT_EQ(label->contextMenuPolicy(), Qt::PreventContextMenu) << c.name;
    // The cut text holds its line breaks itself, so the number of lines is one more than the
    // number of breaks.
    EXPECT_LE(label->text().count('\n') + 1, c.maxLines) << c.name;
    // The ellipsis shows that text was really cut; a short text would keep the line limit without
    // it.
    EXPECT_TRUE(label->text().endsWith(QChar(0x2026)))
        << c.name << ": " << label->text().toStdString();
  }
}

TEST_F(ZelkMeetingDetailWidgetTest, ArgumentsOfTheWrongKindAreRefused) {
  // Each text breaks one rule: the flag missing, the flag as text, the detail as text, the detail
  // missing. So neither argument has a default, although the detail itself may be empty.
  for (const char* bad : {R"({"detail":{}})", R"({"detail":{},"is_anonymous":"no"})",
                          R"({"detail":"x","is_anonymous":true})", R"({"is_anonymous":true})"}) {
    EXPECT_THROW(ZelkMeetingDetailWidget::fromArguments(Json::parse(bad)), std::invalid_argument)
        << bad;
  }
}

}  // namespace
