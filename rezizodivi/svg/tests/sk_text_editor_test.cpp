/*
 * Drives the text editor as a host would, with keys, mouse events, typed text and input method
 * compositions, then reads back its caret, anchor and content. Most tests start from editorWith,
 * which returns a focused editor that has already been laid out. Content goes in and comes out in
 * an escaped form, while caret positions count bytes of the plain text. The clipboard is reached
 * through a process-wide record, which IOScope installs and removes around a test.
 */
#include "rezizodivi/svg/sk_text_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "rezizodivi/api/singleton.h"

namespace {

using SkPlainTextEditor::MouseState;
using SkPlainTextEditor::TextEditor;
using P = TextEditor::TextPosition;

// The host's clipboard as a WindowEventIO record.
struct Clipboard {
  std::string pasteText = "a\tb";
  bool offerNull = false;
  std::vector<std::string> copied;
  const char* handedOut = nullptr;
  const char* released = nullptr;  // what the address given to release pointed to
};

// The record points back at board, so the scope must stay where it was built. Without attach the
// singleton is null, which stands for having no host window.
struct IOScope {
  Clipboard board;
  explicit IOScope(bool attach = true) {
    if (!attach) {
      Singleton<rodezi::WindowEventIO>::replace(nullptr);
      return;
    }
    auto io = std::make_unique<rodezi::WindowEventIO>();
    // The callbacks capture nothing and find their state through the user data pointer.
    io->getClipboardText = [](void* ud) -> const char* {
      auto* b = static_cast<Clipboard*>(ud);
      b->handedOut = b->offerNull ? nullptr : b->pasteText.c_str();
      return b->handedOut;
    };
    io->setClipboardText = [](void* ud, const char* t) { static_cast<Clipboard*>(ud)->copied.push_back(t); };
    // The pointer is read during the call and stored, because the caller's variable need not
    // outlive it.
    io->releaseClipboardText = [](void* ud, const char** t) { static_cast<Clipboard*>(ud)->released = t ? *t : nullptr; };
    io->clipboardUserData = &board;
    Singleton<rodezi::WindowEventIO>::replace(std::move(io));
  }
  // This runs before board is destroyed, so the record does not outlast the data it points to.
  ~IOScope() { Singleton<rodezi::WindowEventIO>::replace(nullptr); }
};

SkFont dejaVu() { return SkFont(SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()), 20); }

// Tests compute mouse positions from this box: its corner is at (100, 50) with margins of 8 and 5,
// so text begins at (108, 55).
std::unique_ptr<TextEditor> editorWith(const char* escaped, int width = 400) {
  auto e = std::make_unique<TextEditor>();
  e->setFont(dejaVu());
  e->setCoords(8, 5, 100, 50, width);
  e->updateContent(SkString(escaped));
  e->focus();
  // Painting without a canvas still lays out the text, which the tests need before they read lines
  // or hit positions. After an edit they paint again for the same reason.
  e->onPaint(nullptr);
  return e;
}

// Reading uses up the report: a later isContentChanged is false until the next edit.
std::string contentAfterEdit(TextEditor& e) {
  EXPECT_TRUE(e.isContentChanged());
  return e.content().c_str();
}

constexpr auto kNone = rodezi::ModifierKey(0);
constexpr auto kCtrl = rodezi::kControl;
constexpr auto kCtrlShift = rodezi::ModifierKey(rodezi::kControl | rodezi::kShift);

TEST(TextEditorTest, KeysMoveDeleteAndReportContent) {
  IOScope io;
  auto e = editorWith("ab&#x0020;cd");
  // The escape decodes to one space, so "ab cd" is five bytes. A position is a byte offset
  // followed by a paragraph index.
  EXPECT_EQ(e->caret(), (P{5, 0})) << "focus puts the caret at the end";
  struct Step {
    rodezi::Key key;
    rodezi::ModifierKey mods;
    P caret;
    const char* content;  // null: unchanged
  } steps[] = {
      {rodezi::kLeft, kNone, {4, 0}, nullptr},
      {rodezi::kHome, kNone, {0, 0}, nullptr},
      {rodezi::kBack, kNone, {0, 0}, "ab&#x0020;cd"},  // at the start: nothing, still reported
      {rodezi::kDelete, kNone, {0, 0}, "b&#x0020;cd"},
      {rodezi::kEnd, kNone, {4, 0}, nullptr},
      {rodezi::kTab, kNone, {6, 0}, "b&#x0020;cd&#x0020;&#x0020;"},
      {rodezi::kOK, kNone, {0, 1}, "b&#x0020;cd&#x0020;&#x0020;&#x000A;"},
      {rodezi::kLeft, rodezi::kShift, {0, 1}, nullptr},  // Shift with an arrow alone does nothing
      {rodezi::Key(99), kNone, {0, 1}, nullptr},
  };
  // The steps share one editor, so each starts from the caret and text the previous one left. Tab
  // adds two spaces, moving the caret from 4 to 6, and OK opens paragraph 1.
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.key));
    // Even a key without an action, such as 99, counts as handled.
    EXPECT_TRUE(e->onKey(s.key, s.mods));
    e->onPaint(nullptr);
    EXPECT_EQ(e->caret(), s.caret);
    if (s.content)
      EXPECT_EQ(contentAfterEdit(*e), s.content);
    else
      EXPECT_FALSE(e->isContentChanged());
  }
}

