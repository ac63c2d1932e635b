// Quantisation and calibration, tensor creation, sub-graph, LoD branching,
// conditional block and print operators: what they bind, and the few shapes
// they set.
#include <gtest/gtest.h>

#include "visioninfer/lite/core/program.h"
#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// Counts its runs, holding the record its operator gave it.
class CountingKernel : public Probe {
 public:
  // The tests read runs through a raw pointer after an Instruction has taken the kernel over, so
  // the count lives in the object itself.
  void Run() override { ++runs; }
  int runs = 0;
};

class QuantCalibOpTest : public OpTest {};

TEST_F(QuantCalibOpTest, CalibOnceRunsAtTheFirstRunOnly) {
  // The LoD is set beside the shape so that the first run can be seen to carry both over to out.
  Shape("in", {2, 3})->set_lod({{0, 2}});
  auto desc = Desc("calib_once").In("Input", {"in"}).Out("Out", {"out"});
  auto op = Attach(desc);
  EXPECT_TRUE(op->run_once());
  EXPECT_EQ(op->DebugString(), "calib_once_op");
  auto kernel = std::make_unique<CountingKernel>();
  // The kernel is moved into the Instruction below, so its address has to be taken now. The
  // pointer stays good as long as inst holds the kernel.
  CountingKernel* counting = kernel.get();
  op->AttachKernel(counting);
  // No "scale": the unset value is 1.
  EXPECT_EQ(counting->Param<CalibParam>().scale, 1.0f);
  Instruction inst(op, std::move(kernel));
  // The test calls neither CheckShape nor InferShape itself: the dimensions and the LoD found in
  // out afterwards come from this run.
  inst.Run();
  EXPECT_EQ(counting->runs, 1);
  EXPECT_EQ(Get("out")->dims().data(), (Dims{2, 3}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  // A new input shape would show an inference; the second run makes none.
  Shape("in", {4, 5});
  inst.Run();
  EXPECT_EQ(counting->runs, 1);
  // An inference in the second run would have left {4, 5} here.
  EXPECT_EQ(Get("out")->dims().data(), (Dims{2, 3}));
  // Input is read: an empty variable does not attach.
  scope_.Var("empty");
  auto failed = OpLiteFactory::Global().Create("calib_once");
  EXPECT_THROW(
      failed->Attach(Desc("calib_once").In("Input", {"empty"}).Out("Out", {"out"}), &scope_),
      std::exception);
}

TEST_F(QuantCalibOpTest, FakeQuantisationBindsWithoutShapes) {
  // None of the descriptions below asks for these extents. Finding {7} and the LoD {0, 7} still in
  // place after each InferShape shows that none of the six types writes a shape to Out.
  Shape("out", {7})->set_lod({{0, 7}});
  Shape("scale", {1});
  // X's variable holds nothing: every fake type gives it a tensor.
  const Desc descs[] = {
      Desc("fake_quantize_range_abs_max")
          .In("X", {"x"})
          .Out("Out", {"out"})
          .Out("OutScale", {"os"})
          .Attr<int32_t>("bit_length", 8),
      Desc("fake_quantize_abs_max")
          .In("X", {"x"})
          .In("InScale", {"scale"})
          .Out("Out", {"out"})
          .Out("OutScale", {"os"})
          .Attr<int32_t>("bit_length", 4),
      Desc("fake_quantize_dequantize_moving_average_abs_max")
          .In("X", {"x"})
          .In("InScale", {"scale"})
          .Out("Out", {"out"})
          .Out("OutScale", {"os"})
          .Attr<int32_t>("bit_length", 8),
      Desc("fake_quantize_dequantize_abs_max")
          .In("X", {"x"})
          .Out("Out", {"out"})
          .Out("OutScale", {"os"})
          .Attr<int32_t>("bit_length", 8),
      Desc("fake_channel_wise_quantize_dequantize_abs_max")
          .In("X", {"x"})
          .Out("Out", {"out"})
          .Out("OutScale", {"os"})
          .Attr<int32_t>("quant_axis", 0)
          .Attr<int32_t>("bit_length", 8),
      Desc("fake_channel_wise_dequantize_max_abs")
          .In("X", {"x"})
          .In("Scales", {"s0", "nowhere", "s2"})
          .Out("Out", {"out"})
          .Ints("quant_bits", {8, 8}),
  };
  // There is a variable for s0 and one for s2, while "nowhere" in the last description has none.
  // The record read at the end of the test holds two tensors in the given order, so the missing
  // name is dropped without a null entry in its place.
  Shape("s0", {3});
  Shape("s2", {1});
  for (const auto& desc : descs) {
    // The attach of the previous description left a tensor in x. Without emptying it again, the
    // type check below would prove something for the first description only.
    scope_.Var("x")->mutable_blob()->clear();
    auto op = Attach(desc);
    EXPECT_TRUE(scope_.FindVar("x")->IsType<TensorLite>()) << desc.get().Type();
    EXPECT_TRUE(op->CheckShape() && op->InferShape());
    EXPECT_EQ(Get("out")->dims().data(), Dims{7});
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 7}}));
  }
  // One probe serves several operators here, because each record is compared in the same statement
  // that fetches it.
  Probe probe;
  // descs[0] has no InScale. For this type the argument is optional, and its absence reaches the
  // kernel as a null pointer.
  auto range = Attach(descs[0]);
  EXPECT_EQ(KernelRecord<FakeQuantizeMovingAvgMaxAbsParam>(range.get(), &probe).in_scale, nullptr);
  // The debug name swaps two words of the registered type: range_max_abs here, range_abs_max in
  // the description.
  EXPECT_EQ(range->DebugString(), "fake_quantize_range_max_abs");
  auto with_scale = Attach(descs[1]);
  EXPECT_EQ(KernelRecord<FakeQuantizeMovingAvgMaxAbsParam>(with_scale.get(), &probe).in_scale,
            Get("scale"));
  auto scales = Attach(descs[5]);
  EXPECT_EQ(KernelRecord<FakeChannelWiseDequantizeMaxAbsParam>(scales.get(), &probe).Scales,
            (std::vector<TensorLite*>{Get("s0"), Get("s2")}));
  // The dequantising moving average needs its InScale.
  auto failed = OpLiteFactory::Global().Create("fake_quantize_dequantize_moving_average_abs_max");
  // descs[3] was written for another type, but it differs from the moving average's own descs[2]
  // just in lacking InScale, so that is what makes this attach throw.
  EXPECT_THROW(failed->Attach(descs[3], &scope_), std::exception);
}

