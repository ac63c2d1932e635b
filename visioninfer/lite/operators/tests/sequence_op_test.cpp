// The sequence operators: shapes and LoD from the sequences that level 0 of a
// LoD cuts the first dimension into.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// Runs each sequence operator's attach, shape check and shape inference from a description, and
// compares the resulting dimensions, LoD and kernel record. The builder functions name variables,
// and the tests put tensors under those names into the fixture's scope before they attach. Infer
// goes from description to output dimensions and gives nullopt for a refusal; where a false answer
// must be told from an exception, the tests use Attach with CheckOf or call the operator directly.
// Tensors stay in the scope between the steps of a test, so a step depends on the shapes and LoD
// set before it.
class SequenceOpTest : public OpTest {};

Desc Expand(int32_t ref_level) {
  return Desc("sequence_expand")
      .In("X", {"x"})
      .In("Y", {"y"})
      .Out("Out", {"out"})
      .Attr<int32_t>("ref_level", ref_level);
}

TEST_F(SequenceOpTest, ExpandRows) {
  // With X's LoD {0, 2, 3} its sequences have 2 and 1 rows, each repeated by the length of the
  // matching Y sequence. At ref_level 0 the two-level Y gives lengths 1 and 1, so 2 + 1 = 3 rows.
  // Levels 2 and -2 lie outside the accepted range. Two levels in X, no LoD in Y, and three X
  // sequences against two in Y are refused as well.
  const struct {
    Dims x;
    LoD x_lod, y_lod;
    int32_t ref_level;
    std::optional<Dims> out;
  } cases[] = {
      {{4, 8}, {}, {{0, 2, 5}}, -1, Dims{5, 8}},
      {{3, 1}, {{0, 2, 3}}, {{0, 2, 4}}, -1, Dims{6, 1}},  // 2 · 2 + 2 · 1
      {{3, 1}, {{0, 2, 3}}, {{0, 1, 2}, {0, 2, 4}}, 0, Dims{3, 1}},
      {{3, 1}, {{0, 2, 3}}, {{0, 1, 2}, {0, 2, 4}}, 2, std::nullopt},
      {{3, 1}, {{0, 2, 3}}, {{0, 1, 2}, {0, 2, 4}}, -2, std::nullopt},
      {{4, 8}, {}, {{5}}, -1, Dims{4, 8}},  // one offset: X as it is
      {{3, 1}, {{0, 1}, {0, 1}}, {{0, 2, 4}}, -1, std::nullopt},
      {{3, 1}, {}, {}, -1, std::nullopt},
      {{3, 1}, {{0, 1, 2, 3}}, {{0, 2, 4}}, -1, std::nullopt},
      {{}, {}, {{0, 2, 5}}, -1, std::nullopt},  // no rows to repeat
  };
  for (const auto& c : cases) {
    Shape("x", c.x)->set_lod(c.x_lod);
    // Y's single row does not fit offsets that run to 4 or 5: the expected rows follow from Y's
    // LoD, not from its dimensions.
    Shape("y", {1})->set_lod(c.y_lod);
    auto got = Infer(Expand(c.ref_level), {"out"});
    if (c.out) {
      EXPECT_EQ(got, One(*c.out));
      // Out carries X's LoD unchanged, even where the rows were multiplied: the second case has 6
      // rows under offsets that end at 3.
      EXPECT_EQ(Get("out")->lod(), c.x_lod);
    } else {
      EXPECT_EQ(got, std::nullopt) << c.ref_level;
    }
  }
}

// Here each row of X stands for one sequence: 2 rows against lengths 3 and 2 give 5 rows. Out
// takes Y's LoD, where sequence_expand keeps X's.
TEST_F(SequenceOpTest, ExpandAsRows) {
  auto desc = Desc("sequence_expand_as").In("X", {"x"}).In("Y", {"y"}).Out("Out", {"out"});
  Shape("y", {5})->set_lod({{0, 3, 5}});
  Shape("x", {2, 3});
  EXPECT_EQ(Infer(desc, {"out"}), One({5, 3}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3, 5}}));
  // Three rows cannot be matched to two sequences.
  Shape("x", {3, 3});
  EXPECT_FALSE(Attach(desc)->CheckShape());
  Shape("x", {2, 3, 1});
  EXPECT_FALSE(Attach(desc)->CheckShape());
  // X goes back to the accepted shape first, so the refusal below can come only from Y's second
  // LoD level.
  Shape("x", {2, 3});
  Shape("y", {5})->set_lod({{0, 3, 5}, {0, 1, 2, 3, 4, 5}});
  EXPECT_FALSE(Attach(desc)->CheckShape());
}

