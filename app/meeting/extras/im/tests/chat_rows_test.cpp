// The chat window's rows and the floating message line, offscreen over the
// app's own emoji catalogue.
#include <gtest/gtest.h>

#include <QLabel>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <QImage>
#include <QVBoxLayout>

#include "app/im/card_views/dc_view_node.h"
#include "app/meeting/extras/im/chat_item.h"
#include "app/meeting/extras/im/conf_span_text_view.h"
#include "app/meeting/extras/im/message_cell_widget.h"
#include "app/meeting/model/data/conference_message.h"
#include "app/services/emotions_manager.h"
#include "app/shell/tests/shell_test_support.h"

namespace {

using Parts = std::vector<std::shared_ptr<MessageContent>>;

// Only the sender's name and the parts vary between the tests; the other fields are fixed. No
// parts (nullopt) and an empty list are different inputs.
std::shared_ptr<ConferenceMessage> message(std::string name, std::optional<Parts> parts) {
  return std::make_shared<ConferenceMessage>(7, std::move(name), std::nullopt, 1, 1, 0, "user",
                                             std::move(parts), 1700000000000);
}

// Gives each test a fresh emoji catalogue. The manager is a singleton, so it is reset before and
// after; otherwise its state would carry over from one test to the next.
class ChatRowsTest : public ShellTest {
 protected:
  ChatRowsTest() {
    EmotionsManager::resetForTest();
    EmotionsManager::instance();
    // Lets work that is already queued finish before a test looks up a code.
    clock.runUntilIdle();
  }
  ~ChatRowsTest() override { EmotionsManager::resetForTest(); }
  EmotionItemRef item(const std::string& code) {
    return EmotionsManager::instance().fetchEmotionItemWithName(code);
  }
};

TEST_F(ChatRowsTest, FloatingLineNamesTheSenderAndShowsTheParts) {
  EXPECT_EQ(_MessageCellWidget::shownName("0123456789"), "0123456789");
  EXPECT_EQ(_MessageCellWidget::shownName("0123456789A"), "012345678...");
  // Eleven characters of three UTF-8 bytes each: the limit counts UTF-16 units, so nine whole
  // characters remain, not nine bytes.
  EXPECT_EQ(_MessageCellWidget::shownName("张三李四王五赵六钱七孙"), "张三李四王五赵六钱...");

  const auto smile = item("[微笑]");
  // Fatal on failure, because the lines below dereference the item.
  ASSERT_TRUE(smile);
  const auto line = _MessageCellWidget::lineOf(*message(
      "Alice", Parts{std::make_shared<MessageContentText>("hi "),
                     std::make_shared<MessageContentFace>(smile->id, std::nullopt),
                     std::make_shared<MessageContentFace>("zz", "wave"),
                     std::make_shared<MessageContentFace>(),
                     std::make_shared<MessageContentLink>("https://e.test", "r")}));
  EXPECT_EQ(line.maxLines, 2);
  // The sender's name and one piece for each of the five parts.
  ASSERT_EQ(line.pieces.size(), 6u);
  EXPECT_EQ(line.pieces[0].text, "Alice：");
  EXPECT_EQ(line.pieces[0].style.color, _MessageCellWidget::kNameColor);
  EXPECT_EQ(line.pieces[1].text, "hi ");
  ASSERT_FALSE(line.pieces[2].isText());
  EXPECT_EQ(line.pieces[2].view->imagePath, *smile->iconPng);
  EXPECT_EQ(line.pieces[2].viewWidth, 20);
  // The id "zz" isn't in the catalogue, so the face falls back to its name with a slash put before
  // it.
  EXPECT_EQ(line.pieces[3].text, "[/wave]");
  // A face with neither id nor name still takes a place in the line.
  EXPECT_EQ(line.pieces[4].text, "[/]");
  // The floating line does not turn addresses into links.
  EXPECT_EQ(line.pieces[5].text, "https://e.test");
  EXPECT_FALSE(line.pieces[5].onTap);
}

TEST_F(ChatRowsTest, AnAnimatedEmojiFloatsAsItsGif) {
  const auto* bears = EmotionsManager::instance().fetchEmotionGroupWith(EmotionType::bear);
  ASSERT_TRUE(bears && !bears->items.empty());
  const auto bear = bears->items.front();
  const auto line = _MessageCellWidget::lineOf(
      *message("B", Parts{std::make_shared<MessageContentFace>(bear->id, std::nullopt)}));
  ASSERT_EQ(line.pieces.size(), 2u);
  ASSERT_FALSE(line.pieces[1].isText());
  // The GIF is expected if the catalogue has one for this bear, else the PNG, the same preference
  // that facePiece follows.
  EXPECT_EQ(line.pieces[1].view->imagePath,
            bear->iconGif && !bear->iconGif->empty() ? *bear->iconGif : *bear->iconPng);
}

TEST_F(ChatRowsTest, AMessageWithoutPartsShowsNothing) {
  // A missing list and an empty one have to look the same, in the floating cell as well as in the
  // chat row.
  for (const auto& parts : {std::optional<Parts>(), std::optional<Parts>(Parts{})}) {
    _MessageCellWidget cell(344, message("A", parts));
    EXPECT_EQ(cell.size(), QSize(0, 0));
    EXPECT_EQ(cell.textView(), nullptr);
    ChatItem row(message("A", parts), std::nullopt, 300);
    EXPECT_EQ(row.body(), nullptr);
  }
}

TEST_F(ChatRowsTest, LongMessagesStayWithinTwoLinesOf344) {
  // Three hundred characters, meant to be far more than two lines can hold.
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "word ";
  _MessageCellWidget cell(344, message("Somebody", Parts{std::make_shared<MessageContentText>(longText)}));
  EXPECT_LE(cell.width(), 344);
  const QSize one =
      ConfSpanTextView(_MessageCellWidget::lineOf(*message("S", Parts{std::make_shared<MessageContentText>("x")})))
          .sizeFor(324);
  // The 8 is the upper and lower inset of 4 each. More than one line's height shows that the text
  // did wrap.
  EXPECT_GT(cell.height(), one.height() + 8);
  // The 2 extra pixels allow for rounding, as each measured height is rounded up to whole pixels.
  EXPECT_LE(cell.height(), 2 * one.height() + 8 + 2);
}

TEST_F(ChatRowsTest, HeadPathsPickTheirSource) {
  const QString file = QDir::temp().filePath("chat_rows_head.png");
  // The picture has to exist on disk: the same kind of path without a file behind it gives the
  // default head, as the last check shows.
  QImage(4, 4, QImage::Format_ARGB32).save(file);
  EXPECT_EQ(ChatItem::headKindOf(std::nullopt), ChatItem::HeadKind::defaultHead);
  // An empty path counts as no path.
  EXPECT_EQ(ChatItem::headKindOf(""), ChatItem::HeadKind::defaultHead);
  EXPECT_EQ(ChatItem::headKindOf("https://h.test/a.png"), ChatItem::HeadKind::network);
  EXPECT_EQ(ChatItem::headKindOf(file.toStdString()), ChatItem::HeadKind::file);
  EXPECT_EQ(ChatItem::headKindOf("/no/such/head.png"), ChatItem::HeadKind::defaultHead);
}

TEST_F(ChatRowsTest, ARowLinksItsAddressAndShowsItsEmoji) {
  ChatItem row(message("Alice", Parts{std::make_shared<MessageContentText>("look [微笑] "),
                                      std::make_shared<MessageContentLink>("https://e.test/p", "r"),
                                      std::make_shared<MessageContentText>("ok")}),
               std::nullopt, 320);
  ASSERT_NE(row.body(), nullptr);
  const auto& pieces = row.body()->text().pieces;
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0].text, "look ");
  // The blanks after the address belong to the link's end marker, so the next part starts without
  // any.
  EXPECT_EQ(pieces[4].text, "ok");
  EXPECT_FALSE(pieces[1].isText());
  EXPECT_EQ(pieces[2].text, " ");
  ASSERT_TRUE(pieces[3].onTap);
  // A search that may match only at position 0 is a prefix test; the link's shown text goes on
  // with blanks after the address.
  EXPECT_EQ(pieces[3].text.rfind("https://e.test/p", 0), 0u);
  pieces[3].onTap();
  // The tap only starts a detached task, so the message to the host is looked for after the queue
  // has run.
  clock.runUntilIdle();
  const auto opened = host.sentMessages("open_url");
  ASSERT_EQ(opened.size(), 1u);
  // The address arrives without the blanks that the link shows.
  EXPECT_EQ(nlohmann::json::parse(*opened[0].params)["url"], "https://e.test/p");
}

