/*
 * Checks a multi-paragraph text editor by editing short UTF-8 strings and comparing the resulting
 * paragraphs, caret positions, cell rectangles and recorded draw calls. Positions are written
 * {byte offset, paragraph index}, so expected offsets count bytes and not characters. Cases that
 * look at text alone may skip shaping, while those that read cells or line breaks need a font, a
 * width and a reshape first, which withText does in that order.
 */
#include "rezizodivi/svg/sk_editor.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/raster/recording_canvas.h"
#include "rezizodivi/svg/sk_editor_shape.h"

namespace {

using SkPlainTextEditor::Editor;
using SkPlainTextEditor::StringSlice;
using M = Editor::Movement;
using P = Editor::TextPosition;

SkFont dejaVu(float size = 20) {
  return SkFont(SkFontMgr::RefDefault()->legacyMakeTypeface("DejaVu Sans", SkFontStyle()), size);
}

// An empty paragraph may have a null begin(), which std::string must not be given, so an empty
// literal stands in. The explicit size keeps embedded zero bytes.
std::string text(const Editor& e, size_t p) {
  const auto& t = e.lines()[p].fText;
  return std::string(t.begin() ? t.begin() : "", t.size());
}

// The default width is roomy enough that the short strings used here stay on one visual line; pass
// a smaller one to force wrapping.
Editor withText(const std::string& s, int width = 1000) {
  Editor e;
  e.setFont(dejaVu());
  e.setWidth(width);
  e.insert({0, 0}, s.data(), s.size());
  e.reshapeAll();
  return e;
}

// Capacity moves in steps of 16: 3 bytes take 16, and 3 + 14 = 17 bytes no longer fit, so it
// becomes 32.
TEST(StringSliceTest, GrowsBySixteenAndCopiesDeep) {
  StringSlice s("abc", 3);
  EXPECT_EQ(s.capacity(), 16u);
  // A null source with a nonzero length opens a gap filled with zero bytes.
  s.insert(1, nullptr, 14);  // zeros
  EXPECT_EQ(s.size(), 17u);
  EXPECT_EQ(s.capacity(), 32u);
  EXPECT_EQ(s.begin()[1], '\0');
  s.remove(1, 14);
  EXPECT_EQ(std::string(s.begin(), s.size()), "abc");
  EXPECT_EQ(s.capacity(), 32u) << "never shrinks";
  // The copy owns its own buffer, so inserting into it must leave s at 3 bytes.
  StringSlice copy = s;
  copy.insert(3, "d", 1);
  EXPECT_EQ(s.size(), 3u);
  StringSlice moved = std::move(copy);
  EXPECT_EQ(copy.size(), 0u);
  EXPECT_EQ(copy.begin(), nullptr);
  EXPECT_EQ(std::string(moved.begin(), moved.size()), "abcd");
  s.remove(10, 5);  // past the end: nothing
  EXPECT_EQ(s.size(), 3u);
}

TEST(EditorTest, AnEmptyEditorIsOneEmptyLine) {
  Editor e;
  e.setFont(dejaVu());
  e.reshapeAll();
  ASSERT_EQ(e.lineCount(), 1u);
  // A paragraph of n bytes has n + 1 cells. The extra one is the caret's place after the last
  // byte, so it exists even with no text.
  ASSERT_EQ(e.lines()[0].fCursorPos.size(), 1u);
  EXPECT_EQ(e.lines()[0].fCursorPos[0].fLeft, 0);
  EXPECT_GT(e.getHeight(), 0);
  EXPECT_EQ(e.getLocation({0, 0}).fLeft, -1);
}

TEST(EditorTest, InsertSplitsAtLineFeedsRemoveJoinsAndCopyJoinsWithFeeds) {
  Editor e;
  e.setFont(dejaVu());
  P at = e.insert({0, 0}, "a\nb\n", 4);
  EXPECT_EQ(at, (P{4, 0})) << "the split is not accounted for";
  // Line feeds are separators and are not stored in a paragraph; the trailing one opens an empty
  // third paragraph.
  ASSERT_EQ(e.lineCount(), 3u);
  EXPECT_EQ(text(e, 0), "a");
  EXPECT_EQ(text(e, 1), "b");
  EXPECT_EQ(text(e, 2), "");
  EXPECT_EQ(e.insert({1, 1}, "\xFF", 1), (P{1, 1})) << "invalid UTF-8 changes nothing";
  EXPECT_EQ(e.insert({0, 0}, "", 0), (P{0, 0}));

  Editor f = withText("one\ntwo\nthree");
  // Without a destination, copy only counts: 2 + 1 + 3 + 1 + 2 = 9, with one byte for each joining
  // feed. The next call, given its ends in reverse order, fills a buffer of that size.
  EXPECT_EQ(f.copy({1, 0}, {2, 2}), 9u);  // "ne\ntwo\nth"
  std::string copied(9, '?');
  EXPECT_EQ(f.copy({2, 2}, {1, 0}, copied.data()), 9u);
  EXPECT_EQ(copied, "ne\ntwo\nth");
  EXPECT_EQ(f.copy({1, 0}, {1, 0}), 0u);
  // What is left of both end paragraphs is joined: "o" from the first and "ree" from the third.
  EXPECT_EQ(f.remove({2, 2}, {1, 0}), (P{1, 0}));
  ASSERT_EQ(f.lineCount(), 1u);
  EXPECT_EQ(text(f, 0), "oree");
  // Stale positions are normalised: a paragraph past the end is the end of the last one.
  EXPECT_EQ(f.move(M::kNowhere, {0, 99}), (P{4, 0}));
  EXPECT_EQ(f.move(M::kNowhere, {99, 0}), (P{4, 0}));
}

TEST(EditorTest, MovesByCodePointsWordsAndVisualLines) {
  // Paragraph 0 holds 6 bytes: two letters, a space at 2 and a three-byte character at 3 to 5, so
  // its end is byte 6.
  Editor e = withText("ab \xE4\xB8\xAD\ncd ef");
  EXPECT_EQ(e.move(M::kRight, {3, 0}), (P{6, 0})) << "over the three bytes of one character";
  EXPECT_EQ(e.move(M::kLeft, {6, 0}), (P{3, 0}));
  EXPECT_EQ(e.move(M::kNowhere, {4, 0}), (P{3, 0})) << "inside a character steps back to its start";
  EXPECT_EQ(e.move(M::kRight, {6, 0}), (P{0, 1}));
  EXPECT_EQ(e.move(M::kLeft, {0, 1}), (P{6, 0}));
  EXPECT_EQ(e.move(M::kLeft, {0, 0}), (P{0, 0}));
  EXPECT_EQ(e.move(M::kRight, {5, 1}), (P{5, 1}));
  // Word moves: inside the last word to the paragraph end, from the end to the next start.
  EXPECT_EQ(e.move(M::kWordRight, {4, 1}), (P{5, 1}));
  EXPECT_EQ(e.move(M::kWordRight, {6, 0}), (P{0, 1}));
  EXPECT_EQ(e.move(M::kWordRight, {0, 1}), (P{2, 1}));
  EXPECT_EQ(e.move(M::kWordLeft, {5, 1}), (P{3, 1}));
  // Up on the first line of the first paragraph keeps the byte; Down on the last goes to the end.
  EXPECT_EQ(e.move(M::kUp, {1, 0}), (P{1, 0}));
  EXPECT_EQ(e.move(M::kDown, {1, 1}), (P{5, 1}));
  EXPECT_EQ(e.move(M::kDown, {1, 0}), (P{1, 1}));
  EXPECT_EQ(e.move(M::kUp, {2, 1}), (P{2, 0}));
}

TEST(EditorTest, WrappedParagraphsMoveAndHitByVisualLine) {
  SkFont font = dejaVu();
  // The measured string includes the trailing space, so one word fits with it but a second does
  // not.
  int word = int(std::ceil(font.measureText("wwww ", 5, SkTextEncoding::kUTF8)));
  Editor e = withText("wwww wwww wwww", word + 2);  // one word a line
  const auto& line = e.lines()[0];
  // Only the inner breaks are listed; the last visual line ends at the text size, 14.
  ASSERT_EQ(line.fLineEndOffsets, (std::vector<size_t>{5, 10}));
  EXPECT_EQ(e.getHeight(), line.fHeight);
  EXPECT_EQ(e.move(M::kHome, {7, 0}), (P{5, 0}));
  // End stops at 9, before the space, because byte 10 already belongs to the next visual line.
  EXPECT_EQ(e.move(M::kEnd, {7, 0}), (P{9, 0}));
  EXPECT_EQ(e.move(M::kEnd, {12, 0}), (P{14, 0}));
  // The second line starts at byte 5, so column 1 of the first line lands on 5 + 1 = 6.
  EXPECT_EQ(e.move(M::kDown, {1, 0}), (P{6, 0}));
  EXPECT_EQ(e.move(M::kUp, {11, 0}), (P{6, 0}));
  EXPECT_EQ(e.move(M::kUp, {1, 0}), (P{1, 0}));
  // A point right of the first visual line, over no character: the end of the whole paragraph.
  SkRect first = e.getLocation({0, 0});
  P beside = e.getPosition({word + 1, int(first.centerY())});
  EXPECT_EQ(beside, (P{14, 0}));
  P onChar = e.getPosition({1, int(first.centerY())});
  EXPECT_EQ(onChar, (P{0, 0}));
  EXPECT_TRUE(e.getPosition({-5, int(first.centerY())}).isNone()) << "outside every paragraph's band";
}

TEST(EditorTest, AMultiByteClusterHasOneCellAtItsFirstByte) {
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \xAD escape.
  Editor e = withText("a\xE4\xB8\xAD" "b");
  const auto& cells = e.lines()[0].fCursorPos;
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_FALSE(SkPlainTextEditor::IsUnsetRect(cells[1]));
  EXPECT_TRUE(SkPlainTextEditor::IsUnsetRect(cells[2]));
  EXPECT_TRUE(SkPlainTextEditor::IsUnsetRect(cells[3]));
  EXPECT_GT(cells[4].fLeft, cells[1].fLeft);
  EXPECT_EQ(e.getPosition({int(cells[1].centerX()), int(cells[1].centerY())}), (P{1, 0}));
  // A ligature-like cluster of several code points splits its width among them.
  std::vector<SkRect> bounds(3, SkRect::MakeLTRB(-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX));
  // The two code points start at bytes 0 and 1 and share one cluster's width equally; byte 2 only
  // continues the accent, so it stays unset.
  auto shape = SkPlainTextEditor::Shape("e\xCC\x81x", 4, dejaVu(), "en", 1000);  // e + combining acute, x
  ASSERT_EQ(shape.glyphBounds.size(), 5u);
  EXPECT_FALSE(SkPlainTextEditor::IsUnsetRect(shape.glyphBounds[0]));
  EXPECT_FALSE(SkPlainTextEditor::IsUnsetRect(shape.glyphBounds[1]));
  EXPECT_TRUE(SkPlainTextEditor::IsUnsetRect(shape.glyphBounds[2]));
  EXPECT_NEAR(shape.glyphBounds[0].width(), shape.glyphBounds[1].width(), 1e-3);
}

TEST(EditorTest, WordMovesAfterAnEditReadFreshBoundaries) {
  Editor e = withText("ab");
  e.insert({2, 0}, " cd ef", 6);  // no reshape in between
  EXPECT_EQ(e.move(M::kWordLeft, {8, 0}), (P{6, 0}));
  EXPECT_EQ(e.move(M::kWordRight, {0, 0}), (P{2, 0}));
  // The feed at the start leaves an empty paragraph 0 and pushes the whole text into paragraph 1,
  // where Down must find it without a reshape.
  e.insert({0, 0}, "\n", 1);
  EXPECT_EQ(e.move(M::kDown, {0, 0}), (P{0, 1}));
}

TEST(EditorTest, PaintDrawsOnlyOpaqueBackgroundsAndCarets) {
  Editor e = withText("hi");
  // Each call paints onto a fresh canvas, so counts do not add up from one step to the next,
  // although changes to o do carry over.
  auto count = [&](Editor::PaintOpts o, const char* name) {
    gfx::testing::RecordingCanvas canvas(200, 100);
    e.paint(&canvas, o);
    int n = 0;
    for (const auto& c : canvas.calls()) n += c.name == name;
    return n;
  };
  Editor::PaintOpts o;
  o.cursor = {1, 0};
  EXPECT_EQ(count(o, "drawPath"), 1) << "the caret";
  EXPECT_EQ(count(o, "drawTextBlob"), 1);
  o.cursorColor.fA = 0.99f;
  EXPECT_EQ(count(o, "drawPath"), 0);
  o.backgroundColor = {1, 1, 1, 1};
  EXPECT_EQ(count(o, "drawPath"), 1) << "the background";
  o.backgroundColor.fA = 0.5f;
  EXPECT_EQ(count(o, "drawPath"), 0);
  // The ends are given backwards on purpose; the range still covers both characters. Caret and
  // background are already not drawn, so both paths are selection cells.
  o.selectionBegin = {2, 0};
  o.selectionEnd = {0, 0};
  EXPECT_EQ(count(o, "drawPath"), 2) << "a cell for each selected character";
  // An empty selection draws no cells, which leaves the composition underlines as the only paths.
  o.selectionBegin = o.selectionEnd;
  o.compositionBegin = {0, 0};
  o.compositionEnd = {2, 0};
  EXPECT_EQ(count(o, "drawPath"), 2) << "an underline under each character";
  e.paint(nullptr, o);  // lays out only
}

}  // namespace
