/*
 * Checks the shape rules of the fc, mul and matmul operators, and what their attach puts into the
 * record a kernel reads. The table tests reshape the same few named tensors for each case, run a
 * description through Infer and expect either an output shape or a refusal. Other tests keep one
 * operator and change its inputs between calls, since CheckShape guards the first run and
 * InferShape must cope alone with later ones. The variables are shared within a test, so an
 * operator sees whatever the latest Shape, Values or Resize call left in them.
 */
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// Leaves Bias, the padding flag and the activation out, so that a case adds them just where they
// matter.
Desc Fc(int in_num_col_dims) {
  return Desc("fc")
      .In("Input", {"in"})
      .In("W", {"w"})
      .Out("Out", {"out"})
      .Attr<int32_t>("in_num_col_dims", in_num_col_dims);
}

class FcOpTest : public OpTest {};

TEST_F(FcOpTest, ShapesAndMatrixView) {
  struct Case {
    const char* what;
    Dims in, w, bias;
    Desc desc;
    std::optional<Dims> out;
    // The two-dimensional view of Input kept in the record: the extents before the split multiply
    // into the rows, the others into the columns. {2, 3, 4} split at 2 gives 2 * 3 = 6 rows of 4.
    // A split at 0 has nothing in front, so {8, 3, 4, 4} becomes 1 row of 384.
    Dims in_mat;
  };
  // padding_weights takes 4 off the width of W: 14 counts as 10, so a bias of 10 fits and one of
  // 14 is refused. A width of 3 gives 3 - 4 = -1, which goes into Out as it stands.
  const Case cases[] = {
      {"split at 1", {8, 3, 4, 4}, {48, 10}, {}, Fc(1), Dims{8, 10}, {8, 48}},
      {"split at 0", {8, 3, 4, 4}, {384, 10}, {}, Fc(0), Dims{10}, {1, 384}},
      {"split at 2", {2, 3, 4}, {4, 5}, {}, Fc(2), Dims{2, 3, 5}, {6, 4}},
      {"padded weights",
       {8, 48},
       {52, 14},
       {10},
       Fc(1).Attr("padding_weights", true),
       Dims{8, 10},
       {8, 48}},
      {"padded weights, bias of the padded width",
       {8, 48},
       {52, 14},
       {14},
       Fc(1).Attr("padding_weights", true),
       std::nullopt,
       {}},
      {"row bias", {8, 48}, {48, 10}, {1, 10}, Fc(1), Dims{8, 10}, {8, 48}},
      {"two-row bias", {8, 48}, {48, 10}, {2, 10}, Fc(1), std::nullopt, {}},
      {"rank-3 bias is not compared", {8, 48}, {48, 10}, {1, 1, 10}, Fc(1), Dims{8, 10}, {8, 48}},
      {"rank-3 weights", {8, 48}, {48, 10, 1}, {}, Fc(1), std::nullopt, {}},
      {"split at the rank", {8, 48}, {48, 10}, {}, Fc(2), std::nullopt, {}},
      {"negative split", {8, 48}, {48, 10}, {}, Fc(-1), std::nullopt, {}},
      // W's rows are not compared with anything.
      {"too few weight rows", {8, 48}, {47, 10}, {}, Fc(1), Dims{8, 10}, {8, 48}},
      {"padded weights narrower than the padding",
       {8, 48},
       {48, 3},
       {},
       Fc(1).Attr("padding_weights", true),
       Dims{8, -1},
       {8, 48}},
  };
  for (const auto& c : cases) {
    Shape("in", c.in);
    Shape("w", c.w);
    // The table is const, and Bias may have to be added, so the case's description is copied.
    Desc desc = c.desc;
    if (!c.bias.empty()) {
      Shape("b", c.bias);
      // The buffer needs one value per element, all zero here: 20 of them for the bias {2, 10}.
      Values<float>("b", c.bias, std::vector<float>(DDimLite(c.bias).production()));
      desc.In("Bias", {"b"});
    }
    auto got = Infer(desc, {"out"});
    if (!c.out) {
      EXPECT_EQ(got, std::nullopt) << c.what;
      continue;
    }
    EXPECT_EQ(got, One(*c.out)) << c.what;
    // A second operator is attached to get at the record. CheckShape has run on it but InferShape
    // has not, so in_mat_dims has to be filled by then.
    auto op = Attach(desc);
    ASSERT_TRUE(op->CheckShape()) << c.what;
    Probe probe;
    EXPECT_EQ(KernelRecord<FcParam>(op.get(), &probe).in_mat_dims, DDimLite(c.in_mat)) << c.what;
  }
}