// A description that lacks "OutScale" fails before X is bound.
TEST_F(QuantCalibOpTest, QuantDequantTypesLookUpEveryArgumentFirst) {
  // x holds a tensor, so a null pointer in the records below means that the attach stopped before
  // binding it, not that there was nothing to bind.
  Shape("x", {7});
  Shape("scale", {1});
  // One description serves three types. It carries InScale and quant_axis for whichever type wants
  // them, which leaves OutScale as the one argument lacking.
  auto without_out_scale = [](const std::string& type) {
    return Desc(type)
        .In("X", {"x"})
        .In("InScale", {"scale"})
        .Out("Out", {"out"})
        .Attr<int32_t>("quant_axis", 0)
        .Attr<int32_t>("bit_length", 8);
  };
  // Hands the operator back after its attach has thrown, so that the partly filled record can
  // still be looked at.
  auto failed = [&](const std::string& type) {
    auto op = OpLiteFactory::Global().Create(type);
    EXPECT_THROW(op->Attach(without_out_scale(type), &scope_), std::exception) << type;
    return op;
  };
  Probe probe;
  auto moving = failed("fake_quantize_dequantize_moving_average_abs_max");
  EXPECT_EQ(KernelRecord<FakeQuantizeMovingAvgMaxAbsParam>(moving.get(), &probe).x, nullptr);
  auto abs_max = failed("fake_quantize_dequantize_abs_max");
  EXPECT_EQ(KernelRecord<FakeQuantDequantAbsMaxParam>(abs_max.get(), &probe).X, nullptr);
  auto channel_wise = failed("fake_channel_wise_quantize_dequantize_abs_max");
  EXPECT_EQ(KernelRecord<FakeChannelWiseQuantDequantAbsMaxParam>(channel_wise.get(), &probe).X,
            nullptr);
}

class CreationOpTest : public OpTest {};