// Describes both outputs: the padded batch and Length, which has one entry per sequence. A
// padded_length of -1 asks for the longest sequence.
Desc Pad(int32_t padded_length) {
  return Desc("sequence_pad")
      .In("X", {"x"})
      .In("PadValue", {"pad"})
      .Out("Out", {"out"})
      .Out("Length", {"length"})
      .Attr<int32_t>("padded_length", padded_length);
}

TEST_F(SequenceOpTest, PadLengths) {
  // Offsets {0, 2, 5} hold lengths 2 and 3, so -1 pads to 3 and X {5, 2} becomes {2, 3, 2}.
  // PadValue has either one element or exactly X's dimensions after the first: {2} for {5, 2}, {2,
  // 3} for {5, 2, 3}. {1, 2} is refused although it has as many elements as {2}. X needs at least
  // one dimension besides its rows.
  const struct {
    Dims x, pad;
    LoD lod;
    int32_t padded_length;
    std::optional<std::vector<Dims>> out;
  } cases[] = {
      {{5, 2}, {1}, {{0, 2, 5}}, -1, std::vector<Dims>{{2, 3, 2}, {2}}},
      {{5, 2}, {1}, {{0, 2, 5}}, 4, std::vector<Dims>{{2, 4, 2}, {2}}},
      {{5, 2}, {2}, {{0, 2, 5}}, 3, std::vector<Dims>{{2, 3, 2}, {2}}},
      {{5, 2, 3}, {2, 3}, {{0, 1, 5}}, -1, std::vector<Dims>{{2, 4, 2, 3}, {2}}},
      {{5, 2}, {1}, {{0, 2, 5}}, 2, std::nullopt},  // shorter than the longest
      {{5, 2}, {1, 2}, {{0, 2, 5}}, -1, std::nullopt},
      {{6, 2}, {1}, {{0, 2, 5}}, -1, std::nullopt},  // the sequences stop short of X's rows
      {{5, 2}, {1}, {}, -1, std::nullopt},
      {{5, 2}, {1}, {{5}}, -1, std::nullopt},
      {{5}, {1}, {{0, 2, 5}}, -1, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.x)->set_lod(c.lod);
    Shape("pad", c.pad);
    EXPECT_EQ(Infer(Pad(c.padded_length), {"out", "length"}), c.out) << c.padded_length;
  }
  // -1 stays in the record: each inference pads to the longest anew.
  Shape("x", {5, 2})->set_lod({{0, 2, 5}});
  Shape("pad", {1});
  // One operator serves both inferences, because a length kept from the first run would show in
  // the second.
  auto op = Attach(Pad(-1));
  ASSERT_TRUE(op->InferShape());
  // The lengths are now 6 and 1. Had the first run stored its 3 in the record, this one would be
  // refused as shorter than the longest sequence.
  Shape("x", {7, 2})->set_lod({{0, 6, 7}});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims().data(), (Dims{2, 6, 2}));
  Probe probe;
  EXPECT_EQ(KernelRecord<SequencePadParam>(op.get(), &probe).padded_length, -1);
}

