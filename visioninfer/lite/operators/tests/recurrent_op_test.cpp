// The recurrent operators: "rnn" over a rank-3 sequence, "gru_unit" one step,
// "gru" over LoD sequences.
#include <gtest/gtest.h>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// Describes a test-mode rnn with input size 8, hidden size 16 and one layer. Callers vary the
// initial and final state lists, the direction and the mode; passing two empty lists gives a
// network without states.
Desc Rnn(const std::vector<std::string>& pre, const std::vector<std::string>& state,
         bool bidirectional, const std::string& mode = "LSTM") {
  return Desc("rnn")
      .In("Input", {"x"})
      .In("PreState", pre)
      .In("WeightList", {"w0", "w1"})
      .Out("DropoutState", {"drop"})
      .Out("Reserve", {"reserve"})
      .Out("Out", {"out"})
      .Out("State", state)
      .Attr<float>("dropout_prob", 0)
      .Attr("is_bidirec", bidirectional)
      .Attr<int32_t>("input_size", 8)
      .Attr<int32_t>("hidden_size", 16)
      .Attr<int32_t>("num_layers", 1)
      .Text("mode", mode)
      .Attr("is_test", true)
      .Attr<int32_t>("seed", 0);
}

class RecurrentOpTest : public OpTest {};

TEST_F(RecurrentOpTest, RnnShapes) {
  Shape("x", {5, 2, 8});
  // The shape {4} fits neither size of the network: shape inference gets by without looking at the
  // weights' dimensions.
  for (const char* w : {"w0", "w1"}) Shape(w, {4});
  // Out keeps the first two dimensions of X and ends in hidden size times directions: 16 one way,
  // 2 x 16 = 32 both ways.
  EXPECT_EQ(Infer(Rnn({}, {}, false), {"out"}), One({5, 2, 16}));
  EXPECT_EQ(Infer(Rnn({}, {}, true, "GRU"), {"out"}), One({5, 2, 32}));
  // The input must have rank 3, so ranks 2 and 4 both fail the check.
  for (const Dims& bad : {Dims{5, 8}, Dims{5, 2, 8, 1}}) {
    Shape("x", bad);
    EXPECT_EQ(Infer(Rnn({}, {}, false), {"out"}), std::nullopt);
  }
  Shape("x", {5, 2, 8});
  Shape("h", {1, 2, 16});
  Shape("c", {1, 2, 16});
  // With two initial states only s0 and s1 are shaped. The third keeps this {7}, which proves that
  // inference did not touch it.
  Shape("s2", {7});
  EXPECT_EQ(Infer(Rnn({"h", "c"}, {"s0", "s1", "s2"}, false), {"s0", "s1", "s2"}),
            (std::vector<Dims>{{1, 2, 16}, {1, 2, 16}, {7}}));
  auto op = Attach(Rnn({"h", "c"}, {"s0", "s1", "s2"}, false));
  ASSERT_TRUE(op->InferShape());
  Probe probe;
  const auto& r = KernelRecord<RnnParam>(op.get(), &probe);
  EXPECT_EQ(r.State.size(), 2u);  // the third has no initial state
  EXPECT_EQ(r.WeightList.size(), 2u);
  EXPECT_EQ(op->DebugString(), "rnn");
}

// Every initial state needs a final one to shape.
TEST_F(RecurrentOpTest, RnnRefusesFewerStatesThanInitialStates) {
  Shape("x", {5, 2, 8});
  for (const char* name : {"w0", "w1", "h", "c"}) Shape(name, {1, 2, 16});
  auto op = Attach(Rnn({"h", "c"}, {"s0"}, false));
  // The check does not compare the two list lengths. Two initial states against one final state
  // pass here and are refused by inference.
  EXPECT_TRUE(op->CheckShape());
  EXPECT_THROW(op->InferShape(), std::exception);
  auto missing = OpLiteFactory::Global().Create("rnn");
  EXPECT_THROW(missing->Attach(Desc("rnn").In("Input", {"x"}), &scope_), std::exception);
}

// Passing false leaves out origin_mode, which the attach requires. The activations are integers
// here, whereas the gru description further down gives them by name.
Desc GruUnit(bool with_origin_mode = true) {
  Desc desc("gru_unit");
  desc.In("Input", {"x"})
      .In("HiddenPrev", {"h"})
      .In("Weight", {"w"})
      .Out("Gate", {"gate"})
      .Out("ResetHiddenPrev", {"reset"})
      .Out("Hidden", {"hidden"})
      .Attr<int32_t>("gate_activation", 1)
      .Attr<int32_t>("activation", 2);
  if (with_origin_mode) desc.Attr("origin_mode", false);
  return desc;
}

