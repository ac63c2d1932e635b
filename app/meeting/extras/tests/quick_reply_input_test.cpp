// The quick-reply row's colours under the pointer, and the length limit that
// leaves an input method's composition alone until it is committed.
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/meeting/extras/custom_length_limiting_text_input_formatter.h"
#include "app/meeting/extras/zelk_reply_item.h"
#include "app/shell/controls/tests/control_test_support.h"

namespace {

using Formatter = CustomLengthLimitingTextInputFormatter;
using Mode = MaxLengthEnforcement;

// A selection start of -2 stands for "not given" and puts a collapsed cursor at the end of the
// text, as after typing there. A case that replaces a range passes its own selection.
TextEditingValue value(QString text, TextRange composing = {}, TextRange selection = {-2, -2}) {
  TextEditingValue v;
  // Read before the move below, after which the length of `text` can no longer be relied on.
  const int end = static_cast<int>(text.size());
  v.text = std::move(text);
  v.selection = selection.start == -2 ? TextRange{end, end} : selection;
  v.composing = composing;
  return v;
}

TEST(CustomLengthLimitingTextInputFormatterTest, EachModeAgainstTheLimit) {
  const QString five = "abcde";
  // Three clusters of two code units each: a family emoji counts once.
  const QString family = QString::fromUtf8("👩‍👩‍👧");
  struct Case {
    const char* name;
    std::optional<int> maxLength;
    std::optional<Mode> mode;
    TextEditingValue oldValue, newValue;
    QString expected;
    // Whether the result still has a valid composing range. The cases that leave this out have no
    // composition in the new value either.
    bool composingKept = false;
  };
  // A full text with a collapsed cursor comes out unchanged, but over a selection the edit goes in
  // and the tail is cut: replacing "bc" in "abcde" with "xyz" gives "axyzde", then "axyzd". With
  // no mode given, a live composition may run past the limit ("abcdeni" is seven characters
  // against five), while Mode::enforced cuts it at once and keeps what is left of the composing
  // range.
  const std::vector<Case> cases{
      {"no limit", std::nullopt, Mode::enforced, value(five), value(five + "fgh"), "abcdefgh"},
      {"-1 is no limit", -1, Mode::enforced, value(five), value(five + "fgh"), "abcdefgh"},
      {"within the limit", 5, Mode::enforced, value("abcd"), value(five), five},
      {"no enforcement", 5, Mode::none, value(five), value(five + "f"), "abcdef"},
      {"enforced, full, collapsed", 5, Mode::enforced, value(five), value(five + "f"), five},
      {"enforced, full, selection", 5, Mode::enforced, value(five, {}, {1, 3}),
       value("axyzde"), "axyzd"},
      {"enforced, paste", 5, Mode::enforced, value(""), value("abcdefgh"), five},
      {"enforced cuts a composition", 5, Mode::enforced, value("abcd"),
       value("abcdxy", {4, 6}), "abcdx", true},
      {"full, typed", 5, std::nullopt, value(five), value(five + "f"), five},
      {"full, composing runs on", 5, std::nullopt, value(five), value(five + "ni", {5, 7}),
       "abcdeni", true},
      {"composition ends past the limit", 5, std::nullopt, value("abcd"), value("abcd你好"),
       "abcd你"},
      {"paste into empty", 5, Mode::truncateAfterCompositionEnds, value(""), value("abcdefgh"),
       five},
      {"clusters, not code units", 3, std::nullopt, value(""), value(family + "abcd"),
       family + "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextEditingValue out = Formatter(c.maxLength, c.mode).formatEditUpdate(c.oldValue, c.newValue);
    EXPECT_EQ(out.text, c.expected) << out.text.toStdString();
    EXPECT_EQ(out.composing.isValid(), c.composingKept);
    // Shortening the text without pulling the cursor back would leave the selection pointing past
    // the end.
    EXPECT_LE(out.selection.end, out.text.size());
  }
  EXPECT_EQ(Formatter::characterCount(family), 1);
}

class LimitedFieldTest : public ::testing::Test {
 protected:
  LimitedFieldTest() : app((ensureTestApplication(), 0)), holder(new QLineEdit), field(*holder) {
    // The formatter is a temporary that is gone after this statement, so the limit has to live on
    // in whatever attach sets up on the field.
    Formatter(30).attach(field);
    field.show();
    field.setFocus();
  }
  // Holds nothing of use: its initialiser runs ensureTestApplication(). Members are initialised in
  // the order they are declared, so this one must stay above `holder`, because a QLineEdit cannot
  // be built before the application exists.
  int app;
  std::unique_ptr<QLineEdit> holder;
  QLineEdit& field;
};

TEST_F(LimitedFieldTest, AFullFieldIgnoresTypingAndAPasteKeepsTheFirstThirty) {
  QTest::keyClicks(&field, QString(30, 'a'));
  ASSERT_EQ(field.text(), QString(30, 'a'));
  QTest::keyClicks(&field, "b");
  EXPECT_EQ(field.text(), QString(30, 'a'));
  // Nor anywhere else in it: the end is not pushed out.
  field.setCursorPosition(3);
  // Merely cutting the tail would let this "b" in at position 3 and drop the last "a", still 30
  // characters. Finding only "a"s shows that the key was refused.
  QTest::keyClicks(&field, "b");
  EXPECT_EQ(field.text(), QString(30, 'a'));

  field.clear();
  const QString forty = QString("0123456789").repeated(4);
  field.insert(forty);
  EXPECT_EQ(field.text(), forty.left(30));
  // A text the program sets shows whole; the user's next edit is cut to the limit.
  Formatter::setText(field, forty);
  EXPECT_EQ(field.text(), forty);
  field.end(false);
  // The "x" becomes the 41st character, so the cut to 30 drops it along with the ten that were
  // already over.
  QTest::keyClicks(&field, "x");
  EXPECT_EQ(field.text(), forty.left(30));
}

TEST_F(LimitedFieldTest, CharactersOfSeveralUnitsCountOnceAndAreNeverSplit) {
  // Three emoji of two UTF-16 units each and two joiners: eight units, one character. The accented
  // "e" below is two units and one character, so the full field holds 28 + 8 + 2 = 38 units but 30
  // characters.
  const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  const QString accented = QString::fromUtf8("e\u0301");
  QTest::keyClicks(&field, QString(28, 'a'));
  field.insert(family);
  field.insert(accented);
  EXPECT_EQ(field.text(), QString(28, 'a') + family + accented) << "30 characters";
  field.insert(QString::fromUtf8("\U0001F600"));
  EXPECT_EQ(field.text(), QString(28, 'a') + family + accented);
  // A combining mark joins the last character: still 30.
  field.insert(QString::fromUtf8("\u0308"));
  EXPECT_EQ(field.text(), QString(28, 'a') + family + accented + QString::fromUtf8("\u0308"));
  // A pasted text is cut between characters, never inside one.
  field.clear();
  // 29 letters and the emoji fill the limit exactly. A cut at 30 code units would have kept only
  // the first unit of the emoji.
  field.insert(QString(29, 'b') + family + QString(5, 'c'));
  EXPECT_EQ(field.text(), QString(29, 'b') + family);
}

TEST_F(LimitedFieldTest, AnInputMethodComposesPastTheLimitAndIsCutWhenItCommits) {
  field.setText(QString(29, 'a'));
  // Five more letters on top of 29 would pass the limit, but a preedit is kept apart from text()
  // until it is committed.
  QInputMethodEvent compose(QStringLiteral("nihao"), {});
  QCoreApplication::sendEvent(&field, &compose);
  // The composition shows whole; the committed text is untouched.
  EXPECT_EQ(field.text(), QString(29, 'a'));
  EXPECT_EQ(field.displayText(), QString(29, 'a'));  // preedit is drawn, not part of the text
  // With its preedit left empty, this event ends the composition while its commit string goes into
  // the text. Only one of the two characters fits after the 29.
  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("你好"));
  QCoreApplication::sendEvent(&field, &commit);
  EXPECT_EQ(field.text(), QString(29, 'a') + QStringLiteral("你"));
}

class ZelkReplyItemTest : public ::testing::Test {
 protected:
  ZelkReplyItemTest() { ensureTestApplication(); }
};

TEST_F(ZelkReplyItemTest, TheColourFollowsThePointerAndPressedWinsOverHovered) {
  QWidget panel;
  panel.resize(300, 100);
  auto* item = new ZelkReplyItem("Not available at the moment.", 50, 248, &panel);
  // The 50 given to the constructor and the height passed here both give way to the fixed height.
  item->setGeometry(10, 10, 258, item->sizeHint().height());
  panel.show();
  EXPECT_EQ(item->height(), ZelkReplyItem::kHeight);  // the given height is not used
  EXPECT_EQ(item->background(), QColor::fromRgba(ZelkReplyItem::kPlain));

  // The row sits at (10, 10) in the panel, so its local point (5, 5) is (15, 15) there.
  QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
  QCoreApplication::sendEvent(item, &enter);
  EXPECT_TRUE(item->hovered());
  EXPECT_EQ(item->background(), QColor::fromRgba(ZelkReplyItem::kHovered));
  QTest::mousePress(item, Qt::LeftButton);
  EXPECT_EQ(item->background(), QColor::fromRgba(ZelkReplyItem::kPressed));
  const QImage pressed = renderWidget(item);
  // Four pixels from the right edge lies in the inset that the text stays out of, and half the
  // height keeps clear of the rounded corners, so the sample is pure background.
  EXPECT_LE(colorDistance(pressed.pixelColor(pressed.width() - 4, pressed.height() / 2),
                          QColor::fromRgba(ZelkReplyItem::kPressed)),
            2);
  QTest::mouseRelease(item, Qt::LeftButton);
  // The press never touched the hovered flag, so letting go uncovers the hover colour again.
  EXPECT_EQ(item->background(), QColor::fromRgba(ZelkReplyItem::kHovered));
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(item, &leave);
  EXPECT_EQ(item->background(), QColor::fromRgba(ZelkReplyItem::kPlain));

  // A row off screen does not take a press.
  item->hide();
  // setPressed returns early while the row is not visible, so the flag stays false as the release
  // above left it.
  QTest::mousePress(item, Qt::LeftButton);
  EXPECT_FALSE(item->pressed());
}

TEST_F(ZelkReplyItemTest, ALongReplyIsCutAtTheWidthItIsGiven) {
  ZelkReplyItem item(QString("In a meeting. ").repeated(10), 32, 120);
  EXPECT_TRUE(item.shownText().endsWith(QChar(0x2026)));
  // The hint takes the smaller of the full text's width and 120, then adds the inset on both
  // sides: 140 at most.
  EXPECT_LE(item.sizeHint().width(), 120 + 2 * ZelkReplyItem::kInset);
  ZelkReplyItem shortItem("Hold on, be right there.", 32, 400);
  EXPECT_EQ(shortItem.shownText(), "Hold on, be right there.");
}

}  // namespace