TEST_F(SequenceOpTest, UnpadMaskReshapeAndReverse) {
  auto unpad = Desc("sequence_unpad").In("X", {"x"}).In("Length", {"len"}).Out("Out", {"out"});
  Shape("x", {3, 4, 5});
  Shape("len", {3});
  // Out gets a size that does not follow from X or Length, so finding it again shows that the
  // inference left it alone.
  Shape("out", {9});
  EXPECT_EQ(Infer(unpad, {"out"}), One({9}));  // the kernel shapes Out
  // A Length of rank 2 makes the check throw rather than answer false.
  Shape("len", {3, 1});
  EXPECT_EQ(CheckOf(*Attach(unpad)), Verdict::kThrows);

  // "nowhere" names no variable in the scope. The optional MaxLenTensor is then bound as null and
  // the attach still succeeds.
  auto mask = Desc("sequence_mask")
                  .In("X", {"x"})
                  .In("MaxLenTensor", {"nowhere"})
                  .Out("Y", {"out"})
                  .Attr<int32_t>("maxlen", 6)
                  .Attr<int32_t>("out_dtype", 2);
  auto mask_op = Attach(mask);
  Probe probe;
  EXPECT_EQ(KernelRecord<SequenceMaskParam>(mask_op.get(), &probe).MaxLenTensor, nullptr);
  // Out keeps the {9} from above: neither maxlen 6 nor X's {3, 4, 5} enters the inferred shape.
  EXPECT_EQ(Infer(mask, {"out"}), One({9}));

  // The first dimension is the element count divided by new_dim: 24 / 3 = 8. The division is an
  // integer one, so 24 / 5 gives 4, and a negative new_dim passes through as 24 / -2 = -12. X must
  // have two dimensions; {24} is refused.
  const struct {
    Dims x;
    int32_t new_dim;
    std::optional<Dims> out;
  } reshapes[] = {{{4, 6}, 3, Dims{8, 3}},
                  {{4, 6}, 5, Dims{4, 5}},
                  {{4, 6}, 0, std::nullopt},  // no division by zero
                  {{4, 6}, -2, Dims{-12, -2}},
                  {{24}, 3, std::nullopt}};
  for (const auto& c : reshapes) {
    Shape("x", c.x);
    EXPECT_EQ(Infer(Desc("sequence_reshape")
                        .In("X", {"x"})
                        .Out("Out", {"out"})
                        .Attr<int32_t>("new_dim", c.new_dim),
                    {"out"}),
              c.out ? One(*c.out) : std::nullopt)
        << c.new_dim;
  }

  auto reverse = Desc("sequence_reverse").In("X", {"x"}).Out("Y", {"out"});
  Shape("x", {5, 2});
  // No LoD has been given to X yet, and without sequences to reverse the check throws.
  EXPECT_EQ(CheckOf(*Attach(reverse)), Verdict::kThrows);
  Shape("x", {5, 2})->set_lod({{0, 2, 5}});
  EXPECT_EQ(Infer(reverse, {"out"}), One({5, 2}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2, 5}}));
  // X and Y may name the same variable; the shape then stays as it was.
  EXPECT_EQ(Infer(Desc("sequence_reverse").In("X", {"x"}).Out("Y", {"x"}), {"x"}), One({5, 2}));
  // A LoD is not enough: X of rank 1 throws too.
  Shape("x", {5})->set_lod({{0, 5}});
  EXPECT_EQ(CheckOf(*Attach(reverse)), Verdict::kThrows);
}

// Y is described with an empty list because the attach requires the argument to be present, though
// not to name a variable. The end of the test below shows the failure without it.
Desc Im2Sequence(const std::vector<int32_t>& kernels, const std::vector<int32_t>& strides,
                 const std::vector<int32_t>& paddings) {
  return Desc("im2sequence")
      .In("X", {"x"})
      .In("Y", {})
      .Out("Out", {"out"})
      .Ints("kernels", kernels)
      .Ints("strides", strides)
      .Ints("paddings", paddings)
      .Ints("out_stride", {1, 1});
}