TEST_F(CreationOpTest, AssignTensorsAndArrays) {
  Shape("x", {2, 3});
  EXPECT_EQ(Infer(Desc("assign").In("X", {"x"}).Out("Out", {"out"}), {"out"}), One({2, 3}));
  // Out may name the same variable as X; the tensor then keeps its own shape.
  EXPECT_EQ(Infer(Desc("assign").In("X", {"x"}).Out("Out", {"x"}), {"x"}), One({2, 3}));
  auto lacking = OpLiteFactory::Global().Create("assign");
  // An Out without a variable passes the attach and is refused by CheckShape, so a caller has to
  // look at both results.
  ASSERT_TRUE(lacking->Attach(Desc("assign").In("X", {"x"}).Out("Out", {"nowhere"}), &scope_));
  EXPECT_FALSE(lacking->CheckShape());

  auto* source = scope_.Var("array")->GetMutable<TensorArray>();
  // Three entries, of which only the middle one gets dimensions. The copy has to show the length 3
  // but an empty shape at [1], which tells a resized array from a copied one.
  source->resize(3);
  (*source)[1].Resize(Dims{4});
  auto op = Attach(Desc("assign").In("X", {"array"}).Out("Out", {"copy"}));
  ASSERT_TRUE(op->CheckShape() && op->InferShape());
  const auto& copy = scope_.FindVar("copy")->Get<TensorArray>();
  ASSERT_EQ(copy.size(), 3u);
  EXPECT_TRUE(copy[1].dims().empty());  // the kernel copies the tensors
  // Neither a tensor nor an array, or an array into a tensor: no attach.
  scope_.Var("empty");
  for (const auto& desc : {Desc("assign").In("X", {"empty"}).Out("Out", {"out"}),
                           Desc("assign").In("X", {"array"}).Out("Out", {"x"})}) {
    auto failed = OpLiteFactory::Global().Create("assign");
    EXPECT_THROW(failed->Attach(desc, &scope_), std::exception);
  }
}

TEST_F(CreationOpTest, AssignValueCountsAndShape) {
  // The check wants one of the value lists to be as long as the product of the extents. {2, 3}
  // needs 6 values, so six ints pass, while two ints and three floats fail even though they make
  // five together. An empty shape counts as 1 and {2, 0} as 0, which the empty lists match. {-1,
  // -2} gives 2 and passes with two ints; {-1, 2} gives -2, which no list length can equal.
  const struct {
    std::vector<int32_t> shape;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    bool check;
  } cases[] = {
      {{}, {7}, {}, true},
      {{2, 3}, {1, 2, 3, 4, 5, 6}, {}, true},  // any list may match, whatever "dtype" says
      {{2, 3}, {1, 2}, {1, 2, 3}, false},
      {{2, 0}, {}, {}, true},
      {{-1, -2}, {1, 2}, {}, true},  // the extents multiply as they stand
      {{-1, 2}, {1, 2}, {}, false},
      {{2147483647, 2147483647, 2147483647}, {1}, {}, false},  // past 64 bits
  };
  for (const auto& c : cases) {
    auto desc = Desc("assign_value")
                    .Out("Out", {"out"})
                    .Ints("shape", c.shape)
                    .Attr<int32_t>("dtype", 5)
                    .Ints("int32_values", c.ints)
                    .Floats("fp32_values", c.floats);
    auto op = Attach(desc);
    EXPECT_EQ(op->CheckShape(), c.check);
    // The inference runs after a failed check as well. It copies the shape attribute without
    // looking at the lists, so Out becomes {2, 3} even where the value count was refused.
    ASSERT_TRUE(op->InferShape());
    EXPECT_EQ(Get("out")->dims().data(), Dims(c.shape.begin(), c.shape.end()));
  }
  // Both value lists are left out here, and the description attaches all the same.
  EXPECT_EQ(
      Attach(Desc("assign_value").Out("Out", {"out"}).Ints("shape", {1}).Attr<int32_t>("dtype", 5))
          ->DebugString(),
      "assign value");
}