// A row's body is selectable text: a drag over it selects, the copy key
// copies what is selected (an emoji as its code), a new press starts over.
TEST_F(ChatRowsTest, ARowsTextIsSelectedByADragAndCopied) {
  ChatItem row(message("Alice", Parts{std::make_shared<MessageContentText>("look [微笑] here")}),
               std::nullopt, 320);
  row.show();
  clock.runUntilIdle();
  ConfSpanTextView* body = row.body();
  ASSERT_NE(body, nullptr);
  // One pixel from the left edge, so the press lands at the start of the first character.
  const QPoint start(1, body->height() / 2);
  const QPoint end(body->width() + 10, body->height() / 2);  // past the last character
  QTest::mousePress(body, Qt::LeftButton, {}, start);
  QTest::mouseMove(body, end);
  // mouseMoveEvent extends the selection only while the event reports the left button as held.
  // This event is built by hand to say so, whatever QTest::mouseMove reports.
  QMouseEvent drag(QEvent::MouseMove, QPointF(end), QPointF(body->mapToGlobal(end)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(body, &drag);
  QTest::mouseRelease(body, Qt::LeftButton, {}, end);
  EXPECT_EQ(body->selectedText(), "look [微笑] here");
  // Emptied first, so that the text found afterwards can only come from the copy key.
  QApplication::clipboard()->clear();
  QTest::keySequence(body, QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "look [微笑] here");
  // A click without a drag leaves nothing selected.
  QTest::mouseClick(body, Qt::LeftButton, {}, start);
  EXPECT_EQ(body->selectedText(), "");
  // The floating line is no selectable text.
  _MessageCellWidget line(344, message("Bo", Parts{std::make_shared<MessageContentText>("hi")}));
  EXPECT_FALSE(line.findChild<ConfSpanTextView*>()->selectable());
}

// The sender's name takes what the avatar, the gaps and the time leave:
// a name that fits whole beside the time is not cut, a longer one is.
TEST_F(ChatRowsTest, TheNameTakesTheRoomTheTimeLeaves) {
  const QString name = QStringLiteral("Alexandra Konstantinopoulou");
  QFont font;
  // The expected widths hold only while these two fonts match those that ChatItem gives its name
  // and time labels; change them together.
  font.setPixelSize(12);
  font.setWeight(QFont::Light);
  QFont timeFont;
  timeFont.setPixelSize(12);
  const auto row = message(name.toStdString(), Parts{std::make_shared<MessageContentText>("x")});
  const int nameWidth = QFontMetrics(font).horizontalAdvance(name);
  const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(QString::fromStdString(row->getShowTime()));
  const auto nameShown = [&](int width) {
    ChatItem item(row, std::nullopt, width);
    for (auto* label : item.findChildren<QLabel*>()) {
      // The name is cut at its end, so its first four letters identify the label whether it was
      // shortened or not.
      if (label->text().startsWith(QStringLiteral("Alex"))) return label->text();
    }
    return QString();
  };
  // Avatar 20, gap 7, the whole name, gap 8 and the time, with 2 pixels to spare.
  EXPECT_EQ(nameShown(20 + 7 + nameWidth + 8 + timeWidth + 2), name);
  // The same sum with room for only half the name, which forces the cut; U+2026 is the single
  // ellipsis character.
  const QString cut = nameShown(20 + 7 + nameWidth / 2 + 8 + timeWidth);
  EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
  EXPECT_LT(cut.size(), name.size());
}

// Renders both widgets on one page and saves the picture for a person to look at; the checks
// themselves are coarse.
TEST_F(ChatRowsTest, Picture) {
  QWidget page;
  page.setStyleSheet(QStringLiteral("background: #2B2B2E;"));
  page.setAutoFillBackground(true);
  auto* column = new QVBoxLayout(&page);
  const auto smile = item("[微笑]");
  // Adding a widget to the layout makes the page its parent, so the rows are freed with the page.
  column->addWidget(new ChatItem(
      message("Alice Zhang", Parts{std::make_shared<MessageContentText>("hello [微笑] see "),
                                   std::make_shared<MessageContentLink>("https://example.com/doc", "r"),
                                   std::make_shared<MessageContentText>("and tell me")}),
      std::nullopt, 320));
  column->addWidget(new _MessageCellWidget(
      344, message("A very long sender name",
                   Parts{std::make_shared<MessageContentText>("floating line "),
                         std::make_shared<MessageContentFace>(smile->id, std::nullopt),
                         std::make_shared<MessageContentText>(
                             " with enough words to need a second line and then more so it is cut")})));
  column->addStretch(1);
  page.resize(380, 200);
  page.show();
  QApplication::processEvents();
  // The environment variable chooses the folder; without it the picture goes to the temporary
  // directory.
  const QString out = qEnvironmentVariable("VELACORD_PICTURES", QDir::tempPath());
  const QImage shot = page.grab().toImage();
  ASSERT_TRUE(shot.save(out + "/chat_rows.png"));
  // Compares a point near the first row with one near the bottom edge; an evenly coloured page
  // would fail.
  EXPECT_NE(shot.pixelColor(20, 20), shot.pixelColor(200, 190));
}

}  // namespace
