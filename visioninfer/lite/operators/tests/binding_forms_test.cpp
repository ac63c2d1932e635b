// The binding forms side by side: what a missing variable, an empty one and
// one holding a tensor array do to an argument bound strictly or leniently,
// read-only or for writing, alone or as a whole list.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "visioninfer/lite/operators/op_params.h"
#include "visioninfer/lite/operators/tests/op_test_helpers.h"

namespace varsok::lite::operators::testing {
namespace {

// What attaching does with the variable "v" in one state.
enum class Bound { kFails, kLeftOut, kGivenATensor };

// One way of binding an argument, with the outcome expected for each state of "v". The description
// comes from a function, so every state gets a newly built one.
struct Form {
  const char* name;
  // The description, naming "v" in the argument under test.
  std::function<Desc()> desc;
  // The outcome when the scope has no "v", when "v" exists but holds nothing yet, and when it
  // already holds a tensor array.
  Bound missing, empty, array;
};

// Leaves X out, so that the caller can name the variable under test there.
Desc Pow() { return Desc("pow").Out("Out", {"out"}).Attr<float>("factor", 2); }

// Two columns tell the forms apart. A missing variable separates strict from lenient: strict
// binding fails, lenient binding goes on without it. An empty variable separates writable from
// read-only: a writable binding puts a tensor into it, a read-only one fails because there is
// nothing to read. A variable that holds an array fails in every row, since its type is already
// settled. A new form should fit this pattern, or its row should say how it differs.
std::vector<Form> Forms() {
  return {
      {"strict, writable", [] { return Pow().In("X", {"v"}); }, Bound::kFails, Bound::kGivenATensor,
       Bound::kFails},
      {"strict, read-only",
       [] {
         return Desc("lrn")
             .In("X", {"v"})
             .Out("Out", {"out"})
             .Attr<int32_t>("n", 5)
             .Attr<float>("alpha", 1e-4f)
             .Attr<float>("beta", 0.75f)
             .Attr<float>("k", 1);
       },
       Bound::kFails, Bound::kFails, Bound::kFails},
      {"lenient, read-only",
       [] {
         // X and Out of the same operator are both bound leniently; this row and the next differ
         // only in how an empty variable is treated.
         return Desc("crop")
             .In("X", {"v"})
             .Out("Out", {"out"})
             .Ints("offsets", {})
             .Ints("shape", {1});
       },
       Bound::kLeftOut, Bound::kFails, Bound::kFails},
      {"lenient, writable",
       [] {
         return Desc("crop")
             .In("X", {"x"})
             .Out("Out", {"v"})
             .Ints("offsets", {})
             .Ints("shape", {1});
       },
       Bound::kLeftOut, Bound::kGivenATensor, Bound::kFails},
      {"optional, strict, writable",
       [] {
         // Optional means that the argument itself may be absent from the description. Once Min
         // names a variable, that variable must exist, as for a required argument.
         return Desc("clip")
             .In("X", {"x"})
             .In("Min", {"v"})
             .Out("Out", {"out"})
             .Attr<float>("min", 0)
             .Attr<float>("max", 1);
       },
       Bound::kFails, Bound::kGivenATensor, Bound::kFails},
      {"whole list, strict, writable",
       [] {
         // The first name is valid, so a failure comes from the second: one missing entry fails
         // the whole list.
         return Desc("sequence_concat").In("X", {"x", "v"}).Out("Out", {"out"});
       },
       Bound::kFails, Bound::kGivenATensor, Bound::kFails},
      {"whole list, lenient, writable",
       [] {
         // Here a missing second entry does not stop attachment, unlike in the strict list above.
         return Desc("fake_channel_wise_dequantize_max_abs")
             .In("X", {"x"})
             .In("Scales", {"x", "v"})
             .Out("Out", {"out"})
             .Ints("quant_bits", {8});
       },
       Bound::kLeftOut, Bound::kGivenATensor, Bound::kFails},
  };
}

TEST(BindingFormsTest, MissingEmptyAndArrayVariables) {
  for (const auto& form : Forms()) {
    // Only the first element has to spell out std::pair. It fixes the element type of the list,
    // and the braced elements after it convert to that type.
    for (const auto& [state, expected] :
         {std::pair{"missing", form.missing}, {"empty", form.empty}, {"array", form.array}}) {
      SCOPED_TRACE(std::string(form.name) + ", " + state);
      // A new scope for every combination, because a successful writable binding changes "v" and
      // would spoil the next state.
      Scope scope;
      scope.Var("x")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{2, 3, 4, 4});
      scope.Var("out");
      // The state is a C string, so it is turned into a std::string to compare text and not
      // pointers. Var alone creates the variable without a type; asking for a TensorArray on the
      // next line settles one. For "missing" neither line runs and "v" stays absent.
      if (std::string(state) == "empty") scope.Var("v");
      if (std::string(state) == "array") scope.Var("v")->GetMutable<TensorArray>();
      const Desc desc = form.desc();
      auto op = OpLiteFactory::Global().Create(desc.get().Type());
      if (expected == Bound::kFails) {
        // What a failed attachment leaves in the scope is not examined, so the loop moves on.
        EXPECT_THROW(op->Attach(desc, &scope), std::exception);
        continue;
      }
      EXPECT_TRUE(op->Attach(desc, &scope));
      Variable* v = scope.FindVar("v");
      if (expected == Bound::kLeftOut) {
        // Leaving an argument out must not create the variable as a side effect.
        EXPECT_EQ(v, nullptr);
      } else {
        // Stops the test here on a null pointer, because the next line dereferences it.
        ASSERT_NE(v, nullptr);
        // The variable had no type before, so the tensor in it was put there by attachment.
        EXPECT_TRUE(v->IsType<TensorLite>());
      }
    }
  }
}

// An argument that is present but lists no name fails attachment with the
// engine's bare check failure, not with another standard exception.
TEST(BindingFormsTest, AnEmptyNameListIsTheBareCheckFailure) {
  // The name gives the operator and the argument whose list is empty; it serves only to identify
  // the row in a failure message.
  struct Case {
    const char* name;
    Desc desc;
  };
  // Each row empties exactly one argument, and the names it does give are variables the loop
  // creates, so no missing variable can cause the failure. The check has to come before anything
  // takes the first name: "sum", for example, looks up Out through FirstVariable before it
  // compares outputs.front() with the first input, and calling front() on an empty list would be
  // undefined behaviour instead of an exception. An operator that reads a name list directly needs
  // the same order to pass here.
  const Case cases[] = {
      {"sin, X", Desc("sin").In("X", {}).Out("Out", {"out"})},
      {"mean, X read-only", Desc("mean").In("X", {}).Out("Out", {"out"})},
      {"sum, Out", Desc("sum").In("X", {"x"}).Out("Out", {})},
      {"increment, X lenient",
       Desc("increment").In("X", {}).Out("Out", {"out"}).Attr<float>("step", 1)},
      {"unstack, X lenient read-only", Desc("unstack")
                                           .In("X", {})
                                           .Out("Y", {"out"})
                                           .Attr<int32_t>("axis", 0)
                                           .Attr<int32_t>("num", 1)},
      {"where_index, Condition", Desc("where_index").In("Condition", {}).Out("Out", {"out"})},
      {"where_index, Out", Desc("where_index").In("Condition", {"x"}).Out("Out", {})},
      {"one_hot, X", Desc("one_hot")
                         .In("X", {})
                         .Out("Out", {"out"})
                         .Attr<int32_t>("depth", 3)
                         .Attr<int32_t>("dtype", 5)},
      {"lookup_table, W", Desc("lookup_table")
                              .In("W", {})
                              .In("Ids", {"x"})
                              .Out("Out", {"out"})
                              .Attr<int64_t>("padding_idx", -1)},
      {"lookup_table_dequant, Ids", Desc("lookup_table_dequant")
                                        .In("W", {"x"})
                                        .In("Ids", {})
                                        .Out("Out", {"out"})
                                        .Attr<int64_t>("padding_idx", -1)},
      {"__vxu__mmdnn_search_attention, b", Desc("__vxu__mmdnn_search_attention")
                                               .In("X", {"x"})
                                               .In("W", {"x"})
                                               .In("b", {})
                                               .Out("Out", {"out"})},
      {"one_hot_v2, Out", Desc("one_hot_v2")
                              .In("X", {"x"})
                              .Out("Out", {})
                              .Attr<int32_t>("depth", 3)
                              .Attr<int32_t>("dtype", 5)},
      {"__vxu__fc, Out", Desc("__vxu__fc").In("Input", {"x"}).Out("Out", {})},
      {"arg_max, X", Desc("arg_max").In("X", {}).Out("Out", {"out"})},
      {"arg_max, Out", Desc("arg_max").In("X", {"x"}).Out("Out", {})},
      {"assign, Out", Desc("assign").In("X", {"x"}).Out("Out", {})},
      {"box_coder, PriorBox",
       Desc("box_coder").In("PriorBox", {}).In("TargetBox", {"x"}).Out("OutputBox", {"out"})},
      {"box_coder, TargetBox",
       Desc("box_coder").In("PriorBox", {"x"}).In("TargetBox", {}).Out("OutputBox", {"out"})},
      {"box_coder, OutputBox",
       Desc("box_coder").In("PriorBox", {"x"}).In("TargetBox", {"x"}).Out("OutputBox", {})},
      {"cast, X", Desc("cast").In("X", {}).Out("Out", {"out"})},
      {"cast, Out", Desc("cast").In("X", {"x"}).Out("Out", {})},
      {"concat, Out", Desc("concat").In("X", {"x"}).Out("Out", {})},
      {"dropout, X", Desc("dropout").In("X", {}).Out("Out", {"out"})},
      {"dropout, Out", Desc("dropout").In("X", {"x"}).Out("Out", {})},
      {"dropout, Mask", Desc("dropout")
                            .In("X", {"x"})
                            .Out("Out", {"out"})
                            .Out("Mask", {})
                            .Attr<float>("dropout_prob", 0.5f)
                            .Attr<bool>("is_test", false)},
      {"elementwise_add, X",
       Desc("elementwise_add").In("X", {}).In("Y", {"x"}).Out("Out", {"out"})},
      {"elementwise_add, Y",
       Desc("elementwise_add").In("X", {"x"}).In("Y", {}).Out("Out", {"out"})},
      {"elementwise_add, Out",
       Desc("elementwise_add").In("X", {"x"}).In("Y", {"x"}).Out("Out", {})},
      {"expand_as, X", Desc("expand_as").In("X", {}).In("Target", {"x"}).Out("Out", {"out"})},
      {"expand_as, Target", Desc("expand_as").In("X", {"x"}).In("Target", {}).Out("Out", {"out"})},
      {"expand, X", Desc("expand").In("X", {}).Out("Out", {"out"})},
      {"expand, Out", Desc("expand").In("X", {"x"}).Out("Out", {})},
      {"feed, X", Desc("feed").In("X", {}).Out("Out", {"out"}).Attr<int32_t>("col", 0)},
      {"feed, Out", Desc("feed").In("X", {"out"}).Out("Out", {}).Attr<int32_t>("col", 0)},
      {"fetch, X", Desc("fetch").In("X", {}).Out("Out", {"out"}).Attr<int32_t>("col", 0)},
      {"fetch, Out", Desc("fetch").In("X", {"x"}).Out("Out", {}).Attr<int32_t>("col", 0)},
      {"fill_constant_batch_size_like, Out",
       Desc("fill_constant_batch_size_like").In("Input", {"x"}).Out("Out", {})},
      {"fill_constant_batch_size_like, Input",
       Desc("fill_constant_batch_size_like").In("Input", {}).Out("Out", {"out"})},
      {"fill_constant, Out", Desc("fill_constant").Out("Out", {})},
      {"lod_array_length, Out", Desc("lod_array_length").In("X", {"out"}).Out("Out", {})},
      {"multiclass_nms, BBoxes",
       Desc("multiclass_nms").In("BBoxes", {}).In("Scores", {"x"}).Out("Out", {"out"})},
      {"multiclass_nms, Scores",
       Desc("multiclass_nms").In("BBoxes", {"x"}).In("Scores", {}).Out("Out", {"out"})},
      {"multiclass_nms, Out",
       Desc("multiclass_nms").In("BBoxes", {"x"}).In("Scores", {"x"}).Out("Out", {})},
      {"multiclass_nms, Index", Desc("multiclass_nms")
                                    .In("BBoxes", {"x"})
                                    .In("Scores", {"x"})
                                    .Out("Out", {"out"})
                                    .Out("Index", {})},
      {"print, In", Desc("print").In("In", {}).Out("Out", {"out"})},
      {"range, Start",
       Desc("range").In("Start", {}).In("End", {"x"}).In("Step", {"x"}).Out("Out", {"out"})},
      {"range, Out",
       Desc("range").In("Start", {"x"}).In("End", {"x"}).In("Step", {"x"}).Out("Out", {})},
      {"reduce_mean, X", Desc("reduce_mean").In("X", {}).Out("Out", {"out"})},
      {"reduce_mean, Out", Desc("reduce_mean").In("X", {"x"}).Out("Out", {})},
      {"reshape, X", Desc("reshape").In("X", {}).Out("Out", {"out"})},
      {"reshape, Out", Desc("reshape").In("X", {"x"}).Out("Out", {})},
      {"reshape2, XShape",
       Desc("reshape2").In("X", {"x"}).Out("Out", {"out"}).Out("XShape", {}).Ints("shape", {6})},
      {"scale, Out", Desc("scale").In("X", {"x"}).Out("Out", {})},
      {"split, X", Desc("split").In("X", {}).Out("Out", {"out"})},
      {"squeeze, X", Desc("squeeze").In("X", {}).Out("Out", {"out"})},
      {"squeeze, Out", Desc("squeeze").In("X", {"x"}).Out("Out", {})},
      {"squeeze2, XShape", Desc("squeeze2").In("X", {"x"}).Out("Out", {"out"}).Out("XShape", {})},
      {"stack, Y", Desc("stack").In("X", {"x"}).Out("Y", {})},
      {"transpose, X", Desc("transpose").In("X", {}).Out("Out", {"out"})},
      {"transpose, Out", Desc("transpose").In("X", {"x"}).Out("Out", {})},
      {"io_copy, Input", Desc("io_copy").In("Input", {}).Out("Out", {"out"})},
      {"io_copy, Out", Desc("io_copy").In("Input", {"x"}).Out("Out", {})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scope scope;
    scope.Var("x")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{2, 3});
    // "out" is left without a type, while "x" holds a tensor. Rows that use "out" as an input,
    // such as the X of feed and of lod_array_length, therefore do not name a variable already
    // settled as a tensor.
    scope.Var("out");
    auto op = OpLiteFactory::Global().Create(c.desc.get().Type());
    // Written out by hand because EXPECT_THROW with std::exception would also accept every class
    // derived from it.
    try {
      op->Attach(c.desc, &scope);
      // Reached only if Attach returned. The failure is recorded without ending the test, so the
      // remaining rows still run.
      ADD_FAILURE() << "attached";
    } catch (const std::exception& e) {
      // On a reference to a polymorphic class, typeid gives the type of the object actually
      // thrown. A std::out_of_range from a vector's at() would be caught by this handler but fail
      // the comparison. The handler must keep catching by reference: caught by value, any derived
      // exception would be sliced to std::exception and the test would accept it.
      EXPECT_TRUE(typeid(e) == typeid(std::exception)) << typeid(e).name();
    }
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
