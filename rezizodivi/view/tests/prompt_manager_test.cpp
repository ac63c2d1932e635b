/*
 * Checks the labels that name the user behind an element. requestPrompt() ties a pooled label to
 * the user read from the element, and checkStale() then brings the labels up to date, ends expired
 * entries and answers whether a repaint is due. A user has one entry at a time, found with
 * prompterOf(). Virtual time lets the tests check the 3000 ms life to the millisecond.
 */
#include "rezizodivi/view/prompt_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/rtcbase/virtual_clock.h"
#include "rezizodivi/svg/sk_svg_paragraph.h"
#include "rezizodivi/view/name_label.h"

namespace {

using Json = SVGModel::Json;
using std::chrono::milliseconds;

class Page : public SVGModel {
 public:
  Page() {
    static const char kText[] = "<svg id=\"/0\"/>";
    // The length leaves out the terminating zero, which is not part of the XML.
    makeDOM(kText, sizeof(kText) - 1, nullptr, nullptr);
  }
  sk_sp<SkSVGNode> rect(const std::string& id, float x, float y, float w = 40, float h = 30) {
    sk_sp<SkSVGNode> e = createElement("rect", Json{{"id", id}, {"x", x}, {"y", y}, {"width", w}, {"height", h}});
    fRoot->appendChild(e);
    return e;
  }
};

// An unset display counts as not shown, and testing isValue first avoids reading a value that is
// not there.
bool shown(const std::shared_ptr<PromptManager::Prompter>& p) {
  const auto& d = p->label()->presentationAttributes().fDisplay;
  return d.isValue() && *d == SkSVGDisplay::kInline;
}

// The cast is unchecked and relies on the label node being a paragraph.
const SkSVGParagraph& paragraph(const std::shared_ptr<PromptManager::Prompter>& p) {
  return *static_cast<const SkSVGParagraph*>(p->label().get());
}

class PromptManagerTest : public ::testing::Test {
 protected:
  void advance(int ms) { clock.Advance(milliseconds(ms)); }