TEST_F(RecurrentOpTest, GruUnitShapes) {
  Shape("x", {4, 30})->set_lod({{0, 4}});
  Shape("h", {4, 10});
  // The hidden size of 10 comes with a weight of 10 x 30, three times as wide as it is high. Gate
  // gets the full width of 30, the reset and hidden outputs get 10.
  Shape("w", {10, 30});
  EXPECT_EQ(Infer(GruUnit(), {"gate", "reset", "hidden"}),
            (std::vector<Dims>{{4, 30}, {4, 10}, {4, 10}}));
  EXPECT_EQ(Get("hidden")->lod(), (LoD{{0, 4}}));
  // Only Hidden is expected to carry X's LoD; Gate stays without one.
  EXPECT_TRUE(Get("gate")->lod().empty());
  // The bias must be one row of three times the hidden size. The others miss by row count, by
  // width, and by rank.
  const struct {
    Dims bias;
    bool check;
  } biases[] = {{{1, 30}, true}, {{2, 30}, false}, {{1, 10}, false}, {{30}, false}};
  for (const auto& b : biases) {
    Shape("b", b.bias);
    EXPECT_EQ(Attach(GruUnit().In("Bias", {"b"}))->CheckShape(), b.check);
  }
  // With a height of 10 the width would have to be 30, so 20 fails the check.
  Shape("w", {10, 20});
  EXPECT_FALSE(Attach(GruUnit())->CheckShape());
  auto failed = OpLiteFactory::Global().Create("gru_unit");
  EXPECT_THROW(failed->Attach(GruUnit(false), &scope_), std::exception);
}

// Without `h0` the description lacks the H0 argument.
Desc Gru(const std::optional<std::vector<std::string>>& h0) {
  Desc desc("gru");
  // An empty list still adds the argument, while nullopt leaves it out altogether; the attach
  // treats the two differently.
  if (h0) desc.In("H0", *h0);
  return desc.In("Input", {"x"})
      .In("Weight", {"w"})
      .In("Bias", {})
      .Out("BatchGate", {"gate"})
      .Out("BatchResetHiddenPrev", {"reset"})
      .Out("BatchHidden", {"batch_hidden"})
      .Out("Hidden", {"hidden"})
      .Text("gate_activation", "sigmoid")
      .Text("activation", "tanh")
      .Attr("is_reverse", false);
}

TEST_F(RecurrentOpTest, GruShapesAndOptionalInputs) {
  // Two sequences, of 3 and 4 rows, which together cover the 7 rows of X.
  Shape("x", {7, 30})->set_lod({{0, 3, 7}});
  Shape("w", {10, 30});
  EXPECT_EQ(Infer(Gru(std::vector<std::string>{}), {"gate", "reset", "batch_hidden", "hidden"}),
            (std::vector<Dims>{{7, 30}, {7, 10}, {7, 10}, {7, 10}}));
  EXPECT_EQ(Get("hidden")->lod(), (LoD{{0, 3, 7}}));
  auto op = Attach(Gru(std::vector<std::string>{}));
  Probe probe;
  const auto& r = KernelRecord<GRUParam>(op.get(), &probe);
  // H0 present with an empty list attaches as a null pointer, meaning no initial state.
  EXPECT_EQ(r.H0, nullptr);
  // The description never sets origin_mode; unlike gru_unit, gru attaches without it and the
  // record says false.
  EXPECT_FALSE(r.origin_mode);
  EXPECT_EQ(op->DebugString(), "GRU");
  // Two rows for the two sequences and a width equal to the hidden size of 10. A width of 11 fails
  // the check below.
  Shape("h0", {2, 10});
  EXPECT_TRUE(Attach(Gru(std::vector<std::string>{"h0"}))->CheckShape());
  Shape("h0", {2, 11});
  EXPECT_FALSE(Attach(Gru(std::vector<std::string>{"h0"}))->CheckShape());
  Shape("w", {10, 20});
  EXPECT_FALSE(Attach(Gru(std::vector<std::string>{}))->CheckShape());
  // The description must carry H0, even with an empty list.
  auto failed = OpLiteFactory::Global().Create("gru");
  EXPECT_THROW(failed->Attach(Gru(std::nullopt), &scope_), std::exception);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