TEST_F(FcOpTest, AttachReadsScalesOnlyWithTheInt8Flag) {
  Shape("in", {2, 4});
  Shape("w", {4, 3});
  Probe probe;
  // enable_int8 is present but false, and the scales are read all the same: it is the presence of
  // the attribute that counts, not its value. Bias names a variable that does not exist, which
  // leaves a null pointer, while a missing W further down throws.
  auto op = Attach(Fc(1)
                       .In("Bias", {"nowhere"})
                       .Attr("enable_int8", false)
                       .Floats("Input0_scale", {0.5f, 0.7f})
                       .Floats("W0_scale", {0.25f, 0.5f, 1.0f})
                       .Floats("Out0_scale", {3.0f})
                       .Text("activation_type", "relu"));
  const auto& r = KernelRecord<FcParam>(op.get(), &probe);
  EXPECT_EQ(r.bias, nullptr);
  EXPECT_FALSE(r.enable_int8);
  // Just the first entry of Input0_scale is kept, whereas W0_scale is taken over whole.
  EXPECT_EQ(r.input_scale, 0.5f);
  EXPECT_EQ(r.weight_scale, (std::vector<float>{0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(r.output_scale, 3.0f);
  EXPECT_EQ(r.activation_type, "relu");
  EXPECT_EQ(r.w_dims, DDimLite({4, 3}));
  // Without enable_int8 the given 0.5 is ignored and the scale stays at 1.
  auto plain = Attach(Fc(1).Floats("Input0_scale", {0.5f}));
  EXPECT_EQ(KernelRecord<FcParam>(plain.get(), &probe).input_scale, 1.0f);

  // The first two fail on the type of an attribute, a float split and an integer padding flag, the
  // third on a W without a variable.
  for (const Desc& desc : {Fc(1).Attr<float>("in_num_col_dims", 1.0f),
                           Fc(1).Attr<int32_t>("padding_weights", 1), Fc(1).In("W", {"missing"})}) {
    auto failing = OpLiteFactory::Global().Create("fc");
    EXPECT_THROW(failing->Attach(desc, &scope_), std::exception);
  }
}

// Only Input keys the shape cache: a new W alone does not infer again.
TEST_F(FcOpTest, CacheFollowsTheInputAlone) {
  Shape("in", {2, 4});
  Shape("w", {4, 3});
  auto op = Attach(Fc(1));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3}));
  // The tensor is changed behind the attached operator. An inference that read it afresh would
  // give {2, 5}.
  Get("w")->Resize(std::vector<int64_t>{4, 5});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 3}));
  Get("in")->Resize(std::vector<int64_t>{6, 4});
  ASSERT_TRUE(op->InferShape());
  // The inference prefers W's dimensions at attach.
  EXPECT_EQ(Get("out")->dims(), DDimLite({6, 3}));
  // Only the first run is checked: a later Input needs only the dimensions
  // to split at.
  Get("in")->Resize(std::vector<int64_t>{6, 5, 2});
  // The split at 1 takes the leading 6; the 5 * 2 = 10 columns behind it do not enter the result.
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({6, 3}));
  // One dimension leaves nothing behind a split at 1, so here the inference itself refuses.
  Get("in")->Resize(std::vector<int64_t>{6});
  EXPECT_FALSE(op->InferShape());
}

