// "where_index", "lod_reset" and "lstm": output sizes, the LoD sources and
// the shape rules between the recurrent weights.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/lstm_op.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// The cases bind variables by name through the fixture, so a later Shape call on the same name
// changes what an already attached operator sees.
class LodIndexLstmOpTest : public OpTest {};

// Out of where_index is sized for the worst case, one row per element of the condition and one
// column per dimension: {2, 3, 4} gives 2 * 3 * 4 = 24 rows of 3. A condition of rank 0 is refused
// by a fresh run.
TEST_F(LodIndexLstmOpTest, WhereIndexAndLodReset) {
  const auto where = Desc("where_index").In("Condition", {"cond"}).Out("Out", {"out"});
  Shape("cond", {2, 3, 4});
  EXPECT_EQ(Infer(where, {"out"}), One({24, 3}));
  Shape("cond", {7});
  EXPECT_EQ(Infer(where, {"out"}), One({7, 1}));
  Shape("cond", {});
  EXPECT_EQ(Infer(where, {"out"}), std::nullopt);
  // Only the first run is checked: a later condition without dimensions is
  // one element of rank 0.
  Shape("cond", {7});
  // The operator is attached and checked while cond is {7}, and only then does cond lose its
  // dimensions. InferShape still succeeds, as the empty product is 1 and the rank is 0, which
  // gives {1, 0}.
  auto later = Attach(where);
  ASSERT_TRUE(later->CheckShape());
  Shape("cond", {});
  ASSERT_TRUE(later->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({1, 0}));
  // Replacing the output name is enough to fail the attach: Out has to name a variable the scope
  // holds.
  auto fresh = OpLiteFactory::Global().Create("where_index");
  EXPECT_ANY_THROW(fresh->Attach(Desc(where).Out("Out", {"nowhere"}), &scope_));

  Shape("x", {6, 4});
  Shape("y", {3});
  // Y is given as a slot without names, which is not the same as leaving the slot out; the attach
  // further down without any Y slot throws.
  auto reset = [](const std::vector<int32_t>& lod) {
    return Desc("lod_reset").In("X", {"x"}).In("Y", {}).Out("Out", {"out"}).Ints("target_lod", lod);
  };
  EXPECT_EQ(Infer(reset({0, 2, 6}), {"out"}), One({6, 4}));
  // With neither a Y nor target offsets there is no source for the new LoD, so the run is refused.
  // Out nevertheless reads {6, 4} afterwards, just as after a success, so a caller has to look at
  // the result and not at the dimensions.
  EXPECT_EQ(Infer(reset({}), {"out"}), std::nullopt);
  EXPECT_EQ(Get("out")->dims(), DDimLite({6, 4}));
  // A bound Y is enough without target offsets, and its own dimensions {3} do not reach Out, which
  // keeps those of X.
  EXPECT_EQ(Infer(Desc(reset({})).In("Y", {"y"}), {"out"}), One({6, 4}));
  EXPECT_ANY_THROW(
      Attach(Desc("lod_reset").In("X", {"x"}).Out("Out", {"out"}).Ints("target_lod", {0, 6})));
  // The record is read without an append attribute in the description, so false is the default,
  // and the Y slot without names arrives as a null pointer.
  auto op = Attach(reset({0, 6}));
  Probe probe;
  const auto& record = KernelRecord<LodResetParam>(op.get(), &probe);
  EXPECT_FALSE(record.append);
  EXPECT_EQ(record.Y, nullptr);
}

// H0 and C0 are slots without names here, so a test adds an initial state by setting the slot
// again on a copy of the description.
Desc Lstm(bool peepholes) {
  return Desc("lstm")
      .In("Input", {"in"})
      .In("Weight", {"w"})
      .In("Bias", {"b"})
      .In("H0", {})
      .In("C0", {})
      .Out("Hidden", {"hidden"})
      .Out("Cell", {"cell"})
      .Out("BatchGate", {"gate"})
      .Out("BatchCellPreAct", {"pre"})
      .Attr<bool>("use_peepholes", peepholes)
      .Attr<bool>("is_reverse", false)
      .Text("gate_activation", "sigmoid")
      .Text("cell_activation", "tanh")
      .Text("candidate_activation", "");
}