  rtc::VirtualClock clock;
  Page page;
  PromptManager prompts;
};

TEST_F(PromptManagerTest, TheLabelJumpsToTheUsersNextElementAndExpiresAfterItsRequest) {
  auto a = page.rect("/0/1_1@u1@Alice", 100, 100);
  auto b = page.rect("/0/1_2@u1@Alice", 200, 150);
  prompts.requestPrompt(a);
  EXPECT_TRUE(prompts.checkStale());
  auto labelA = prompts.prompterOf("u1");
  ASSERT_TRUE(labelA);
  EXPECT_TRUE(shown(labelA));
  EXPECT_STREQ(paragraph(labelA).getContent().c_str(), "Alice");
  // The lower edge 11 units above the corner, the left edge one unit left of it.
  const SkRect box = paragraph(labelA).editor()->getTightBounds();
  // The element's corner is at (100, 100), so the left edge is 100 - 1 = 99 and the lower edge 100
  // - 11 = 89.
  EXPECT_EQ(box.fLeft, 99);
  EXPECT_NEAR(box.fBottom, 89, 1);

  advance(1000);
  prompts.requestPrompt(b);
  // The request itself hides and unlocks the user's old label, before any checkStale().
  EXPECT_FALSE(shown(labelA));
  EXPECT_FALSE(labelA->locked());
  auto labelB = prompts.prompterOf("u1");
  EXPECT_EQ(labelB->target(), b);
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_TRUE(shown(labelB));
  EXPECT_EQ(paragraph(labelB).editor()->getTightBounds().fLeft, 199);

  // Counted from the request for b, not from the one for a: at 2999 ms the entry still lives, and
  // one more millisecond ends it.
  advance(2999);
  EXPECT_FALSE(prompts.checkStale());
  EXPECT_TRUE(prompts.prompterOf("u1"));
  advance(1);
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_FALSE(prompts.prompterOf("u1"));
  EXPECT_FALSE(shown(labelB));
  EXPECT_FALSE(prompts.checkStale());
}

TEST_F(PromptManagerTest, RepeatedRequestsDoNotExtendTheLifeAndFreedLabelsAreReused) {
  auto a = page.rect("/0/1_1@u1@Alice", 10, 10);
  prompts.requestPrompt(a);
  prompts.checkStale();
  advance(1000);
  prompts.requestPrompt(a);
  EXPECT_TRUE(prompts.checkStale());  // the request asks for one repaint
  // The first request was at 0 and the repeat at 1000, so this reaches 2999 and the next step
  // 3000. Had the repeat restarted the count, the entry would last until 4000.
  advance(1999);
  EXPECT_FALSE(prompts.checkStale());
  advance(1);
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_FALSE(prompts.prompterOf("u1"));

  auto b = page.rect("/0/1_2@u2@Bob", 60, 10);
  prompts.requestPrompt(b);
  // The label freed by u1 now serves u2, so the pool has not grown. With that one taken, the next
  // request for u1 needs a second label, "prompt1".
  EXPECT_EQ(prompts.pool().size(), 1u);
  EXPECT_STREQ(prompts.prompterOf("u2")->label()->getId().c_str(), "prompt0");
  prompts.requestPrompt(a);
  EXPECT_STREQ(prompts.prompterOf("u1")->label()->getId().c_str(), "prompt1");
  // After expiry a new request starts a full life of its own, so u1 is still present 2999 ms
  // later.
  advance(2999);
  EXPECT_TRUE(prompts.prompterOf("u1"));
}

TEST_F(PromptManagerTest, TwoUsersGetTwoLabelsInTheirColours) {
  auto a = page.rect("/0/1_1@u1@Alice", 10, 10);
  auto b = page.rect("/0/1_2@u2@鲍勃", 60, 60);
  prompts.requestPrompt(a);
  prompts.requestPrompt(b);
  prompts.checkStale();
  auto la = prompts.prompterOf("u1"), lb = prompts.prompterOf("u2");
  ASSERT_TRUE(la && lb);
  EXPECT_NE(la, lb);
  // The background depends on the user's name alone, so the test can work out the same colour from
  // it.
  EXPECT_EQ(paragraph(la).editor()->paintOptions().backgroundColor.toSkColor(),
            overlays::randomColor(SkString("Alice")));
  EXPECT_EQ(paragraph(lb).editor()->paintOptions().backgroundColor.toSkColor(),
            overlays::randomColor(SkString("鲍勃")));
}

TEST_F(PromptManagerTest, NoPromptPositionShowsNothingButTheEntryLives) {
  // A rectangle of zero width offers no place for a label. The user's entry still runs its 3000
  // ms, and its end asks for a repaint though nothing was visible.
  auto flat = page.rect("/0/1_1@u1@Alice", 10, 10, 0, 30);
  prompts.requestPrompt(flat);
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_FALSE(shown(prompts.prompterOf("u1")));
  EXPECT_FALSE(prompts.checkStale());
  advance(2999);
  prompts.checkStale();
  EXPECT_TRUE(prompts.prompterOf("u1"));
  advance(1);
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_FALSE(prompts.prompterOf("u1"));
}

TEST_F(PromptManagerTest, TheModifierNamesTheUserElseTheCreator) {
  auto a = page.rect("/0/1_1@u1@Alice", 10, 10);
  // The modifier takes precedence over the user in the id, so the entry is filed under u9 and none
  // appears for u1.
  a->setModifier(SkString("u9@Carol"));
  prompts.requestPrompt(a);
  prompts.checkStale();
  ASSERT_TRUE(prompts.prompterOf("u9"));
  EXPECT_FALSE(prompts.prompterOf("u1"));
  EXPECT_STREQ(paragraph(prompts.prompterOf("u9")).getContent().c_str(), "Carol");

  auto b = page.rect("/0/1_2@u2@Bob", 60, 10);
  b->setModifier(SkString("nobody"));  // no "@": an empty user
  prompts.requestPrompt(b);
  EXPECT_TRUE(prompts.prompterOf(""));
  // A null element has to be tolerated; returning without a crash is all that is asked here.
  prompts.requestPrompt(nullptr);
}

TEST_F(PromptManagerTest, AMovingElementMovesItsLabel) {
  auto a = page.rect("/0/1_1@u1@Alice", 10, 10);
  prompts.requestPrompt(a);
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_FALSE(prompts.checkStale());
  // No new request is made: checkStale() itself notices the move, asks for one repaint and puts
  // the left edge at 50 - 1 = 49.
  a->setAttribute("x", "50");
  EXPECT_TRUE(prompts.checkStale());
  EXPECT_EQ(paragraph(prompts.prompterOf("u1")).editor()->getTightBounds().fLeft, 49);
  EXPECT_FALSE(prompts.checkStale());
}

}  // namespace