// x_cols and y_cols say how many leading dimensions of each operand form the rows of its matrix.
Desc Mul(int x_cols, int y_cols) {
  return Desc("mul")
      .In("X", {"x"})
      .In("Y", {"y"})
      .Out("Out", {"out"})
      .Attr<int32_t>("x_num_col_dims", x_cols)
      .Attr<int32_t>("y_num_col_dims", y_cols);
}

Desc MatMul(bool tx, bool ty) {
  return Desc("matmul")
      .In("X", {"x"})
      .In("Y", {"y"})
      .Out("Out", {"out"})
      .Attr("transpose_X", tx)
      .Attr("transpose_Y", ty)
      .Attr<float>("alpha", 1.0f);
}

class ProductOpTest : public OpTest {};

TEST_F(ProductOpTest, MulRanks) {
  struct Case {
    Dims x, y;
    int x_cols, y_cols;
    std::optional<Dims> out;
  };
  // Out is X's dimensions before its split followed by Y's dimensions after its own: {2, 12} split
  // at 1 and {3, 4, 7} split at 2 leave {2} and {7}. A split at the rank or below zero is refused
  // for lack of a second part.
  const Case cases[] = {
      {{2, 3, 4}, {4, 5, 6}, 2, 1, Dims{2, 3, 5, 6}},
      {{2, 12}, {3, 4, 7}, 1, 2, Dims{2, 7}},
      {{6, 4}, {4, 5}, 1, 1, Dims{6, 5}},
      // The inner sizes are not compared.
      {{2, 3, 4}, {5, 5, 6}, 2, 1, Dims{2, 3, 5, 6}},
      {{2, 3}, {3, 4}, 2, 1, std::nullopt},
      {{2, 3}, {3, 4}, 1, 2, std::nullopt},
      {{2, 3}, {3, 4}, -1, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    // The value list is empty because the dimensions are what the cases are about.
    Values<float>("x", c.x, {});
    Values<float>("y", c.y, {});
    auto got = Infer(Mul(c.x_cols, c.y_cols), {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << DDimLite(c.x).repr() << DDimLite(c.y).repr();
    } else {
      EXPECT_EQ(got, std::nullopt) << DDimLite(c.x).repr() << DDimLite(c.y).repr();
    }
  }
  // Out takes X's LoD.
  Values<float>("x", {2, 3, 4}, {});
  Get("x")->set_lod({{0, 1, 2}});
  Values<float>("y", {4, 5}, {});
  ASSERT_TRUE(Infer(Mul(2, 1), {"out"}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1, 2}}));
  // Only the first run is checked: a later X needs only the dimensions to
  // split at.
  Values<float>("x", {2, 3, 4}, {});
  auto later = Attach(Mul(2, 1));
  ASSERT_TRUE(later->CheckShape());
  // X now has 9 columns against the 4 rows of Y, which the check did not compare either. The
  // leading 5 and 7 and Y's 5 make the result.
  Values<float>("x", {5, 7, 9}, {});
  ASSERT_TRUE(later->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({5, 7, 5}));
  // With two dimensions and a split at 2 no column is left, so the inference refuses.
  Values<float>("x", {5, 7}, {});
  EXPECT_FALSE(later->InferShape());
  // X and Y are read-only: their variables must hold tensors already.
  scope_.Var("empty");
  auto op = OpLiteFactory::Global().Create("mul");
  EXPECT_THROW(op->Attach(Mul(1, 1).In("Y", {"empty"}), &scope_), std::exception);
}

