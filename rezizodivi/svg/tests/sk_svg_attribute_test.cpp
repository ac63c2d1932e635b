/*
 * Sets presentation and node attributes by name on a minimal node and reads back the record that
 * holds them. Each property in that record carries a state (unspecified, inherit or a value)
 * beside the value itself, and the tests follow both through parsing, refusal, overwriting and
 * copying between nodes. The initial record is checked as well, including the properties it leaves
 * without a value.
 */
#include "rezizodivi/svg/sk_svg_attribute.h"

#include <gtest/gtest.h>

#include "rezizodivi/svg/sk_svg_node.h"
#include "rezizodivi/svg/tests/log_capture.h"

namespace {

using State = SkSVGPropertyState;

// The smallest concrete node: it carries the rect tag but none of a rectangle's own behaviour, so
// the tests see just what the base classes do with an attribute. The constructor is private, so
// instances are made through Make and are owned by an sk_sp from the start.
class Leaf final : public SkSVGTransformableNode {
 public:
  static sk_sp<Leaf> Make() { return sk_sp<Leaf>(new Leaf()); }

 private:
  Leaf() : SkSVGTransformableNode(SkSVGTag::kRect) {}
};

// A fresh node starts with values for exactly those properties that are not taken from the parent,
// among them stop, flood and lighting colours. The rest stay unspecified until set.
TEST(SkSVGPresentationAttributesTest, NewNodeHoldsOnlyTheSixUninheritedValues) {
  auto n = Leaf::Make();
  // A reference to the node's live record, so attributes set later show through it.
  const auto& p = n->presentationAttributes();
  EXPECT_TRUE(n->parseAndSetAttribute("fill", "red"));
  ASSERT_TRUE(p.fFill.isValue());
  EXPECT_EQ(p.fFill->type(), SkSVGPaint::Type::kColor);
  EXPECT_EQ(p.fFill->color().color(), 0xFFFF0000u);
  EXPECT_EQ(p.fStroke.getState(), State::kUnspecified);
  EXPECT_EQ(p.fOpacity.getState(), State::kUnspecified);
  EXPECT_EQ(p.fFontFamily.getState(), State::kUnspecified);
  EXPECT_EQ(*p.fStopColor, SkSVGColor(0xFF000000));
  EXPECT_EQ(*p.fStopOpacity, 1);
  EXPECT_EQ(*p.fFloodColor, SkSVGColor(0xFF000000));
  EXPECT_EQ(*p.fFloodOpacity, 1);
  EXPECT_EQ(*p.fLightingColor, SkSVGColor(0xFFFFFFFF));
  EXPECT_EQ(*p.fVectorEffect, SkSVGVectorEffect::kNone);
}

// The returned flag tells whether the value was stored. For presentation properties the exact word
// inherit is handled before the value grammar: a leading blank or a capital sends the text to the
// grammar, which refuses it for fill. For id the same word is an ordinary string, and for zorder
// it is a bad integer. Number properties take the leading number and ignore the rest, without a
// range check, so an opacity of 1.5 is stored.
TEST(SkSVGPresentationAttributesTest, DispatcherCases) {
  struct Case {
    const char* name;
    const char* value;
    bool stored;
  } cases[] = {
      {"fill", "inherit", true},     {"fill", " inherit", false},  {"fill", "Inherit", false},
      {"opacity", "inherit", true},  {"opacity", "1.5", true},     {"opacity", "0.5;garbage", true},
      {"stroke-width", "2px", true}, {"stroke-width", "2 px", true}, {"stroke-width", "wide", false},
      {"zorder", "12", true},        {"zorder", "12abc", true},    {"zorder", "abc", false},
      {"zorder", "+5", true},        {"version", "-3", true},      {"zorder", "inherit", false},
      {"id", "", false},             {"modifier", "", false},      {"id", " a ", true},
      {"id", "inherit", true},       {"color", "currentColor", false}, {"stop-color", "currentColor", true},
      {"font-family", "", true},     {"fill", "", false},          {"stroke-linecap", "", false},
      {"font-weight", "bolder", true}, {"vector-effect", "non-rotation", true},
      {"vector-effect", "non-scaling-stroke non-rotation", false}, {"stroke-color", "red", false},
      {"clip-path", "url(#c)", true}, {"clip-path", "url(#c) x", false}, {"display", "none", true},
      {"stroke-dasharray", "5 10", true}, {"text-anchor", "middle", true}, {"visibility", "hidden", true},
      {"color-interpolation-filters", "sRGB", true}, {"flood-opacity", "0.3", true}, {"mask", "none", true},
  };
  for (const auto& c : cases) {
    // A new node for each row, so no row depends on what an earlier one stored.
    auto n = Leaf::Make();
    EXPECT_EQ(n->parseAndSetAttribute(c.name, c.value), c.stored) << c.name << "=" << c.value;
  }
}

// One node takes all the assignments in turn, so the order matters: later checks show how a new
// value, a refusal or inherit acts on what was there before.
TEST(SkSVGPresentationAttributesTest, StoredValues) {
  auto n = Leaf::Make();
  const auto& p = n->presentationAttributes();
  ASSERT_TRUE(n->parseAndSetAttribute("fill", "inherit"));
  EXPECT_EQ(p.fFill.getState(), State::kInherit);
  // An inherited property holds no value, so code must look at the state or use the nullable
  // getter before dereferencing.
  EXPECT_EQ(p.fFill.getMaybeNull(), nullptr);
  ASSERT_TRUE(n->parseAndSetAttribute("opacity", "0.5;garbage"));
  EXPECT_EQ(*p.fOpacity, 0.5f);
  ASSERT_TRUE(n->parseAndSetAttribute("opacity", "inherit"));
  EXPECT_EQ(p.fOpacity.getState(), State::kInherit);
  ASSERT_TRUE(n->parseAndSetAttribute("stroke-width", "2px"));
  EXPECT_EQ(*p.fStrokeWidth, SkSVGLength(2, SkSVGLength::Unit::kPX));
  EXPECT_FALSE(n->parseAndSetAttribute("stroke-width", "wide"));
  EXPECT_EQ(*p.fStrokeWidth, SkSVGLength(2, SkSVGLength::Unit::kPX)) << "a refused value keeps the old one";
  ASSERT_TRUE(n->parseAndSetAttribute("stroke-width", "2 px"));
  // The blank cuts off the unit, so the earlier 2px is replaced by a unitless 2 rather than kept.
  EXPECT_EQ(*p.fStrokeWidth, SkSVGLength(2));

  ASSERT_TRUE(n->parseAndSetAttribute("zorder", "12abc"));
  EXPECT_EQ(n->getZOrder(), 12);
  ASSERT_TRUE(n->parseAndSetAttribute("version", "-3"));
  EXPECT_EQ(n->getVersion(), -3);
  ASSERT_TRUE(n->parseAndSetAttribute("id", " a "));
  EXPECT_STREQ(n->getId().c_str(), " a ");
  ASSERT_TRUE(n->parseAndSetAttribute("modifier", "inherit"));
  EXPECT_STREQ(n->getModifier().c_str(), "inherit");

  ASSERT_TRUE(n->parseAndSetAttribute("stop-color", "currentColor"));
  EXPECT_EQ(p.fStopColor->type(), SkSVGColor::Type::kCurrentColor);
  ASSERT_TRUE(n->parseAndSetAttribute("font-family", "inherit"));
  EXPECT_EQ(p.fFontFamily.getState(), State::kInherit) << "the state, not the family kind";
  ASSERT_TRUE(n->parseAndSetAttribute("font-family", ""));
  // An empty family is a real value and ends the inherit state; for fill or stroke-linecap an
  // empty text is refused.
  EXPECT_STREQ(p.fFontFamily->family().c_str(), "");
  ASSERT_TRUE(n->parseAndSetAttribute("font-weight", "bolder"));
  EXPECT_EQ(p.fFontWeight->type(), SkSVGFontWeight::Type::kBolder);
  ASSERT_TRUE(n->parseAndSetAttribute("vector-effect", "non-rotation"));
  EXPECT_EQ(int(*p.fVectorEffect), 3);
}

// The initial record is where inheritance starts, so the inherited properties checked here all
// have a value in it.
TEST(SkSVGPresentationAttributesTest, InitialRecordAndCopies) {
  auto init = SkSVGPresentationAttributes::MakeInitial();
  EXPECT_EQ(init.fFill->type(), SkSVGPaint::Type::kNone);
  EXPECT_EQ(init.fStroke->type(), SkSVGPaint::Type::kNone);
  EXPECT_EQ(*init.fStrokeLineCap, SkSVGLineCap::kRound);
  EXPECT_EQ(init.fStrokeLineJoin->type(), SkSVGLineJoin::Type::kRound);
  EXPECT_STREQ(init.fFontFamily->family().c_str(), "PingFang");
  EXPECT_EQ(*init.fFontSize, SkSVGFontSize(SkSVGLength(24)));
  EXPECT_EQ(init.fFontWeight->type(), SkSVGFontWeight::Type::kNormal);
  EXPECT_EQ(*init.fColorInterpolationFilters, SkSVGColorspace::kLinearRGB);
  EXPECT_EQ(*init.fStrokeMiterLimit, 4);
  // These four have no initial value, so a reader of the initial record must allow for the
  // unspecified state instead of dereferencing them.
  for (SkSVGPropertyState s : {init.fOpacity.getState(), init.fClipPath.getState(), init.fMask.getState(),
                               init.fFilter.getState()})
    EXPECT_EQ(s, State::kUnspecified);

  auto a = Leaf::Make();
  ASSERT_TRUE(a->parseAndSetAttribute("vector-effect", "non-scaling-stroke"));
  ASSERT_TRUE(a->parseAndSetAttribute("stroke", "inherit"));
  auto b = Leaf::Make();
  ASSERT_TRUE(b->parseAndSetAttribute("stroke", "blue"));
  ASSERT_TRUE(b->parseAndSetAttribute("fill", "red"));
  // Shares the node with b, so what is copied through this pointer can be read back from b.
  sk_sp<SkSVGNode> target = b;
  // The copy replaces the target's record as a whole instead of merging: the blue stroke gives way
  // to inherit, and the red fill is lost because the source never set one.
  a->copyAttributes(target);
  const auto& p = b->presentationAttributes();
  EXPECT_EQ(*p.fVectorEffect, SkSVGVectorEffect::kNonScalingStroke);
  EXPECT_EQ(p.fStroke.getState(), State::kInherit);
  EXPECT_EQ(p.fStroke.getMaybeNull(), nullptr) << "no value in the source, none in the target";
  EXPECT_EQ(p.fFill.getState(), State::kUnspecified);
}

}  // namespace