TEST_F(SequenceOpTest, Im2SequenceSizes) {
  // Rows are images times window positions, and columns are channels times kernel area. In the
  // first case (8 - 3) / 1 + 1 = 6 positions per axis give 2 · 6 · 6 = 72 rows of 3 · 3 · 3 = 27.
  // With stride 2 and paddings of 1 it is (8 + 2 - 3) / 2 + 1 = 4 per axis, so 32 rows. A zero
  // stride, a rank other than 4 and lists that are too short are refused.
  const struct {
    Dims x;
    std::vector<int32_t> kernels, strides, paddings;
    std::optional<Dims> out;
  } cases[] = {
      {{2, 3, 8, 8}, {3, 3}, {1, 1}, {0, 0, 0, 0}, Dims{72, 27}},
      {{2, 3, 8, 8}, {3, 3}, {2, 2}, {1, 1, 1, 1}, Dims{32, 27}},
      {{1, 1, 5, 7}, {2, 3}, {2, 2}, {0, 0, 0, 0}, Dims{6, 6}},
      // Height plus paddings one below the kernel: (-1) / 2 + 1 = 1 row.
      {{1, 1, 2, 4}, {3, 2}, {2, 2}, {0, 0, 0, 0}, Dims{2, 6}},
      {{2, 3, 8, 8}, {3, 3}, {0, 1}, {0, 0, 0, 0}, std::nullopt},
      // A negative stride divides as any other: 0 / -1 + 1 = 1 row.
      {{1, 1, 2, 7}, {2, 3}, {-1, 2}, {0, 0, 0, 0}, Dims{3, 6}},
      {{2, 3, 8}, {3, 3}, {1, 1}, {0, 0, 0, 0}, std::nullopt},
      {{2, 3, 8, 8}, {3}, {1, 1}, {0, 0, 0, 0}, std::nullopt},
      {{2, 3, 8, 8}, {3, 3}, {1}, {0, 0, 0, 0}, std::nullopt},
      {{2, 3, 8, 8}, {3, 3}, {1, 1}, {0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    Shape("x", c.x);
    EXPECT_EQ(Infer(Im2Sequence(c.kernels, c.strides, c.paddings), {"out"}),
              c.out ? One(*c.out) : std::nullopt);
  }
  // The check passes every shape; only the inference refuses.
  Shape("x", {2, 3, 8});
  // Rank 3, one-entry lists and a zero stride together still pass the check.
  EXPECT_EQ(CheckOf(*Attach(Im2Sequence({3}, {0}, {0}))), Verdict::kTrue);
  Shape("x", {1, 1, 4, 4});
  EXPECT_EQ(Attach(Im2Sequence({3, 3}, {1, 1}, {0, 0, 0, 0}))->DebugString(), "im2suquence");
  Desc without_y("im2sequence");
  without_y.In("X", {"x"})
      .Out("Out", {"out"})
      .Ints("kernels", {3, 3})
      .Ints("strides", {1, 1})
      .Ints("paddings", {0, 0, 0, 0})
      .Ints("out_stride", {1, 1});
  // The operator is created outside the expectation, so the exception can come only from its
  // Attach.
  auto failed = OpLiteFactory::Global().Create("im2sequence");
  EXPECT_THROW(failed->Attach(without_y, &scope_), std::exception);
}

// MaxIndex is described for every pooling type, since the attach fails without it.
Desc Pool(const std::string& type) {
  return Desc("sequence_pool")
      .In("X", {"x"})
      .Out("Out", {"out"})
      .Out("MaxIndex", {"index"})
      .Text("pooltype", type);
}

TEST_F(SequenceOpTest, PoolAndItsLostSequences) {
  Shape("x", {5, 8})->set_lod({{0, 2, 5}});
  // Out starts with a LoD of its own, which must still be there after the inference: pooling gives
  // one row per sequence but does not write Out's LoD.
  Shape("out", {1})->set_lod({{0, 1}});
  EXPECT_EQ(Infer(Pool("MAX"), {"out", "index"}), (std::vector<Dims>{{2, 8}, {2, 8}}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1}}));
  // Pooling takes one LoD level; a second one fails the check.
  Shape("x", {5, 8})->set_lod({{0, 2}, {0, 1, 5}});
  EXPECT_FALSE(Attach(Pool("SUM"))->CheckShape());
  // One row cannot hold two sequences whose offsets run to 5.
  Shape("x", {1, 8})->set_lod({{0, 2, 5}});
  EXPECT_FALSE(Attach(Pool("SUM"))->CheckShape());
  // Checked once, inferred at every run: a LoD gone by then refuses.
  Shape("x", {5, 8})->set_lod({{0, 2, 5}});
  auto op = Attach(Pool("AVERAGE"));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  // The LoD is taken away after the check has passed, so the inference has to look for it itself,
  // and it answers false instead of throwing.
  Get("x")->set_lod({});
  EXPECT_FALSE(op->InferShape());
  Desc no_index("sequence_pool");
  no_index.In("X", {"x"}).Out("Out", {"out"}).Text("pooltype", "MAX");
  auto failed = OpLiteFactory::Global().Create("sequence_pool");
  EXPECT_THROW(failed->Attach(no_index, &scope_), std::exception);
}