TEST_F(CreationOpTest, ShapeAndUniformRandomSources) {
  Shape("x", {2, 3, 4});
  auto shape = Desc("shape").In("Input", {"x"}).Out("Out", {"out"});
  // Out has one dimension, whose extent is the rank of x: 3 for {2, 3, 4}, and 0 further down for
  // an x without dimensions.
  EXPECT_EQ(Infer(shape, {"out"}), One({3}));
  Shape("x", {});
  EXPECT_EQ(Infer(shape, {"out"}), One({0}));
  EXPECT_EQ(Attach(shape)->DebugString(), "Shape");

  // Builds the description with its shape attribute alone. The cases pass {8}, an extent found in
  // none of the tensors, so a result of {8} means that the attribute was used.
  auto random = [](const std::vector<int64_t>& attr) {
    return Desc("uniform_random")
        .Out("Out", {"out"})
        .Attr<std::vector<int64_t>>("shape", attr)
        .Attr<float>("min", -1)
        .Attr<float>("max", 1)
        .Attr<int32_t>("seed", 0)
        .Attr<int32_t>("dtype", 5);
  };
  // whole and floats hold the same two numbers, so any difference between their results comes from
  // the element type.
  Values<int32_t>("whole", {2}, {3, 7});
  Values<float>("floats", {2}, {3, 7});
  // Makes d4 and d5, one int64 value each, named after what they hold.
  for (int64_t v : {4, 5}) Shape("d" + std::to_string(v), {1})->mutable_data<int64_t>()[0] = v;
  Values<float>("df", {1}, {9});
  EXPECT_EQ(Infer(random({8}), {"out"}), One({8}));
  // With all three sources present ShapeTensor wins: {3, 7}, neither {4} from the list nor {8}
  // from the attribute.
  EXPECT_EQ(Infer(random({8}).In("ShapeTensor", {"whole"}).In("ShapeTensorList", {"d4"}), {"out"}),
            One({3, 7}));
  // A ShapeTensor of floats still takes precedence but yields no extents. Out ends up without
  // dimensions, and the attribute's {8} is not used as a fallback.
  EXPECT_EQ(Infer(random({8}).In("ShapeTensor", {"floats"}), {"out"}), One({}));
  EXPECT_EQ(Infer(random({8}).In("ShapeTensorList", {"d4", "d5"}), {"out"}), One({4, 5}));
  // The float entry is skipped without an error, so the shape comes out one dimension short: {4}
  // from d4 and nothing from df.
  EXPECT_EQ(Infer(random({8}).In("ShapeTensorList", {"d4", "df"}), {"out"}), One({4}));
  // No tensor source and an empty attribute leave no shape to take, and this is refused, unlike
  // the empty result of the float tensor above.
  EXPECT_EQ(Infer(random({}), {"out"}), std::nullopt);
}

class ControlOpTest : public OpTest {};

// Describes a subgraph that names its inputs and outputs twice, as arguments and in the data name
// attributes. The output is fixed to "result", so the tests vary just the block index and the
// inputs.
Desc Subgraph(int32_t block, const std::vector<std::string>& inputs) {
  return Desc("subgraph")
      .In("Inputs", inputs)
      .Out("Outputs", {"result"})
      .Attr<std::vector<std::string>>("input_data_names", inputs)
      .Attr<std::vector<std::string>>("output_data_names", {"result"})
      .Attr<int32_t>("sub_block", block);
}

TEST_F(ControlOpTest, SubgraphNeedsItsProgramAndABlock) {
  Shape("x", {2});
  // Created without content, so the tensor found in it after the attach was put there by the
  // attach.
  scope_.Var("result");
  // Nothing is added to this program before use. Block index 0 attaches with it below, and -1
  // throws.
  auto program = std::make_shared<general::ProgramDesc>();
  // This operator gets no program, while its block index and input match what is otherwise
  // accepted, so the throw comes from the missing SetProgramDesc.
  auto bare = OpLiteFactory::Global().Create("subgraph");
  EXPECT_THROW(bare->Attach(Subgraph(0, {"x"}), &scope_), std::exception);
  auto negative = OpLiteFactory::Global().Create("subgraph");
  negative->SetProgramDesc(program);
  EXPECT_THROW(negative->Attach(Subgraph(-1, {"x"}), &scope_), std::exception);
  auto op = OpLiteFactory::Global().Create("subgraph");
  op->SetProgramDesc(program);
  // The program has to be set before this call. An empty input list is accepted.
  ASSERT_TRUE(op->Attach(Subgraph(0, {}), &scope_));
  EXPECT_TRUE(scope_.FindVar("result")->IsType<TensorLite>());
  EXPECT_EQ(op->GetProgramDesc(), program);
  EXPECT_TRUE(op->CheckShape() && op->InferShape());
  Probe probe;
  op->AttachKernel(&probe);
  const auto& r = probe.Param<SubgraphParam>();
  EXPECT_EQ(r.scope, &scope_);
  EXPECT_EQ(r.output_names, std::vector<std::string>{"result"});
  EXPECT_EQ(r.program_desc, program);
}

