/*
 * Checks the enum text tables, the hash, the ordering and the wildcard expansion that places are
 * built on. The tests are independent and share no state. Several pin enum numbers indirectly,
 * through the hash and the order, so renumbering an enumerator shows up here as well as a changed
 * table. Values outside a table are expected to throw, not to yield a placeholder string.
 */
#include "visioninfer/lite/core/place.h"

#include <gtest/gtest.h>

#include <exception>

namespace varsok::lite_api {
namespace {

TEST(PlaceTest, TextTablesAndTheirLimits) {
  EXPECT_EQ(TargetToStr(TargetType::kOpenCL), "opencl");
  EXPECT_EQ(TargetToStr(TargetType::kImaginationNNA), "imagination_nna");
  EXPECT_EQ(TargetRepr(TargetType::kHuaweiAscendNPU), "kHuaweiAscendNPU");
  EXPECT_EQ(PrecisionToStr(PrecisionType::kFP16), "float16");
  EXPECT_EQ(PrecisionToStr(PrecisionType::kUInt8), "uint8_t");
  EXPECT_EQ(PrecisionToStr(PrecisionType::kDouble), "double");
  EXPECT_EQ(PrecisionRepr(PrecisionType::kInt16), "kInt16");
  EXPECT_EQ(DataLayoutToStr(DataLayoutType::kImageDefault), "ImageDefault");
  EXPECT_EQ(DataLayoutRepr(DataLayoutType::kImageNW), "kImageNW");
  EXPECT_EQ(ActivationTypeToStr(ActivationType::kHardSigmoid), "HardSigmoid");

  // Casts build values that no enumerator names, so the lookups must check both ends of their
  // tables, -1 included.
  EXPECT_THROW(TargetToStr(static_cast<TargetType>(16)), std::exception);
  EXPECT_THROW(TargetRepr(static_cast<TargetType>(-1)), std::exception);
  EXPECT_THROW(PrecisionToStr(static_cast<PrecisionType>(11)), std::exception);
  // The two precision tables differ in length: kUInt8 and kDouble have a string above but no repr,
  // so a caller that prints a repr must expect a throw for them.
  EXPECT_THROW(PrecisionRepr(PrecisionType::kUInt8), std::exception);
  EXPECT_THROW(PrecisionRepr(PrecisionType::kDouble), std::exception);
  EXPECT_THROW(DataLayoutRepr(static_cast<DataLayoutType>(7)), std::exception);
  for (int v : {15, 16, 17, -1}) {
    EXPECT_THROW(ActivationTypeToStr(static_cast<ActivationType>(v)), std::exception) << v;
  }
}

TEST(PlaceTest, DebugStringLeavesOutTheDeviceButHashAndOrderDoNot) {
  // The two places differ in the device alone (2 against 3). Text made by DebugString therefore
  // cannot serve as a unique key for a place.
  Place a(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 2);
  Place b(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 3);
  EXPECT_EQ(a.DebugString(), "x86/float/NCHW");
  EXPECT_EQ(b.DebugString(), "x86/float/NCHW");
  EXPECT_NE(a.hash(), b.hash());
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);
  EXPECT_EQ(
      Place(TargetType::kOpenCL, PrecisionType::kFP16, DataLayoutType::kImageDefault).DebugString(),
      "opencl/float16/ImageDefault");
}

TEST(PlaceTest, HashFollowsTheCombineSteps) {
  // Computed by hand from the combine steps: h = target, then precision,
  // layout and device each folded in.
  auto step = [](uint64_t h, uint64_t v) { return h ^ ((h << 6) + v + (h >> 2) + 0x9E3779B9ull); };
  // The enumerators enter as kHost = 1, precision kAny = 4 and layout kAny = 2. The target is the
  // seed and is not folded in itself. Device -1 is widened with its sign, so the last step adds a
  // 64-bit value with all bits set; widening it as an unsigned 32-bit number would give another
  // hash.
  Place p(TargetType::kHost, PrecisionType::kAny, DataLayoutType::kAny, -1);
  uint64_t expected = step(step(step(1, 4), 2), static_cast<uint64_t>(int64_t{-1}));
  EXPECT_EQ(p.hash(), expected);
}

TEST(PlaceTest, OrderComparesFieldsInTurnAsSignedNumbers) {
  struct Case {
    Place left, right;
    bool less;
  };
  // A later field counts just when the earlier ones tie. In the second case float precedes int8,
  // so layout kAny (2) against kNCHW (1) is not looked at; in the third the precisions tie and 2 <
  // 1 is false. The last case needs a signed comparison, as -1 taken as unsigned would sort after
  // 0.
  const Case cases[] = {
      {Place(TargetType::kHost, PrecisionType::kAny), Place(TargetType::kX86, PrecisionType::kUnk),
       true},
      {Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kAny),
       Place(TargetType::kX86, PrecisionType::kInt8, DataLayoutType::kNCHW), true},
      {Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kAny),
       Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW), false},
      {Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, -1),
       Place(TargetType::kX86, PrecisionType::kFloat, DataLayoutType::kNCHW, 0), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.left < c.right, c.less) << c.left.DebugString() << " " << c.right.DebugString();
  }
}

TEST(PlaceTest, ExpansionOfTheWildcard) {
  auto targets = ExpandValidTargets(TargetType::kAny);
  // The wildcard leaves out kHost, kAny and kUnk, so a caller who wants host as well has to add
  // it.
  EXPECT_EQ(targets.size(), 13u);
  EXPECT_EQ(targets.count(TargetType::kHost), 0u);
  EXPECT_EQ(targets.count(TargetType::kAny), 0u);
  EXPECT_EQ(targets.count(TargetType::kUnk), 0u);
  EXPECT_EQ(*targets.begin(), TargetType::kX86);
  // A value other than the wildcard expands to a set holding itself, and that goes for kUnk too.
  EXPECT_EQ(ExpandValidTargets(TargetType::kHost), std::set<TargetType>{TargetType::kHost});
  EXPECT_EQ(ExpandValidTargets(TargetType::kUnk), std::set<TargetType>{TargetType::kUnk});

  // Unlike the target set, the precision and layout sets keep kAny as a member.
  EXPECT_EQ(ExpandValidPrecisions(PrecisionType::kAny),
            (std::set<PrecisionType>{PrecisionType::kFloat, PrecisionType::kInt8,
                                     PrecisionType::kAny, PrecisionType::kFP16}));
  EXPECT_EQ(ExpandValidPrecisions(PrecisionType::kInt32),
            std::set<PrecisionType>{PrecisionType::kInt32});
  auto layouts = ExpandValidLayouts(DataLayoutType::kAny);
  EXPECT_EQ(layouts.size(), 6u);
  EXPECT_EQ(layouts.count(DataLayoutType::kAny), 1u);
  EXPECT_EQ(layouts.count(DataLayoutType::kUnk), 0u);
}

}  // namespace
}  // namespace varsok::lite_api