Desc Conv(int32_t start, int32_t stride, int32_t length) {
  return Desc("sequence_conv")
      .In("X", {"x"})
      .In("Filter", {"filter"})
      .Out("Out", {"out"})
      .Attr<int32_t>("contextStart", start)
      .Attr<int32_t>("contextStride", stride)
      .Attr<int32_t>("contextLength", length);
}

TEST_F(SequenceOpTest, ConvContexts) {
  Shape("x", {10, 4})->set_lod({{0, 3, 10}});
  // Filter's rows are the context length times X's width, 3 · 4 = 12, and its 6 columns become
  // Out's width.
  Shape("filter", {12, 6});
  // The accepted windows contain the row itself: start -1 covers -1..1, -2 covers -2..0 and 0
  // covers 0..2. Starts 1 and -3 cover 1..3 and -3..-1 and miss it. Stride 2 is refused, and
  // length 4 would need 16 filter rows. With the smallest int32_t as length, start + length does
  // not fit 32 bits, and the check must still answer false.
  const struct {
    int32_t start, stride, length;
    bool check;
  } cases[] = {{-1, 1, 3, true},  {1, 1, 3, false},
               {-3, 1, 3, false}, {-2, 1, 3, true},
               {-1, 2, 3, false}, {0, 1, 3, true},
               {-1, 1, 4, false}, {-1, 1, std::numeric_limits<int32_t>::min(), false}};
  for (const auto& c : cases) {
    EXPECT_EQ(Attach(Conv(c.start, c.stride, c.length))->CheckShape(), c.check) << c.start;
  }
  EXPECT_EQ(Infer(Conv(-1, 1, 3), {"out"}), One({10, 6}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3, 10}}));
  Shape("filter", {11, 6});
  EXPECT_FALSE(Attach(Conv(-1, 1, 3))->CheckShape());
  // Padding data answers false after the binding; an empty list is no padding.
  Shape("filter", {12, 6});
  Shape("pad", {1, 4});
  auto padded = OpLiteFactory::Global().Create("sequence_conv");
  EXPECT_FALSE(padded->Attach(Conv(-1, 1, 3).In("PaddingData", {"pad"}), &scope_));
  // The false answer of the attach does not undo the binding: the same operator still passes its
  // check.
  EXPECT_TRUE(padded->CheckShape());
  EXPECT_TRUE(
      Attach(Conv(-1, 1, 3).In("PaddingData", {}).Attr("paddingTrainable", false))->CheckShape());
  // Trainable padding makes the attach answer false even with no PaddingData described.
  auto trainable = OpLiteFactory::Global().Create("sequence_conv");
  EXPECT_FALSE(trainable->Attach(Conv(-1, 1, 3).Attr("paddingTrainable", true), &scope_));
}

