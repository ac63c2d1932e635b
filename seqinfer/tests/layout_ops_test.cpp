// Reshape, transpose, shift and trunc in one-operator models: the shapes and
// exact elements of each edge case, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;
using A = AttrSpec;

// Runs graphs of one operator and checks either the exact output or the text reported on refusal.
// The accepted cases sit in one table, and a test feeds each of them the values 1, 2, 3 and so on,
// so that an output element tells which input element it came from. The refused cases go through a
// shared helper with the condition expected in the report. The last check leaves both tables to
// drive a graph by hand, because its input is declared but never given values.
std::vector<float> ramp(int n) {
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<float>(i + 1);
  return v;
}

// The product is a plain int and starts at 1, so an empty list counts one element. It suits the
// small shapes of the table. The 65537 x 65536 shape further down would overflow it and never
// comes through here.
int count(const std::vector<int32_t>& dims) {
  int n = 1;
  for (int32_t d : dims) n *= d;
  return n;
}

// Gives the operator a single fed input. Rows that need two inputs spell out their model, and the
// unset input is put in place afterwards.
OpModel one(const std::string& type, std::vector<AttrSpec> attrs) {
  return {type, {OpInput::Fed("x")}, std::move(attrs)};
}

// Element k of a ramp is k + 1, so zeros are padding.
struct Case {
  const char* name;
  OpModel m;
  std::vector<int32_t> x_dims;
  std::vector<int32_t> y_dims;
  std::vector<float> y;  // empty: the ramp itself
};

// A negative reshape axis counts from one past the last dimension: for {5, 8}, axis -1 is position
// 2, so a 1 is appended. The range ends at start plus num_axes, so axis 2 with -2 ends at 0 and
// the output is two dimensions, the new 1, and the same two again. An inferred extent is the
// quotient of the counts: 24 / 6 = 4. The shift rows show that left is the default and that a step
// of the full width leaves only padding.
std::vector<Case> cases() {
  return {
      {"reshape infers the last",
       one("reshape", {A::Ints("dims", {6, -1})}),
       {2, 3, 4},
       {6, 4},
       {}},
      {"reshape a middle range",
       one("reshape", {A::Ints("dims", {-1}), A::Int("axis", 1), A::Int("num_axes", 2)}),
       {2, 3, 4},
       {2, 12},
       {}},
      {"reshape appends",
       one("reshape", {A::Ints("dims", {1}), A::Int("axis", -1), A::Int("num_axes", 0)}),
       {5, 8},
       {5, 8, 1},
       {}},
      // Axes that end before the start copy the dimensions between twice.
      {"reshape ending before its start",
       one("reshape", {A::Ints("dims", {1}), A::Int("axis", 2), A::Int("num_axes", -2)}),
       {1, 1},
       {1, 1, 1, 1, 1},
       {}},
      {"transpose matrix",
       one("transpose", {A::Ints("transpose", {1, 0})}),
       {3, 5},
       {5, 3},
       [] {
         std::vector<float> v;
         // Walks the output in its own order, row j of 5 and column i of 3, and computes where
         // each element stood in the 3 x 5 input. The list starts 1, 6, 11 and then 2, 7, 12.
         for (int j = 0; j < 5; ++j)
           for (int i = 0; i < 3; ++i) v.push_back(static_cast<float>(i * 5 + j + 1));
         return v;
       }()},
      {"transpose middle axes",
       one("transpose", {A::Ints("transpose", {0, 2, 1, 3})}),
       {1, 4, 6, 8},
       {1, 6, 4, 8},
       [] {
         std::vector<float> v;
         // The output's second axis is the input's third, so b runs outside a. Runs of 8 stay
         // together: 1 to 8 come first, then 49 to 56, from a = 1 and b = 0.
         for (int b = 0; b < 6; ++b)
           for (int a = 0; a < 4; ++a)
             for (int c = 0; c < 8; ++c) v.push_back(static_cast<float>((a * 6 + b) * 8 + c + 1));
         return v;
       }()},
      {"shift left",
       one("shift", {A::Int("step", 1), A::Float("pad", -1)}),
       {1, 4},
       {1, 4},
       {2, 3, 4, -1}},
      {"shift right",
       one("shift", {A::Str("type", "right"), A::Int("step", 1), A::Float("pad", -1)}),
       {1, 4},
       {1, 4},
       {-1, 1, 2, 3}},
      {"shift whole row",
       one("shift", {A::Int("step", 2), A::Float("pad", 9)}),
       {2, 2},
       {2, 2},
       {9, 9, 9, 9}},
      {"shift none", one("shift", {}), {2, 3}, {2, 3}, {}},
      {"trunc crops rows", one("trunc", {A::Int("size", -2)}), {6, 3}, {4, 3}, ramp(12)},
      {"trunc extends rows",
       one("trunc", {A::Int("size", 2)}),
       {6, 3},
       {8, 3},
       [] {
         auto v = ramp(18);
         // Two new rows of 3 make 24 elements, and the six zeros come after the data, not before
         // it.
         v.resize(24, 0.0f);
         return v;
       }()},
      {"trunc extends a middle dim",
       one("trunc", {A::Int("size", 1), A::Int("dim", 1)}),
       {2, 2, 2},
       {2, 3, 2},
       {1, 2, 3, 4, 0, 0, 5, 6, 7, 8, 0, 0}},
      {"trunc crops columns",
       one("trunc", {A::Int("size", -1), A::Int("dim", 1)}),
       {2, 3},
       {2, 2},
       {1, 2, 4, 5}},
      {"trunc extends an input of five dimensions",
       one("trunc", {A::Int("size", 1), A::Int("dim", 3)}),
       {1, 1, 2, 1, 2},
       {1, 1, 2, 2, 2},
       {1, 2, 0, 0, 3, 4, 0, 0}},
  };
}