TEST_F(ProductOpTest, MatMulRanks) {
  struct Case {
    Dims x, y;
    // The flags swap the last two dimensions of a matrix. For two vectors they choose the product:
    // both off gives one value, both on gives {3, 3}, while a single flag or unequal lengths gives
    // an Out without dimensions and no failure.
    bool tx, ty;
    std::optional<Dims> out;  // nullopt: the check or the inference throws
  };
  // The batch dimensions come from the operand of higher rank, and from X when the ranks are
  // equal: {2, 3} with {7, 3, 4} gives a batch of 7, and {7, 2, 3} with {6, 3, 4} also gives 7.
  const Case cases[] = {
      {{2, 3}, {3, 4}, false, false, Dims{2, 4}},
      {{3, 2}, {3, 4}, true, false, Dims{2, 4}},
      {{2, 3}, {4, 3}, false, true, Dims{2, 4}},
      {{3, 2}, {4, 3}, true, true, Dims{2, 4}},
      {{5, 2, 3}, {3, 4}, false, false, Dims{5, 2, 4}},
      {{2, 3}, {7, 3, 4}, false, false, Dims{7, 2, 4}},
      {{6, 2, 3}, {6, 3, 4}, false, false, Dims{6, 2, 4}},
      {{2, 3, 2, 3}, {6, 3, 4}, false, false, Dims{2, 3, 2, 4}},
      // The leading dimensions of the shorter operand are not compared.
      {{7, 2, 3}, {6, 3, 4}, false, false, Dims{7, 2, 4}},
      {{6, 2, 3}, {7, 3, 4}, false, false, Dims{6, 2, 4}},
      {{5, 2, 3}, {3}, false, false, Dims{5, 2}},
      {{5, 2, 3}, {4}, false, false, std::nullopt},
      {{2, 3}, {3}, false, false, std::nullopt},
      {{3}, {3}, false, false, Dims{1}},
      {{3}, {3}, true, true, Dims{3, 3}},
      {{3}, {4}, false, false, Dims{}},
      {{3}, {3}, true, false, Dims{}},
      {{2, 3}, {4, 5}, false, false, std::nullopt},
      {{3}, {3, 4}, false, false, std::nullopt},
      {{}, {3}, false, false, std::nullopt},
  };
  for (const auto& c : cases) {
    Values<float>("x", c.x, {});
    Values<float>("y", c.y, {});
    auto got = Infer(MatMul(c.tx, c.ty), {"out"});
    const std::string what = DDimLite(c.x).repr() + DDimLite(c.y).repr();
    if (c.out) {
      EXPECT_EQ(got, One(*c.out)) << what;
    } else {
      EXPECT_EQ(got, std::nullopt) << what;
    }
  }
  // A mismatch of inner sizes throws from the check itself.
  Values<float>("x", {2, 3}, {});
  Values<float>("y", {4, 5}, {});
  auto op = Attach(MatMul(false, false));
  // CheckOf keeps a throw apart from a plain false, which a nullopt from Infer does not tell.
  EXPECT_EQ(CheckOf(*op), Verdict::kThrows);
  // Only the first run is checked: later operands are inferred as they are.
  Values<float>("y", {3, 5}, {});
  auto later = Attach(MatMul(false, false));
  ASSERT_EQ(CheckOf(*later), Verdict::kTrue);
  // The inner sizes are now 3 and 4, which would throw in the check. The inference reads just the
  // outer 2 and 5.
  Values<float>("y", {4, 5}, {});
  ASSERT_TRUE(later->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({2, 5}));
  Probe probe;
  // The attach fills the record, so it can be read even though the check of this operator threw.
  EXPECT_EQ(KernelRecord<MatMulParam>(op.get(), &probe).alpha, 1.0f);
  auto no_alpha = OpLiteFactory::Global().Create("matmul");
  // The description is taken as a plain OpDesc so that alpha can be overwritten with an integer;
  // the attach wants a float and throws.
  general::OpDesc desc = MatMul(false, false);
  desc.SetAttr<int32_t>("alpha", 1);
  EXPECT_THROW(no_alpha->Attach(desc, &scope_), std::exception);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