TEST_F(SequenceOpTest, PoolConcatReverseEmbeddingAndGroupPadding) {
  // The pooled widths add up: a gives 3 and b gives 2 · 5 = 10, so Out is 13 wide. The two rows
  // come from a's two sequences, and b is given no LoD here.
  Shape("a", {4, 3})->set_lod({{0, 1, 4}});
  Shape("b", {4, 2, 5});
  auto concat = Desc("sequence_pool_concat")
                    .In("X", {"a", "b"})
                    .Out("Out", {"out"})
                    .Attr<std::vector<std::string>>("pooltype", {"SUM", "MAX"});
  EXPECT_EQ(Infer(concat, {"out"}), One({2, 13}));
  // Each sequence is pooled to one row, so Out's offsets advance by one.
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 1, 2}}));
  auto none = Attach(Desc("sequence_pool_concat")
                         .In("X", {})
                         .Out("Out", {"out"})
                         .Attr<std::vector<std::string>>("pooltype", {}));
  EXPECT_EQ(CheckOf(*none), Verdict::kThrows);
  // The first input's sequences are read at every run: gone, they refuse; a
  // level without offsets counts -1 rows.
  auto op = Attach(concat);
  // The row count is the number of offsets less one, so an empty level gives 0 - 1 = -1, which the
  // inference accepts.
  Get("a")->set_lod({{}});
  ASSERT_TRUE(op->InferShape());
  EXPECT_EQ(Get("out")->dims(), DDimLite({-1, 13}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{}}));
  Get("a")->set_lod({});
  EXPECT_FALSE(op->InferShape());

  auto embedding = Desc("sequence_reverse_embedding")
                       .In("W", {"w"})
                       .In("Ids", {"ids"})
                       .Out("Out", {"out"})
                       .Attr<int64_t>("padding_idx", -1);
  Shape("w", {100, 16});
  Shape("ids", {7, 1})->set_lod({{0, 3, 7}});
  EXPECT_EQ(Infer(embedding, {"out"}), One({7, 16}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 3, 7}}));
  Probe probe;
  // is_test and entry are not in the description; the operator fills them in itself, while
  // padding_idx is passed on.
  const auto& r = KernelRecord<LookupTableParam>(Attach(embedding).get(), &probe);
  EXPECT_TRUE(r.is_test);
  EXPECT_EQ(r.entry, "none");
  EXPECT_EQ(r.padding_idx, -1);
  // The kinds of refusal differ: a last dimension of Ids other than 1 answers false, a missing LoD
  // throws, and Ids without dimensions answers false even with a LoD.
  Shape("ids", {7, 2})->set_lod({{0, 3, 7}});
  EXPECT_EQ(CheckOf(*Attach(embedding)), Verdict::kFalse);
  Shape("ids", {7, 1})->set_lod({});
  EXPECT_EQ(CheckOf(*Attach(embedding)), Verdict::kThrows);
  Shape("ids", {})->set_lod({{0}});
  EXPECT_EQ(CheckOf(*Attach(embedding)), Verdict::kFalse);
  // The copy keeps the shared description intact. A W that is not in the scope gets past the
  // attach and fails at the check.
  EXPECT_EQ(CheckOf(*Attach(Desc(embedding).In("W", {"nowhere"}))), Verdict::kFalse);
  // A description that lacks an argument binds nothing before it fails.
  auto unbound = OpLiteFactory::Global().Create("sequence_reverse_embedding");
  EXPECT_ANY_THROW(unbound->Attach(Desc("sequence_reverse_embedding")
                                       .In("W", {"w"})
                                       .In("Ids", {"ids"})
                                       .Attr<int64_t>("padding_idx", -1),
                                   &scope_));
  Probe unbound_probe;
  const auto& none_bound = KernelRecord<LookupTableParam>(unbound.get(), &unbound_probe);
  // W and Ids were both described, yet neither is bound: the missing Out is found before any
  // pointer is stored.
  EXPECT_EQ(none_bound.W, nullptr);
  EXPECT_EQ(none_bound.Ids, nullptr);

  auto group = Desc("search_group_padding")
                   .In("X", {"x"})
                   .Out("Out_emb_padding", {"emb"})
                   .Out("Out_new", {"new"})
                   .Out("Out_padding", {"padding"})
                   .Attr<int32_t>("pad_id", 0);
  Shape("x", {6, 4})->set_lod({{0, 2, 6}});
  // Out_new has one entry per row of X. The padded outputs have -1 rows, as their number is not
  // known at inference.
  EXPECT_EQ(Infer(group, {"emb", "new", "padding"}), (std::vector<Dims>{{-1, 4}, {6, 1}, {-1, 1}}));
  // Only the first run is checked: a later X of rank 3 is read for its
  // first two dimensions.
  auto later = Attach(group);
  ASSERT_EQ(CheckOf(*later), Verdict::kTrue);
  Shape("x", {6, 4, 2});
  ASSERT_TRUE(later->InferShape());
  EXPECT_EQ(Get("emb")->dims(), DDimLite({-1, 4}));
  // In turn: a level with a single offset, offsets that end at 6 over 5 rows, X of rank 1, and no
  // LoD. Each one throws instead of answering false.
  for (const auto& [dims, lod] : {std::pair{Dims{6, 4}, LoD{{0}}},
                                  {Dims{5, 4}, LoD{{0, 2, 6}}},
                                  {Dims{6}, LoD{{0, 6}}},
                                  {Dims{6, 4}, LoD{}}}) {
    Shape("x", dims)->set_lod(lod);
    EXPECT_EQ(CheckOf(*Attach(group)), Verdict::kThrows);
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