TEST_F(ControlOpTest, LodArraysSplitAndMerge) {
  // The variable starts out empty, and the attach gives it a TensorArray although it is the
  // operator's input. A variable that already holds a tensor, such as x below, makes the attach
  // throw instead.
  scope_.Var("array");
  auto length = Attach(Desc("lod_array_length").In("X", {"array"}).Out("Out", {"out"}));
  EXPECT_TRUE(scope_.FindVar("array")->IsType<TensorArray>());
  // Out is a single value, the length, so its shape is {1} even for this array without entries.
  EXPECT_EQ(Infer(Desc("lod_array_length").In("X", {"array"}).Out("Out", {"out"}), {"out"}),
            One({1}));
  Shape("x", {4, 8});
  auto failed = OpLiteFactory::Global().Create("lod_array_length");
  EXPECT_THROW(failed->Attach(Desc("lod_array_length").In("X", {"x"}).Out("Out", {"out"}), &scope_),
               std::exception);

  auto split = Desc("split_lod_tensor")
                   .In("X", {"x"})
                   .In("Mask", {"mask"})
                   .Out("OutTrue", {"yes"})
                   .Out("OutFalse", {"no"})
                   .Attr<int32_t>("level", 0);
  // The mask needs two dimensions, the second of extent 1. The accepted {4, 1} has to stay last in
  // the list, as the inference after the loop works with the mask left by the final pass.
  for (const auto& [mask, check] :
       {std::pair{Dims{4}, false}, {Dims{4, 2}, false}, {Dims{4, 1}, true}}) {
    Shape("mask", mask);
    EXPECT_EQ(Attach(split)->CheckShape(), check);
  }
  // Both outputs take all 4 rows of x; the inference does not divide them between the branches.
  EXPECT_EQ(Infer(split, {"yes", "no"}), (std::vector<Dims>{{4, 8}, {4, 8}}));
  // The shapes differ so that the source of Out can be told: it follows InTrue with {3, 5}, not X
  // with {4, 8}, nor the 3 + 2 = 5 rows of the two branches together.
  Shape("in_true", {3, 5});
  Shape("in_false", {2, 5});
  EXPECT_EQ(Infer(Desc("merge_lod_tensor")
                      .In("X", {"x"})
                      .In("Mask", {"mask"})
                      .In("InTrue", {"in_true"})
                      .In("InFalse", {"in_false"})
                      .Out("Out", {"out"})
                      .Attr<int32_t>("level", 0),
                  {"out"}),
            One({3, 5}));
}

// Describes a conditional block without outputs, whose condition is the variable cond. The test
// below creates that variable without content before it attaches.
Desc Conditional(int32_t block, const std::vector<std::string>& inputs) {
  return Desc("conditional_block")
      .In("Cond", {"cond"})
      .In("Input", inputs)
      .Out("Out", {})
      .Attr("is_scalar_condition", true)
      .Attr<int32_t>("sub_block", block);
}

// A split without "Mask" and a merge without "InFalse" fail before X is bound.
TEST_F(ControlOpTest, SplitAndMergeLookUpTheirInputsFirst) {
  // x, mask and yes all hold tensors, so the null pointers found below come from the order of work
  // in the attach and not from missing variables.
  Shape("x", {4, 8});
  Shape("mask", {4, 1});
  Shape("yes", {3, 8});
  Probe probe;
  auto split = OpLiteFactory::Global().Create("split_lod_tensor");
  EXPECT_THROW(split->Attach(Desc("split_lod_tensor")
                                 .In("X", {"x"})
                                 .Out("OutTrue", {"yes"})
                                 .Out("OutFalse", {"no"})
                                 .Attr<int32_t>("level", 0),
                             &scope_),
               std::exception);
  EXPECT_EQ(KernelRecord<SplitLodTensorParam>(split.get(), &probe).X, nullptr);
  auto merge = OpLiteFactory::Global().Create("merge_lod_tensor");
  EXPECT_THROW(merge->Attach(Desc("merge_lod_tensor")
                                 .In("X", {"x"})
                                 .In("Mask", {"mask"})
                                 .In("InTrue", {"yes"})
                                 .Out("Out", {"out"})
                                 .Attr<int32_t>("level", 0),
                             &scope_),
               std::exception);
  // X and InTrue were both given and are both still null: the lookup of InFalse fails before
  // either is stored.
  const auto& merged = KernelRecord<MergeLodTensorParam>(merge.get(), &probe);
  EXPECT_EQ(merged.X, nullptr);
  EXPECT_EQ(merged.InTrue, nullptr);
}

