// "while", "select_input" and the tensor-array operators: what each binds,
// the arrays kept inside their variables, and the shapes they give.
#include <gtest/gtest.h>

#include "visioninfer/lite/model_parser/general/program_desc.h"
#include "visioninfer/lite/operators/extra_op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

class ControlArrayOpTest : public OpTest {
 protected:
  TensorArray* Array(const std::string& name, const std::vector<Dims>& shapes) {
    auto* array = scope_.Var(name)->GetMutable<TensorArray>();
    array->clear();
    for (const auto& d : shapes) {
      array->emplace_back();
      array->back().Resize(d);
    }
    return array;
  }
  Desc ToTensor(int32_t axis, bool stack) {
    return Desc("tensor_array_to_tensor")
        .In("X", {"array"})
        .Out("Out", {"out"})
        .Out("OutIndex", {"index"})
        .Attr<int32_t>("axis", axis)
        .Attr<bool>("use_stack", stack);
  }
};

TEST_F(ControlArrayOpTest, StackAndConcatenate) {
  struct Case {
    std::vector<Dims> shapes;
    int32_t axis;
    bool stack;
    std::optional<Dims> out;
  };
  const Case cases[] = {
      {{{2, 4}, {2, 4}, {2, 4}}, 0, true, Dims{3, 2, 4}},
      {{{2, 4}, {2, 4}, {2, 4}}, 1, true, Dims{2, 3, 4}},
      {{{2, 4}, {2, 4}, {2, 4}}, 2, true, Dims{2, 4, 3}},
      {{{2, 4}, {2, 4}, {2, 4}}, -1, true, Dims{2, 4, 3}},
      {{{2, 4}, {2, 4}, {2, 4}}, -3, true, Dims{3, 2, 4}},
      {{{2, 4}, {2, 4}, {2, 4}}, 3, true, std::nullopt},
      {{{2, 4}, {2, 4}, {2, 4}}, -4, true, std::nullopt},
      {{{2, 4}, {3, 4}, {1, 4}}, 0, false, Dims{6, 4}},
      {{{2, 4}, {2, 5}}, 0, false, std::nullopt},
      {{{-1, 4}, {-1, 4}}, 0, false, Dims{-1, 4}},
      {{{5, 7}}, 0, false, Dims{5, 7}},
      {{{2, 4}, {2, 4}}, 2, false, std::nullopt},
      {{{2, 4}, {2, 4}}, -1, false, std::nullopt},
      {{{2, 4}, {2}}, 0, false, std::nullopt},
      // Dimensions past the first tensor's rank are not compared.
      {{{2, 4}, {3, 4, 5}}, 0, false, Dims{5, 4}},
  };
  for (const auto& c : cases) {
    TensorArray* array = Array("array", c.shapes);
    array->front().set_lod({{0, 1}});
    Shape("out", {9})->set_lod({});
    Shape("index", {});
    const auto got = Infer(ToTensor(c.axis, c.stack), {"out", "index"});
    if (c.out) {
      ASSERT_TRUE(got.has_value()) << c.axis << " " << c.stack;
      EXPECT_EQ(got->front(), *c.out);
      EXPECT_EQ(got->back(), Dims{static_cast<int64_t>(c.shapes.size())});
      EXPECT_EQ(Get("out")->lod(), (c.stack ? LoD{} : LoD{{0, 1}}));
    } else {
      EXPECT_FALSE(got.has_value()) << c.axis << " " << c.stack;
      EXPECT_EQ(Get("out")->dims(), DDimLite({9}));
    }
  }
}

TEST_F(ControlArrayOpTest, OutIndexAndAnEmptyArray) {
  Array("array", {{2, 4}, {2, 4}, {2, 4}});
  Shape("index", {7, 2});
  EXPECT_EQ(Infer(ToTensor(0, true), {"index"}), One({3, 2}));

  // The empty variable receives its array from the attach, and the check
  // answers false until it holds a tensor.
  scope_.Var("fresh");
  auto op = Attach(Desc(ToTensor(0, true)).In("X", {"fresh"}));
  EXPECT_FALSE(op->CheckShape());
  TensorArray* fresh = scope_.FindVar("fresh")->GetMutable<TensorArray>();
  fresh->emplace_back();
  fresh->back().Resize(std::vector<int64_t>{5});
  Probe probe;
  EXPECT_EQ(KernelRecord<TensorArrayToTensorParam>(op.get(), &probe).X, fresh);
  EXPECT_TRUE(op->CheckShape());
}