// The frame size is the second input dimension divided by 4, so 8 gives 2. Weight must then have 2
// rows, and Bias must be one row of 4 * 2 = 8 values, or 7 * 2 = 14 with peepholes.
TEST_F(LodIndexLstmOpTest, LstmShapes) {
  struct Case {
    Dims in, w, b;
    bool peepholes;
    bool ok;
  };
  // The division drops the remainder: an input width of 10 also gives a frame size of 2 and is
  // accepted with the same weights. A weight with 3 rows fails against that 2, and Weight and Bias
  // must both have rank 2.
  const Case cases[] = {
      {{10, 8}, {2, 8}, {1, 8}, false, true},
      {{10, 8}, {2, 8}, {1, 14}, true, true},
      {{10, 8}, {2, 8}, {1, 8}, true, false},
      {{10, 10}, {2, 8}, {1, 8}, false, true},
      {{10, 8}, {2, 8, 1}, {1, 8}, false, false},
      {{10, 8}, {2, 8}, {8}, false, false},
      {{10, 8}, {2, 8}, {2, 8}, false, false},
      {{10, 8}, {3, 8}, {1, 8}, false, false},
      // Input needs both dimensions before the frame size is read; a third is
      // not looked at, and the gate takes all three.
      {{8}, {2, 8}, {1, 8}, false, false},
      {{10, 8, 3}, {2, 8}, {1, 8}, false, true},
  };
  for (const auto& c : cases) {
    Shape("in", c.in)->set_lod({{0, 4, 10}});
    Shape("w", c.w);
    Shape("b", c.b);
    const auto got = Infer(Lstm(c.peepholes), {"hidden", "cell", "pre", "gate"});
    // The assertion ends the test on a mismatch, so the skip below is reached only by rows that
    // were meant to be refused.
    ASSERT_EQ(got.has_value(), c.ok)
        << ::testing::PrintToString(c.in) << " " << ::testing::PrintToString(c.b);
    if (!got) continue;
    // The gate is requested last because its dimensions follow the whole input, while the other
    // three outputs are rows by frame size. The LoD of the input reaches Hidden and Cell but not
    // the gate.
    EXPECT_EQ(*got, (std::vector<Dims>{{10, 2}, {10, 2}, {10, 2}, c.in}));
    EXPECT_EQ(Get("hidden")->lod(), (LoD{{0, 4, 10}}));
    EXPECT_EQ(Get("cell")->lod(), (LoD{{0, 4, 10}}));
    EXPECT_TRUE(Get("gate")->lod().empty());
  }
}

TEST_F(LodIndexLstmOpTest, LstmInitialStatesAndActivations) {
  Shape("in", {10, 8});
  Shape("w", {2, 8});
  Shape("b", {1, 8});
  Shape("h0", {2, 4});
  Shape("c0", {4, 2});
  // H0 needs C0 beside it and the two must have equal dimensions, whereas C0 alone is accepted
  // even as {4, 2}. The last pair, both {2, 4}, passes although the frame size is 2, so the states
  // are compared with each other and not with the weights.
  EXPECT_EQ(Infer(Desc(Lstm(false)).In("H0", {"h0"}), {"hidden"}), std::nullopt);
  EXPECT_EQ(Infer(Desc(Lstm(false)).In("H0", {"h0"}).In("C0", {"c0"}), {"hidden"}), std::nullopt);
  EXPECT_EQ(Infer(Desc(Lstm(false)).In("C0", {"c0"}), {"hidden"}), One({10, 2}));
  Shape("c0", {2, 4});
  EXPECT_EQ(Infer(Desc(Lstm(false)).In("H0", {"h0"}).In("C0", {"c0"}), {"hidden"}), One({10, 2}));
  general::OpDesc no_h0 = Lstm(false).get();
  no_h0.SetInput("H0", {});
  EXPECT_NO_THROW(Attach(no_h0));

  // A name without a code must throw. The match is exact, case included: "sigmoid" is known and
  // "Sigmoid" is not.
  const std::pair<const char*, std::optional<ActivationType>> names[] = {
      {"sigmoid", ActivationType::kSigmoid},
      {"sigmoid_v2", ActivationType::kSigmoid_v2},
      {"relu", ActivationType::kRelu},
      {"tanh", ActivationType::kTanh},
      {"tanh_v2", ActivationType::kTanh_v2},
      {"identity", ActivationType::kIdentity},
      {"", ActivationType::kIdentity},
      {"Sigmoid", std::nullopt},
      {"gelu", std::nullopt}};
  for (const auto& [name, code] : names) {
    if (code) {
      EXPECT_EQ(GetActivationType(name), *code) << name;
    } else {
      EXPECT_ANY_THROW(GetActivationType(name)) << name;
    }
  }
  auto op = Attach(Lstm(true));
  Probe probe;
  const auto& record = KernelRecord<LstmParam>(op.get(), &probe);
  EXPECT_EQ(record.gate_activation, ActivationType::kSigmoid);
  EXPECT_EQ(record.candidate_activation, ActivationType::kIdentity);
  EXPECT_FALSE(record.enable_int8);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
