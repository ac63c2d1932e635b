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

struct Form {
  const char* name;
  // The description, naming "v" in the argument under test.
  std::function<Desc()> desc;
  Bound missing, empty, array;
};

Desc Pow() { return Desc("pow").Out("Out", {"out"}).Attr<float>("factor", 2); }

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
         return Desc("sequence_concat").In("X", {"x", "v"}).Out("Out", {"out"});
       },
       Bound::kFails, Bound::kGivenATensor, Bound::kFails},
      {"whole list, lenient, writable",
       [] {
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
    for (const auto& [state, expected] :
         {std::pair{"missing", form.missing}, {"empty", form.empty}, {"array", form.array}}) {
      SCOPED_TRACE(std::string(form.name) + ", " + state);
      Scope scope;
      scope.Var("x")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{2, 3, 4, 4});
      scope.Var("out");
      if (std::string(state) == "empty") scope.Var("v");
      if (std::string(state) == "array") scope.Var("v")->GetMutable<TensorArray>();
      const Desc desc = form.desc();
      auto op = OpLiteFactory::Global().Create(desc.get().Type());
      if (expected == Bound::kFails) {
        EXPECT_THROW(op->Attach(desc, &scope), std::exception);
        continue;
      }
      EXPECT_TRUE(op->Attach(desc, &scope));
      Variable* v = scope.FindVar("v");
      if (expected == Bound::kLeftOut) {
        EXPECT_EQ(v, nullptr);
      } else {
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->IsType<TensorLite>());
      }
    }
  }
}

// An argument that is present but lists no name fails attachment with the
// engine's bare check failure, not with another standard exception.
TEST(BindingFormsTest, AnEmptyNameListIsTheBareCheckFailure) {
  struct Case {
    const char* name;
    Desc desc;
  };
  const Case cases[] = {
      {"sin, X", Desc("sin").In("X", {}).Out("Out", {"out"})},
      {"mean, X read-only", Desc("mean").In("X", {}).Out("Out", {"out"})},
      {"sum, Out", Desc("sum").In("X", {"x"}).Out("Out", {})},
      {"increment, X lenient", Desc("increment").In("X", {}).Out("Out", {"out"}).Attr<float>("step", 1)},
      {"unstack, X lenient read-only",
       Desc("unstack").In("X", {}).Out("Y", {"out"}).Attr<int32_t>("axis", 0).Attr<int32_t>("num", 1)},
      {"where_index, Condition", Desc("where_index").In("Condition", {}).Out("Out", {"out"})},
      {"where_index, Out", Desc("where_index").In("Condition", {"x"}).Out("Out", {})},
      {"one_hot, X",
       Desc("one_hot").In("X", {}).Out("Out", {"out"}).Attr<int32_t>("depth", 3).Attr<int32_t>("dtype", 5)},
      {"lookup_table, W", Desc("lookup_table").In("W", {}).In("Ids", {"x"}).Out("Out", {"out"}).Attr<int64_t>("padding_idx", -1)},
      {"lookup_table_dequant, Ids",
       Desc("lookup_table_dequant").In("W", {"x"}).In("Ids", {}).Out("Out", {"out"}).Attr<int64_t>("padding_idx", -1)},
      {"__vxu__mmdnn_search_attention, b",
       Desc("__vxu__mmdnn_search_attention").In("X", {"x"}).In("W", {"x"}).In("b", {}).Out("Out", {"out"})},
      {"one_hot_v2, Out",
       Desc("one_hot_v2").In("X", {"x"}).Out("Out", {}).Attr<int32_t>("depth", 3).Attr<int32_t>("dtype", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scope scope;
    scope.Var("x")->GetMutable<TensorLite>()->Resize(std::vector<int64_t>{2, 3});
    scope.Var("out");
    auto op = OpLiteFactory::Global().Create(c.desc.get().Type());
    try {
      op->Attach(c.desc, &scope);
      ADD_FAILURE() << "attached";
    } catch (const std::exception& e) {
      EXPECT_TRUE(typeid(e) == typeid(std::exception)) << typeid(e).name();
    }
  }
}

}  // namespace
}  // namespace varsok::lite::operators::testing