TEST(TextEditorTest, ClipboardKeysGoThroughTheHostRecord) {
  IOScope io;
  auto e = editorWith("one&#x0020;two");
  // Ctrl+Shift+Left selects the last word; Ctrl+C copies it.
  e->onKey(rodezi::kLeft, kCtrlShift);
  // The anchor stays where the selection began and the caret is the end that moves, so it may lie
  // before the anchor.
  EXPECT_EQ(e->anchor(), (P{7, 0}));
  EXPECT_EQ(e->caret(), (P{4, 0}));
  e->onKey(rodezi::kC, kCtrl);
  EXPECT_EQ(io.board.copied, (std::vector<std::string>{"two"}));
  e->onKey(rodezi::kC, kCtrlShift);  // other bits: no clipboard key
  EXPECT_EQ(io.board.copied.size(), 1u);
  // Cut copies and removes it.
  e->onKey(rodezi::kX, rodezi::kCommand);
  EXPECT_EQ(io.board.copied.back(), "two");
  EXPECT_EQ(contentAfterEdit(*e), "one&#x0020;");
  EXPECT_TRUE(e->anchor().isNone());
  // Cut of an empty selection: nothing copied, the anchor cleared, content reported.
  e->onPaint(nullptr);
  // A press with Shift held leaves an anchor behind, where a plain press clears it.
  e->onMouse(100 + 8 + 2, 50 + 5 + 10, MouseState::kDown, rodezi::kShift);
  e->onMouse(100 + 8 + 2, 50 + 5 + 10, MouseState::kUp, kNone);
  ASSERT_FALSE(e->anchor().isNone()) << e->caret().fTextByteIndex;
  // A drag that comes back to where it started: the anchor equals the caret.
  int y = 50 + 5 + 10, start = 100 + 8 + 2, away = 100 + 8 + 300;
  e->onMouse(start, y, MouseState::kDown, kNone);
  e->onMouse(away, y, MouseState::kMove, kNone);
  e->onMouse(start, y, MouseState::kMove, kNone);
  e->onMouse(start, y, MouseState::kUp, kNone);
  ASSERT_FALSE(e->anchor().isNone());
  // An anchor equal to the caret is an empty selection, which is a different state from having no
  // anchor.
  ASSERT_EQ(e->anchor(), e->caret());
  e->onKey(rodezi::kX, kCtrl);
  // The two entries are the earlier copy and cut of "two"; the empty cut added none.
  EXPECT_EQ(io.board.copied.size(), 2u);
  EXPECT_TRUE(e->anchor().isNone());
  EXPECT_TRUE(e->isContentChanged());
  // Paste turns tabs into two spaces, puts the caret after the text and releases the pointer.
  e->onKey(rodezi::kEnd, kNone);
  e->onKey(rodezi::kV, kCtrl);
  EXPECT_EQ(contentAfterEdit(*e), "one&#x0020;a&#x0020;&#x0020;b");
  // "one " takes four bytes and the pasted "a", two spaces and "b" four more.
  EXPECT_EQ(e->caret(), (P{8, 0}));
  ASSERT_TRUE(io.board.handedOut);
  EXPECT_EQ(io.board.released, io.board.handedOut) << "release gets the address of the pointer it handed out";
  io.board.offerNull = true;
  e->onKey(rodezi::kV, kCtrl);
  // A null clipboard text leaves the content unreported, unlike the empty cut above.
  EXPECT_FALSE(e->isContentChanged());
}

TEST(TextEditorTest, WithoutAHostWindowCopyAndPasteDoNothingButCutStillDeletes) {
  IOScope io(false);
  auto e = editorWith("word");
  e->onKey(rodezi::kLeft, kCtrlShift);
  e->onKey(rodezi::kV, kCtrl);
  EXPECT_FALSE(e->isContentChanged());
  e->onKey(rodezi::kX, kCtrl);
  // Cutting removes the selection whether or not the copy had anywhere to go.
  EXPECT_EQ(contentAfterEdit(*e), "");
}