TEST(LayoutOpsTest, ShapesAndElements) {
  for (const auto& c : cases()) {
    OpGraph g(c.m);
    // Stops the whole test, since the next step would run a graph that does not exist. The row's
    // name tells which case failed.
    ASSERT_NE(g.graph, nullptr) << c.name;
    ASSERT_TRUE(g.run({{ramp(count(c.x_dims)), c.x_dims}})) << c.name;
    EXPECT_EQ(g.dims(), c.y_dims) << c.name;
    // Exact comparison is right here: the elements are moved or padded, never computed, and small
    // whole numbers are exact in a float.
    EXPECT_EQ(g.y(), c.y.empty() ? ramp(count(c.x_dims)) : c.y) << c.name;
  }
}

TEST(LayoutOpsTest, RefusedModelsAndInputs) {
  // Rows about attributes or the number of inputs leave x_dims empty; rows that depend on the
  // input's shape give it. Several reshape rows differ only in which check trips first. For a {2,
  // 2} input and axis 1, num_axes -2 ends at -1 and gives 1 + 1 + 3 = 5 dimensions, so the end is
  // reported. With -3 the end is -2 and the count 6, and the dimension limit is reported instead.
  struct Refused {
    OpModel m;
    std::vector<int32_t> x_dims;
    const char* report;
  } refused[] = {
      {{"reshape", {OpInput::Fed("a"), OpInput::Fed("b")}}, {}, "_inputs.size() == 1u"},
      {one("reshape", {A::Ints("dims", {-1, -1})}),
       {},
       "_unknown_count == 0 || _unknown_count == 1"},
      {one("reshape", {A::Ints("dims", {2, -2})}), {}, "d >= -1"},
      {one("reshape", {A::Ints("dims", {4}), A::Int("axis", 3)}),
       {2, 2},
       "start_axis >= 0 && start_axis <= x->ndim()"},
      {one("reshape", {A::Ints("dims", {4}), A::Int("axis", -4)}),
       {2, 2},
       "start_axis >= 0 && start_axis <= x->ndim()"},
      {one("reshape", {A::Ints("dims", {4}), A::Int("num_axes", 3)}),
       {2, 2},
       "end_axis <= x->ndim()"},
      {one("reshape", {A::Ints("dims", {4}), A::Int("axis", 1), A::Int("num_axes", -2)}),
       {2, 2},
       "end_axis >= 0"},
      // Ending before the start but inside the shape copies dimensions
      // twice; the element counts then decide.
      {one("reshape", {A::Ints("dims", {4}), A::Int("axis", 2), A::Int("num_axes", -2)}),
       {2, 2},
       "x->size() == y->size()"},
      {one("reshape", {A::Ints("dims", {4}), A::Int("axis", 1), A::Int("num_axes", -3)}),
       {2, 2},
       "output_ndim <= 5"},
      {one("reshape", {A::Ints("dims", {1, 1, 1, 1, 1, 1})}), {2, 2}, "output_ndim <= 5"},
      {one("reshape", {A::Ints("dims", {0, 12})}), {2, 3, 4}, "x->size() == y->size()"},
      {one("reshape", {A::Ints("dims", {3, -1})}), {10}, "x->size() == y->size()"},
      // Known extents whose product passes 64 bits: a shape no allocation
      // holds, refused as a failed allocation, not divided by a wrapped 0.
      {one("reshape", {A::Ints("dims", {65536, 65536, 65536, 65536, -1})}), {2, 2}, "commit()"},
      {one("transpose", {A::Ints("transpose", {0, 1, 2})}),
       {},
       "order.size() == 4u || order.size() == 2u"},
      {one("transpose", {A::Ints("transpose", {0, 1})}), {}, "order[0] == 1"},
      {one("transpose", {A::Ints("transpose", {1, 1})}), {}, "order[1] == 0"},
      {one("transpose", {A::Ints("transpose", {0, 1, 1, 3})}), {}, "a >= 0 && a < 4 && !seen[a]"},
      {one("transpose", {A::Ints("transpose", {0, 1, 2, 4})}), {}, "a >= 0 && a < 4 && !seen[a]"},
      {one("transpose", {A::Ints("transpose", {1, 0})}),
       {1, 2, 3},
       "x->ndim() == 4 || x->ndim() == 2"},
      {one("transpose", {A::Ints("transpose", {1, 0})}), {1, 2, 3, 4}, "_has_order"},
      {one("shift", {A::Str("type", "up")}), {}, "_type == \"left\" || _type == \"right\""},
      {one("shift", {A::Int("step", -1)}), {}, "_step >= 0"},
      {one("shift", {A::Int("step", 5)}), {2, 4}, "_step <= x->size(1)"},
      {one("shift", {A::Int("step", 1)}), {2, 2, 2}, "x->ndim() == 2"},
      {{"trunc", {OpInput::Fed("a"), OpInput::Fed("b")}}, {}, "_inputs.size() == 1u"},
      {one("trunc", {A::Int("dim", -1)}), {}, "_dim >= 0"},
      {one("trunc", {A::Int("size", -6)}), {6, 3}, "shape[_dim] + _size > 0"},
      {one("trunc", {A::Int("dim", 2)}), {6, 3}, "shape._ndim > _dim"},
      {one("trunc", {A::Int("size", 1)}), {3}, "false"},
  };
  for (const auto& k : refused) expect_refused(k.m, k.x_dims, k.report);
  // Values an earlier layer declares, never set: 65537 x 65536 of them, a
  // count that as a 32-bit integer is 65536. The unknown dimension takes
  // that, and the shape of another count is refused, keeping its shape.
  OpModel flat = one("reshape", {A::Ints("dims", {-1})});
  // The product is 4295032832, which is 2^32 + 65536, so its low 32 bits are 65536.
  flat.inputs[0] = OpInput::Unset("x", {65537, 65536});
  ReportCapture log;
  OpGraph g(flat);
  ASSERT_NE(g.graph, nullptr) << log.all();
  // Nothing is fed, since the graph's one input is the unset one. The refusal therefore has to
  // come from comparing the element counts.
  EXPECT_FALSE(g.run({}));
  EXPECT_TRUE(log.contains("x->size() == y->size() was not true.")) << log.all();
  // The output's shape was set before the counts were compared, and the failed run does not take
  // it back.
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{65536}));
}

}  // namespace