TEST_F(ControlOpTest, ConditionalBlockNeedsItsProgram) {
  scope_.Var("cond");
  Shape("x", {3})->set_lod({{0, 3}});
  auto bare = OpLiteFactory::Global().Create("conditional_block");
  EXPECT_THROW(bare->Attach(Conditional(0, {"x"}), &scope_), std::exception);
  auto program = std::make_shared<general::ProgramDesc>();
  // An empty input list attaches, but a listed name without a variable does not, and neither does
  // a negative block index.
  const struct {
    int32_t block;
    std::vector<std::string> inputs;
    bool attaches;
  } cases[] = {{0, {"x"}, true}, {0, {}, true}, {-1, {"x"}, false}, {0, {"nowhere"}, false}};
  for (const auto& c : cases) {
    auto op = OpLiteFactory::Global().Create("conditional_block");
    // The failing cases get the program too, so their throw is due to the block index or the input
    // name.
    op->SetProgramDesc(program);
    if (!c.attaches) {
      EXPECT_THROW(op->Attach(Conditional(c.block, c.inputs), &scope_), std::exception);
      continue;
    }
    ASSERT_TRUE(op->Attach(Conditional(c.block, c.inputs), &scope_));
    EXPECT_TRUE(op->CheckShape() && op->InferShape());
    // The inference leaves the input's own shape alone.
    EXPECT_EQ(Get("x")->dims().data(), Dims{3});
    Probe probe;
    op->AttachKernel(&probe);
    const auto& r = probe.Param<ConditionalBlockParam>();
    EXPECT_EQ(r.inputs.size(), c.inputs.size());
    // The record points at the very scope passed to Attach, not at a child of it.
    EXPECT_EQ(r.exec_scope, &scope_);
    EXPECT_EQ(r.program_desc, program);
    EXPECT_TRUE(r.is_scalar_condition);
  }
}

// Sets the attributes that the attach reads. The last case of the test below gives first_n alone
// and does not attach.
Desc Print(const std::string& in, const std::string& out) {
  return Desc("print")
      .In("In", {in})
      .Out("Out", {out})
      .Attr<int32_t>("first_n", -1)
      .Text("message", "hello")
      .Attr<int32_t>("summarize", 20)
      .Attr("print_tensor_name", true)
      .Attr("print_tensor_type", true)
      .Attr("print_tensor_shape", true)
      .Attr("print_tensor_lod", true)
      .Attr("print_tensor_layout", false)
      .Text("print_phase", "FORWARD")
      .Attr("is_forward", true);
}

TEST_F(ControlOpTest, PrintPassesItsTensorOn) {
  Shape("x", {2, 3})->set_lod({{0, 2}});
  EXPECT_EQ(Infer(Print("x", "out"), {"out"}), One({2, 3}));
  EXPECT_EQ(Get("out")->lod(), (LoD{{0, 2}}));
  Probe probe;
  // The pointer returned by Attach is a temporary, and r is read after it is gone. This relies on
  // the record belonging to probe, which has to outlive r.
  const auto& r = KernelRecord<PrintParam>(Attach(Print("x", "out")).get(), &probe);
  EXPECT_EQ(r.name, "x");
  EXPECT_EQ(r.message, "hello");
  EXPECT_FALSE(r.print_tensor_layout);
  EXPECT_EQ(Infer(Print("x", "x"), {"x"}), One({2, 3}));
  auto lacking = OpLiteFactory::Global().Create("print");
  // A name without a variable attaches and is caught by CheckShape, whereas the variable without
  // content below makes the attach itself throw.
  ASSERT_TRUE(lacking->Attach(Print("nowhere", "out"), &scope_));
  EXPECT_FALSE(lacking->CheckShape());
  scope_.Var("empty");
  auto empty = OpLiteFactory::Global().Create("print");
  EXPECT_THROW(empty->Attach(Print("empty", "out"), &scope_), std::exception);
  // Of the attributes that Print sets, just first_n is present here, and the attach throws over
  // the rest.
  Desc short_of_one("print");
  short_of_one.In("In", {"x"}).Out("Out", {"out"}).Attr<int32_t>("first_n", 1);
  auto failed = OpLiteFactory::Global().Create("print");
  EXPECT_THROW(failed->Attach(short_of_one, &scope_), std::exception);
}

}  // namespace
}  // namespace varsok::lite::operators::testing