TEST(TextEditorTest, TypingKeepsTheSelectionTextAndCompositionsHoldTheKeys) {
  IOScope io;
  auto e = editorWith("abc");
  e->onKey(rodezi::kLeft, kCtrlShift);
  ASSERT_FALSE(e->anchor().isNone());
  EXPECT_EQ(e->caret(), (P{0, 0}));
  e->onTextInput("x");  // at the caret; the selected word stays
  EXPECT_EQ(contentAfterEdit(*e), "xabc");
  EXPECT_TRUE(e->anchor().isNone());
  // The input still counts as handled although nothing is inserted.
  EXPECT_TRUE(e->onTextInput("\xFF"));  // not UTF-8: ignored
  EXPECT_FALSE(e->isContentChanged());
  // Composition "de" with its caret between the letters.
  e->onTextEdit("de", 1, 0);
  // The composition starts at the caret, after "x" at byte 1, and its two bytes end at 3. The
  // host's offset 1 counts from that start, so the caret is at 2.
  EXPECT_EQ(e->compositionStart(), (P{1, 0}));
  EXPECT_EQ(e->compositionEnd(), (P{3, 0}));
  EXPECT_EQ(e->caret(), (P{2, 0}));
  // False tells the host that the key was not used while a composition is open.
  EXPECT_FALSE(e->onKey(rodezi::kLeft, kNone));
  EXPECT_EQ(e->caret(), (P{2, 0}));
  EXPECT_FALSE(e->isContentChanged()) << "uncommitted text is no content";
  // The host's offset is clamped into the composition.
  e->onTextEdit("fg", 99, 0);
  // "fg" replaces "de" instead of following it, so the end is still 3. An offset of 99 stops
  // there, and -3 stops at the start, 1.
  EXPECT_EQ(e->caret(), (P{3, 0}));
  e->onTextEdit("fg", -3, 0);
  EXPECT_EQ(e->caret(), (P{1, 0}));
  e->onTextEdit("", 0, 0);
  EXPECT_TRUE(e->compositionStart().isNone());
  e->onPaint(nullptr);
  // An empty composition ends it and takes its text out, leaving the four bytes of "xabc".
  EXPECT_EQ(e->editor().lines()[0].fText.size(), 4u);
  // Keys work again, and this one moves the caret from 1 to 0, so the next text lands before "x".
  EXPECT_TRUE(e->onKey(rodezi::kLeft, kNone));
  // Committed text replaces the composition.
  e->onTextEdit("\xE4\xB8\xAD", 3, 0);
  e->onTextInput("\xE6\x96\x87");
  EXPECT_EQ(contentAfterEdit(*e), "\xE6\x96\x87xabc");
  e->onPaint(nullptr);
  // Backspace removes the whole character.
  e->onKey(rodezi::kBack, kNone);
  // The character is three bytes long, and removing fewer would leave invalid UTF-8.
  EXPECT_EQ(contentAfterEdit(*e), "xabc");
  // Blur drops a composition.
  e->onTextEdit("zz", 2, 0);
  e->blur();
  e->onPaint(nullptr);
  EXPECT_EQ(e->editor().lines()[0].fText.size(), 4u);
}

TEST(TextEditorTest, ContentRoundTripsThroughTheEscapedForm) {
  auto e = editorWith("a&#x000A;b");
  ASSERT_EQ(e->editor().lineCount(), 2u);
  EXPECT_EQ(e->caret(), (P{1, 1}));
  e->onTextInput("<&\" '>");
  EXPECT_EQ(contentAfterEdit(*e), "a&#x000A;b&lt;&amp;&quot;&#x0020;&apos;&gt;");
  // Giving the editor its own string leaves its text alone.
  SkString same = e->content();
  e->updateContent(same);
  e->onPaint(nullptr);
  EXPECT_EQ(e->editor().lineCount(), 2u);
  // "b" and the six typed characters make seven bytes; the escapes exist only in the content
  // string.
  EXPECT_EQ(e->editor().lines()[1].fText.size(), 7u);
}

