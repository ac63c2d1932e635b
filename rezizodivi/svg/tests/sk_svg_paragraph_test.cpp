/*
 * Drives the paragraph element through attributes, rendering and editor lending, and checks
 * positions, sizes and return values. A Page parses one paragraph inside an 800 by 600 svg, keeps
 * the document alive and records what each render draws. Attribute changes are stored at once, but
 * the text editor picks up a new font at the next render, so several tests look both before and
 * after one. The lending test gets its editor from takeOverEditor before anything has been
 * rendered.
 */
#include "rezizodivi/svg/sk_svg_paragraph.h"

#include <gtest/gtest.h>

#include "rezizodivi/svg/tests/image_fixture.h"
#include "rezizodivi/svg/tests/render_fixture.h"

namespace {

using gfx::testing::RecordingCanvas;

struct Page {
  sk_sp<SkSVGDOM> dom;
  // Points into the tree that dom owns, so it is valid only while dom keeps that node.
  SkSVGParagraph* box = nullptr;
  explicit Page(const std::string& attrs) {
    dom = svgtest::parseWithResources("<svg id=\"p\" width=\"800\" height=\"600\"><paragraph id=\"t\" font-family=\"DejaVu Sans\" " +
                                      attrs + "/></svg>");
    box = static_cast<SkSVGParagraph*>(dom->findNodeById("t")->get());
  }
  std::vector<gfx::testing::RecordedCall> render() {
    RecordingCanvas canvas(800, 600);
    dom->render(&canvas);
    return canvas.calls();
  }
  SkSVGRenderContext* context() {
    // Both objects are members so that they outlive the raw pointer handed back. A second call
    // replaces them, which leaves a pointer from an earlier call dangling. Since ctx is declared
    // last it is destroyed first, before the length and presentation contexts it was built from.
    lctx = std::make_unique<SkSVGLengthContext>(SkSize::Make(800, 600));
    ctx = std::make_unique<SkSVGRenderContext>(nullptr, dom->fontMgr(), dom->resourceProvider(), dom->idMap(), *lctx,
                                               pctx, SkSVGRenderContext::OBBScope{});
    return ctx.get();
  }
  std::unique_ptr<SkSVGLengthContext> lctx;
  SkSVGPresentationContext pctx;
  std::unique_ptr<SkSVGRenderContext> ctx;
};

// The origin of the text blob the box drew, on the canvas.
SkPoint textOrigin(const std::vector<gfx::testing::RecordedCall>& calls) {
  for (const auto& c : calls)
    if (c.name == "drawTextBlob") return c.matrix.mapXY(c.rect.fLeft, c.rect.fTop);
  // No blob was drawn. The tests expect positive positions, so this value cannot pass for a real
  // origin.
  return {-1, -1};
}

TEST(SkSVGParagraphTest, OneMarginAloneMovesTheTextButNotTheDefaults) {
  Page page("x=\"100\" y=\"50\" width=\"300\" margin-x=\"20\" content=\"hi\"");
  auto calls = page.render();
  // Drawing takes the two margins separately: x is 100 + 20 from margin-x, and y is 50 + 5 from
  // the default, as margin-y is unset.
  EXPECT_EQ(textOrigin(calls), SkPoint::Make(120, 55));
  SkSize min = page.box->minimumSize();
  const int* editorMin = page.box->editor()->getMinimumSize();
  EXPECT_EQ(min, SkSize::Make(editorMin[0] + 16.f, editorMin[1] + 10.f)) << "8 and 5 unless both margins are set";
  SkSVGLengthContext lctx(SkSize::Make(800, 600));
  // Unlike the drawn text, the prompt position ignores a lone margin-x: 100 + 8, not 100 + 20.
  // Once margin-y is set too, both values count, giving (120, 52) and a minimum size grown by 2 *
  // 20 and 2 * 2.
  EXPECT_EQ(page.box->promptPosition(lctx), SkPoint::Make(108, 55));
  page.box->setAttribute("margin-y", "2");
  EXPECT_EQ(page.box->promptPosition(lctx), SkPoint::Make(120, 52));
  EXPECT_EQ(page.box->minimumSize(), SkSize::Make(editorMin[0] + 40.f, editorMin[1] + 4.f));
}

TEST(SkSVGParagraphTest, FontChangesReconfigureAtTheNextRender) {
  Page page("x=\"0\" y=\"0\" width=\"30\" font-size=\"10\" content=\"A\"");
  page.render();
  auto editor = page.box->editor();
  int before = editor->getMinimumSize()[1];
  EXPECT_FLOAT_EQ(editor->editor().font().getSize(), 10);
  EXPECT_TRUE(page.box->setAttribute("font-size", "40"));
  EXPECT_FLOAT_EQ(editor->editor().font().getSize(), 10) << "not before the next render";
  page.render();
  EXPECT_EQ(page.box->editor(), editor) << "the same editor, reconfigured";
  EXPECT_FLOAT_EQ(editor->editor().font().getSize(), 40);
  EXPECT_GT(editor->getMinimumSize()[1], before);
  // The requested width of 30 is no upper limit: the box is at least as wide as the editor's
  // minimum plus the default margin of 8 on both sides.
  EXPECT_GE(page.box->canvasCoordsBBox().width(), float(16 + editor->getMinimumSize()[0]));
}

TEST(SkSVGParagraphTest, OwnAttributesAreStoredButAnswerFalse) {
  Page page("x=\"10\"");
  EXPECT_FALSE(page.box->setAttribute("margin-x", "12"));
  ASSERT_TRUE(page.box->getMarginX().isValid());
  EXPECT_EQ(page.box->getMarginX()->value(), 12);
  EXPECT_FALSE(page.box->setAttribute("font-color", "red"));
  EXPECT_EQ(page.box->getFontColor(), SK_ColorRED);
  // A colour that does not parse leaves the earlier red in place. The return value cannot tell the
  // two cases apart, since it is false for the valid colour as well.
  EXPECT_FALSE(page.box->setAttribute("font-color", "no-colour"));
  EXPECT_EQ(page.box->getFontColor(), SK_ColorRED);
  EXPECT_TRUE(page.box->setAttribute("x", "30")) << "the common table takes x again";
  EXPECT_EQ(page.box->getX().value(), 30);
  EXPECT_FALSE(page.box->setAttribute("content", "a&#x0020;b"));
  // The character reference is kept as written; storing the content does not decode it.
  EXPECT_STREQ(page.box->getContent().c_str(), "a&#x0020;b");
  page.box->removeAttribute("margin-x");
  EXPECT_TRUE(page.box->getMarginX().isValid()) << "only content can be removed";
  page.box->setAttribute("content", "");  // an empty value removes
  EXPECT_TRUE(page.box->getContent().isEmpty());
}

TEST(SkSVGParagraphTest, LendingTheEditorKeepsItsTextAndCaret) {
  Page page("x=\"0\" y=\"0\" width=\"300\"");
  auto borrowed = page.box->takeOverEditor(*page.context());
  ASSERT_TRUE(borrowed);
  EXPECT_TRUE(borrowed->isFocused());
  // The box keeps its own reference while the editor is lent, so the two owners are the box and
  // the borrower.
  EXPECT_EQ(borrowed.use_count(), 2);
  borrowed->onTextInput("ab");
  ASSERT_TRUE(borrowed->isContentChanged());
  auto caret = borrowed->caret();
  // The page writes the editor's content back; rendering it does not reset the editor.
  page.box->setAttribute("content", borrowed->content().c_str());
  page.render();
  EXPECT_EQ(borrowed->caret(), caret);
  // Giving back clears the caller's pointer and takes the focus away, so the checks that follow go
  // through the box's own reference.
  SkRect tight = page.box->giveBackEditor(borrowed);
  EXPECT_FALSE(borrowed);
  EXPECT_FALSE(page.box->editor()->isFocused());
  EXPECT_GT(tight.width(), 0);
  page.box->removeAttribute("content");
  page.render();
  EXPECT_EQ(page.box->editor()->editor().lines()[0].fText.size(), 0u) << "removing content empties the box";
  auto again = page.box->takeOverEditor(*page.context());
  EXPECT_EQ(page.box->giveBackEditor(again), SkRect::MakeLTRB(0, 0, 0, 0));
}

TEST(SkSVGParagraphTest, AClonePaintsTheSameWithItsOwnEditor) {
  Page page("x=\"40\" y=\"30\" width=\"200\" margin-x=\"4\" margin-y=\"3\" font-color=\"#00ff00\" content=\"hey\"");
  auto calls = page.render();
  sk_sp<SkSVGNode> clone = page.box->cloneNode();
  auto* copy = static_cast<SkSVGParagraph*>(clone.get());
  // A clone starts without an editor and gets one when it is rendered as part of the tree.
  EXPECT_FALSE(copy->editor());
  page.dom->getRoot()->appendChild(clone);
  auto after = page.render();
  ASSERT_TRUE(copy->editor());
  EXPECT_NE(copy->editor(), page.box->editor());
  EXPECT_EQ(copy->canvasCoordsBBox(), page.box->canvasCoordsBBox());
  int blobs = 0;
  for (const auto& c : after)
    if (c.name == "drawTextBlob") {
      ++blobs;
      EXPECT_EQ(c.paint.getColor(), 0xFF00FF00u);
      // 40 + margin 4 and 30 + margin 3. The original and the clone must both land here, hence the
      // two blobs counted below.
      EXPECT_EQ(c.matrix.mapXY(c.rect.fLeft, c.rect.fTop), SkPoint::Make(44, 33));
    }
  EXPECT_EQ(blobs, 2);
  SkSVGLengthContext lctx(SkSize::Make(800, 600));
  SkRect box = copy->canvasCoordsBBox();
  EXPECT_TRUE(copy->isMouseTarget(lctx, {box.fLeft, box.fTop}));
  // The left and top edges belong to the box, the right edge does not.
  EXPECT_FALSE(copy->isMouseTarget(lctx, {box.fRight, box.fTop}));
  EXPECT_TRUE(copy->isContainedInBBox(lctx, box));
  EXPECT_EQ(copy->canvasCoordsOutline(lctx).size(), 5u);
}

}  // namespace