TEST_F(ControlArrayOpTest, SelectInputFollowsTheMask) {
  Shape("a", {1, 8});
  Shape("b", {2, 8});
  Shape("c", {3, 8});
  Shape("out", {})->set_lod({{0, 5}});
  const auto desc =
      Desc("select_input").In("X", {"a", "b", "c"}).In("Mask", {"mask"}).Out("Out", {"out"});
  for (int32_t k : {2, 0}) {
    Values<int32_t>("mask", {1}, {k});
    EXPECT_EQ(Infer(desc, {"out"}), One(k == 2 ? Dims{3, 8} : Dims{1, 8}));
    EXPECT_EQ(Get("out")->lod(), (LoD{{0, 5}}));
  }
  // A pick outside the inputs, or a mask without data, is refused.
  for (int32_t k : {3, -1}) {
    Values<int32_t>("mask", {1}, {k});
    EXPECT_EQ(Infer(desc, {"out"}), std::nullopt) << k;
  }
  Shape("mask", {0});
  EXPECT_EQ(Infer(desc, {"out"}), std::nullopt);

  Values<int32_t>("mask", {1}, {1});
  auto op = Attach(desc);
  ASSERT_TRUE(op->Attach(desc, &scope_));
  Probe probe;
  EXPECT_EQ(KernelRecord<SelectInputParam>(op.get(), &probe).X,
            (std::vector<TensorLite*>{Get("a"), Get("b"), Get("c")}));
  // A re-attach that fails at its second input keeps what it bound before.
  EXPECT_ANY_THROW(op->Attach(
      Desc("select_input").In("X", {"b", "missing"}).In("Mask", {"mask"}).Out("Out", {"out"}),
      &scope_));
  Probe after_failure;
  EXPECT_EQ(KernelRecord<SelectInputParam>(op.get(), &after_failure).X,
            (std::vector<TensorLite*>{Get("b")}));
  auto fresh = OpLiteFactory::Global().Create("select_input");
  EXPECT_ANY_THROW(fresh->Attach(
      Desc("select_input").In("X", {"a"}).In("Mask", {"mask"}).Out("Out", {"absent"}), &scope_));
}

TEST_F(ControlArrayOpTest, ReadWriteAndIsEmptyBindings) {
  Array("array", {{2}});
  Values<int64_t>("i", {1}, {0});
  Shape("x", {3, 0, 2});
  Probe probe;
  auto read = Attach(Desc("read_from_array").In("X", {"array"}).In("I", {"i"}).Out("Out", {"out"}));
  EXPECT_TRUE(read->CheckShape());
  EXPECT_EQ(KernelRecord<ReadFromArrayParam>(read.get(), &probe).X,
            scope_.FindVar("array")->GetMutable<TensorArray>());
  // A missing I binds nothing, and the check throws.
  auto unbound =
      Attach(Desc("read_from_array").In("X", {"array"}).In("I", {"nowhere"}).Out("Out", {"out"}));
  EXPECT_EQ(CheckOf(*unbound), Verdict::kThrows);

  auto write = Attach(Desc("write_to_array").In("X", {"x"}).In("I", {"i"}).Out("Out", {"array"}));
  EXPECT_TRUE(write->CheckShape());
  // An array variable cannot be read as a tensor, nor a tensor as an array.
  EXPECT_ANY_THROW(Attach(Desc("write_to_array").In("X", {"x"}).In("I", {"i"}).Out("Out", {"x"})));
  EXPECT_ANY_THROW(
      Attach(Desc("read_from_array").In("X", {"x"}).In("I", {"i"}).Out("Out", {"out"})));

  EXPECT_EQ(Infer(Desc("is_empty").In("X", {"x"}).Out("Out", {"out"}), {"out"}), One({1}));
  EXPECT_ANY_THROW(Attach(Desc("is_empty").In("X", {"nowhere"}).Out("Out", {"out"})));
  EXPECT_EQ(Attach(Desc("is_empty").In("X", {"x"}).Out("Out", {"out"}))->DebugString(),
            "binary logical");
}

TEST_F(ControlArrayOpTest, WhileNeedsTheProgramAndABlockOfIt) {
  Shape("cond", {1});
  const auto desc = [](int32_t block) {
    return Desc("while").In("Condition", {"cond"}).Attr<int32_t>("sub_block", block);
  };
  auto program = std::make_shared<general::ProgramDesc>();
  program->AddBlock<general::BlockDesc>();
  program->AddBlock<general::BlockDesc>();
  struct Case {
    bool with_program;
    int32_t block;
    bool attaches;
  };
  for (const Case c : {Case{false, 0, false}, Case{true, -1, false}, Case{true, 0, true},
                       Case{true, 1, true}, Case{true, 2, true}}) {
    auto op = OpLiteFactory::Global().Create("while");
    if (c.with_program) op->SetProgramDesc(program);
    if (!c.attaches) {
      EXPECT_ANY_THROW(op->Attach(desc(c.block), &scope_)) << c.block;
      continue;
    }
    ASSERT_TRUE(op->Attach(desc(c.block), &scope_));
    EXPECT_TRUE(op->CheckShape());
    Probe probe;
    const auto& record = KernelRecord<WhileParam>(op.get(), &probe);
    EXPECT_EQ(record.sub_block, c.block);
    EXPECT_EQ(record.program, program);
    EXPECT_EQ(record.scope, &scope_);
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