TEST(TextEditorTest, BoxGeometryAndInputPosition) {
  auto e = std::make_unique<TextEditor>();
  e->setFont(dejaVu());
  // Two ints, width then height, read through the same pointer again after setCoords.
  const int* min = e->getMinimumSize();
  EXPECT_GT(min[0], 0);
  EXPECT_EQ(min[1], int(std::ceil(dejaVu().getSpacing())));
  e->setCoords(8, 5, 10, 20, 1);  // narrower than two margins and the minimum width
  // A box that is too narrow grows to the minimum plus a margin on both sides, 2 × 8 across and 2
  // × 5 down.
  EXPECT_EQ(e->getBounds(), SkRect::MakeXYWH(10, 20, float(16 + min[0]), float(10 + min[1])));
  e->setCoords(8, 5, 10, 20, 300);
  e->updateContent(SkString("hi"));
  e->onPaint(nullptr);
  SkRect tight = e->getTightBounds();
  EXPECT_LT(tight.width(), 300);
  EXPECT_GE(tight.width(), float(16 + min[0]));
  // The flag tells whether the position changed since the last query, so asking twice in a row
  // gives true, then false.
  auto [changed, p] = e->GetTextInputPos();
  EXPECT_TRUE(changed);
  EXPECT_FLOAT_EQ(p.fX, 10 + 8 - 1);  // the caret's left edge at the start
  EXPECT_FALSE(e->GetTextInputPos().first);
  // Only the box's corner is subtracted, not the margins: 15 - 10 and 30 - 20.
  EXPECT_EQ(e->screenToPt({15, 30}), SkPoint::Make(5, 10));
}

TEST(TextEditorTest, AFontSizeBeyondIntsRangeStillGivesABoxAroundItsMinimum) {
  TextEditor e;
  SkFont huge = dejaVu();
  huge.setSize(9.5e33f);
  e.setFont(huge);
  const int* min = e.getMinimumSize();
  // The exact limit is left open; a float beyond int's range has no defined conversion, so the
  // test asks only for a large positive value.
  EXPECT_GT(min[0], 1000000);
  EXPECT_GT(min[1], 1000000);
  // The margins still add to the minimum.
  e.setCoords(8, 5, 10, 20, 300);
  // The sum is int arithmetic, so the minimum must leave room below int's maximum for the margins.
  EXPECT_EQ(e.getBounds().width(), float(16 + min[0]));
  EXPECT_GE(e.getBounds().height(), float(10 + min[1]));
}

TEST(TextEditorTest, TheCaretBlinksEveryIntervalWhileFocused) {
  auto t = TextEditor::Clock::time_point() + std::chrono::hours(1);
  // The clock is shared by all editors and reads t by reference, so moving t moves time. It has to
  // be reset before t goes out of scope.
  TextEditor::SetClockForTesting([&] { return t; });
  TextEditor e;
  EXPECT_FALSE(e.checkStale()) << "unfocused";
  e.focus();
  t += std::chrono::milliseconds(499);
  EXPECT_FALSE(e.checkStale());
  t += std::chrono::milliseconds(1);
  EXPECT_TRUE(e.checkStale());
  EXPECT_TRUE(e.caretHidden());
  // The check that reports a blink also restarts the interval, so a second one at the same moment
  // finds nothing due.
  EXPECT_FALSE(e.checkStale());
  t += std::chrono::milliseconds(500);
  EXPECT_TRUE(e.checkStale());
  EXPECT_FALSE(e.caretHidden());
  e.blur();
  t += std::chrono::seconds(5);
  EXPECT_FALSE(e.checkStale());
  TextEditor::SetClockForTesting(nullptr);
}

TEST(TextEditorTest, MouseDragsSelectAndPressesPlaceTheCaret) {
  auto e = editorWith("hello&#x0020;world");
  SkRect r = e->editor().lines()[0].fCursorPos[2];  // the first "l"
  // Cursor rectangles are relative to the text, so the box's corner and margins are added to get
  // window coordinates.
  int x = 100 + 8 + int(r.centerX()), y = 50 + 5 + int(r.centerY());
  EXPECT_TRUE(e->onMouse(x, y, MouseState::kDown, kNone));
  EXPECT_EQ(e->caret(), (P{2, 0}));
  EXPECT_TRUE(e->anchor().isNone());
  EXPECT_TRUE(e->onMouse(100 + 8 + 300, y, MouseState::kMove, kNone));
  // The press alone sets no anchor; the first move of the drag puts it where the press landed.
  EXPECT_EQ(e->anchor(), (P{2, 0}));
  EXPECT_EQ(e->caret(), (P{11, 0})) << "a hit beside the line is the paragraph's end";
  EXPECT_FALSE(e->onMouse(x, y, MouseState::kUp, kNone));
  EXPECT_FALSE(e->onMouse(x, y, MouseState::kMove, kNone)) << "no drag after release";
}

}  // namespace
