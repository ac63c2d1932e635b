// The operators that move rows and blocks, in one-operator models: each
// edge case as input ramps and the exact rows expected; every refusal.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;
using A = AttrSpec;

// 0, 1, 2, ... plus `base`: each value names its source element.
std::vector<float> ramp(int n, float base = 0) {
  // Whole numbers up to 2^24 are exact in float, so with the small ramps used here moved values
  // can be compared for equality, with no tolerance.
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = base + static_cast<float>(i);
  return v;
}

// Multiplies the extents starting from 1, so an empty list gives 1 and an extent of 0 gives 0. The
// product is a plain int, so the element count of the shape must fit one.
int count(const std::vector<int32_t>& dims) {
  int n = 1;
  for (int32_t d : dims) n *= d;
  return n;
}

// Rows [from, to) of a ramp matrix with `cols` columns, columns [c0, c1).
std::vector<float> block(int cols, int from, int to, int c0, int c1, float base = 0) {
  // `cols` is the full width of the source matrix, not of the piece, because it sets the distance
  // between rows: block(8, 0, 4, 2, 5, 100) starts with 102, 103, 104 and goes on at 110.
  std::vector<float> v;
  for (int r = from; r < to; ++r)
    for (int c = c0; c < c1; ++c) v.push_back(base + static_cast<float>(r * cols + c));
  return v;
}

// Appends the parts in the order given and knows nothing of shapes, so the caller lists them in
// row-major order. For a concat along the last axis that means alternating row pieces of both
// inputs; along axis 0 it means the whole first input and then the second.
std::vector<float> cat(std::vector<std::vector<float>> parts) {
  std::vector<float> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// Names the inputs x0, x1, ... and leaves kinds and activation at their defaults, so a test that
// needs others sets them on the returned model. The input and output counts are not held against
// the type, which lets the refusal cases build models with too many or too few.
OpModel fed_model(const std::string& type, int inputs, std::vector<AttrSpec> attrs,
                  int outputs = 1) {
  OpModel m{type, {}};
  for (int i = 0; i < inputs; ++i) m.inputs.push_back(OpInput::Fed("x" + std::to_string(i)));
  m.attrs = std::move(attrs);
  m.outputs = outputs;
  return m;
}

// The shape and the row-major values are compared separately, so the right values under a wrong
// shape still fail.
struct Out {
  std::vector<int32_t> dims;
  std::vector<float> values;
};

// in_dims needs one shape per input of `m`, in input order, and outs[o] is held against output o.
struct MoveCase {
  const char* name;
  OpModel m;
  std::vector<std::vector<int32_t>> in_dims;  // ramps from 0, 100, 200, ...
  std::vector<Out> outs;
};

// Builds the table afresh for each call, so a caller may change what it gets. Second inputs count
// from 100 and the first inputs beside them hold fewer than 100 elements, so a moved value tells
// which input it came from. New cases with two inputs should keep to that.
std::vector<MoveCase> move_cases() {
  // In a one-input slice a negative bound counts from the end, and an end of 0 stands for the end
  // of the axis: of 10 rows, start -3 with end 0 keeps rows 7 to 9, whose values begin at 7 * 4 =
  // 28, and start 2 with end -1 keeps rows 2 to 8. In the 3-D cases the step between rows is the
  // last extent: {2, 3, 4} is viewed as 6 rows of 4, so the last row starts at 20 and gives 20,
  // 21, 22, while {4, 3, 1} steps by 1 and its rows of 3 overlap.
  return {
      {"concat last axis",
       fed_model("concat", 2, {}),
       {{2, 3}, {2, 5}},
       {{{2, 8},
         cat({block(3, 0, 1, 0, 3), block(5, 0, 1, 0, 5, 100), block(3, 1, 2, 0, 3),
              block(5, 1, 2, 0, 5, 100)})}}},
      {"concat axis 0",
       fed_model("concat", 2, {A::Int("axis", 0)}),
       {{2, 3}, {4, 3}},
       {{{6, 3}, cat({ramp(6), ramp(12, 100)})}}},
      {"concat axis 1 of 3-D",
       fed_model("concat", 2, {A::Int("axis", 1)}),
       {{2, 3, 4}, {2, 5, 4}},
       {{{2, 8, 4}, cat({ramp(12), ramp(20, 100), ramp(12, 12), ramp(20, 120)})}}},
      {"broadcast concat 6 over 3",
       fed_model("broadcast_concat", 2, {}),
       {{6, 4}, {3, 2}},
       {{{6, 6},
         [] {
           // x1's 3 rows go twice into x0's 6, so output row r ends with x1's row r % 3: row 4 is
           // 16 to 19 followed by 102, 103.
           std::vector<float> v;
           for (int r = 0; r < 6; ++r) {
             auto a = block(4, r, r + 1, 0, 4), b = block(2, r % 3, r % 3 + 1, 0, 2, 100);
             v.insert(v.end(), a.begin(), a.end());
             v.insert(v.end(), b.begin(), b.end());
           }
           return v;
         }()}}},
      // Rows no whole block of x1's rows reaches get zeros for their x1 part.
      {"broadcast concat 6 over 4",
       fed_model("broadcast_concat", 2, {}),
       {{6, 4}, {4, 2}},
       {{{6, 6},
         [] {
           // Only one whole block of 4 rows fits into 6, so rows 0 to 3 get x1's rows and rows 4
           // and 5 end in zeros; x1 does not start over for a partial block.
           std::vector<float> v;
           for (int r = 0; r < 6; ++r) {
             auto a = block(4, r, r + 1, 0, 4);
             auto b = r < 4 ? block(2, r, r + 1, 0, 2, 100) : std::vector<float>(2, 0.0f);
             v.insert(v.end(), a.begin(), a.end());
             v.insert(v.end(), b.begin(), b.end());
           }
           return v;
         }()}}},
      {"broadcast concat 6 over 8",
       fed_model("broadcast_concat", 2, {}),
       {{6, 4}, {8, 2}},
       {{{6, 6},
         [] {
           // A block of 8 rows does not fit into 6 even once, so x1 adds zeros to every row rather
           // than its first 6 rows.
           std::vector<float> v;
           for (int r = 0; r < 6; ++r) {
             auto a = block(4, r, r + 1, 0, 4);
             v.insert(v.end(), a.begin(), a.end());
             v.insert(v.end(), {0.0f, 0.0f});
           }
           return v;
         }()}}},
      {"repeat 3",
       fed_model("repeat", 1, {A::Ints("repeats", {3})}),
       {{2, 5}},
       {{{6, 5}, cat({ramp(10), ramp(10), ramp(10)})}}},
      {"slice two pieces",
       fed_model("slice", 1, {A::Ints("start", {0, 5}), A::Ints("end", {5, 0}), A::Int("axis", 0)},
                 2),
       {{10, 4}},
       {{{5, 4}, ramp(20)}, {{5, 4}, ramp(20, 20)}}},
      {"slice last three",
       fed_model("slice", 1, {A::Ints("start", {-3}), A::Ints("end", {0}), A::Int("axis", 0)}),
       {{10, 4}},
       {{{3, 4}, ramp(12, 28)}}},
      {"slice to before the last",
       fed_model("slice", 1, {A::Ints("start", {2}), A::Ints("end", {-1}), A::Int("axis", 0)}),
       {{10, 4}},
       {{{7, 4}, ramp(28, 8)}}},
      {"slice middle axis",
       fed_model("slice", 1, {A::Ints("start", {1}), A::Ints("end", {3}), A::Int("axis", 1)}),
       {{2, 6, 3}},
       {{{2, 2, 3}, cat({ramp(6, 3), ramp(6, 21)})}}},
      {"slice v2 columns",
       fed_model("slice", 2,
                 {A::Str("slice_type", "version2"), A::Ints("start", {2}), A::Int("axis", 1)}),
       {{4, 3}, {4, 8}},
       {{{4, 3}, block(8, 0, 4, 2, 5, 100)}}},
      {"slice v2 rows",
       fed_model("slice", 2,
                 {A::Str("slice_type", "version2"), A::Ints("start", {1}), A::Int("axis", 0)}),
       {{2, 1}, {4, 3}},
       {{{2, 3}, block(3, 1, 3, 0, 3, 100)}}},
      // Of three dimensions the first two are read, rows a last dimension apart.
      {"slice v2 rows of a 3-D input",
       fed_model("slice", 2,
                 {A::Str("slice_type", "version2"), A::Ints("start", {1}), A::Int("axis", 0)}),
       {{1, 5, 7}, {3, 2, 4}},
       {{{1, 2}, {104, 105}}}},
      {"slice v2 columns of a 3-D input",
       fed_model("slice", 2,
                 {A::Str("slice_type", "version2"), A::Ints("start", {1}), A::Int("axis", 1)}),
       {{9, 1, 2}, {3, 2, 4}},
       {{{3, 1}, {101, 105, 109}}}},
      {"slice v2 rows one value apart",
       fed_model("slice", 2,
                 {A::Str("slice_type", "version2"), A::Ints("start", {0}), A::Int("axis", 0)}),
       {{2, 3}, {4, 3, 1}},
       {{{2, 3}, {100, 101, 102, 101, 102, 103}}}},
      {"get last time", fed_model("get_last_time", 1, {}), {{7, 16}}, {{{1, 16}, ramp(16, 96)}}},
      // Of three dimensions the second sizes the row, taken from the last row
      // of the matrix view.
      {"get last time of a 3-D input",
       fed_model("get_last_time", 1, {}),
       {{2, 3, 4}},
       {{{1, 3}, {20, 21, 22}}}},
      {"downsample odd",
       fed_model("downsample", 1, {}),
       {{5, 8}},
       {{{3, 8}, cat({ramp(8), ramp(8, 16), ramp(8, 32)})}}},
      {"downsample even",
       fed_model("downsample", 1, {}),
       {{4, 8}},
       {{{2, 8}, cat({ramp(8), ramp(8, 16)})}}},
      // Of three dimensions the first two are kept, rows a last dimension apart.
      {"downsample a 3-D input",
       fed_model("downsample", 1, {}),
       {{3, 2, 3}},
       {{{2, 2}, {0, 1, 6, 7}}}},
  };
}

// The case's inputs: ramps from 0, 100, 200, ...
std::vector<Fed> fed_of(const MoveCase& c) {
  // Input i starts at 100 * i, the base the expected values in move_cases() are written with, so
  // the two must change together.
  std::vector<Fed> fed;
  for (size_t i = 0; i < c.in_dims.size(); ++i)
    fed.push_back({ramp(count(c.in_dims[i]), 100.0f * i), c.in_dims[i]});
  return fed;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the caller's loop still
// goes on to the remaining cases. The case name in each message tells which one failed.
void expect_moves(const MoveCase& c) {
  OpGraph g(c.m);
  ASSERT_NE(g.graph, nullptr) << c.name;
  ASSERT_TRUE(g.run(fed_of(c))) << c.name;
  for (size_t o = 0; o < c.outs.size(); ++o) {
    EXPECT_EQ(g.dims(o), c.outs[o].dims) << c.name << " " << o;
    EXPECT_EQ(g.y(o), c.outs[o].values) << c.name << " " << o;
  }
}

TEST(SelectOpsTest, MoveTheExpectedElements) {
  for (const auto& c : move_cases()) expect_moves(c);
}

// Concatenation, broadcast concatenation, repetition, slicing, last-frame
// selection and downsampling do not check their data's kind: declared as a
// 4-byte kind other than FLOAT32 the same elements move; a 1-byte kind has
// no room for them and is refused. A second-version slice reads only the
// shape of its first input, which may then be of any kind.
TEST(SelectOpsTest, FourByteKindsMoveTheSameElements) {
  // An operator that does check its data's kind must stay out of this set, or its cases in
  // move_cases() would fail below when declared as another kind.
  const std::set<std::string> unchecked = {"concat", "broadcast_concat", "repeat",
                                           "slice",  "get_last_time",    "downsample"};
  // Taken by value because the kinds are rewritten in place.
  for (auto c : move_cases()) {
    if (!unchecked.count(c.m.type)) continue;
    // In this table a slice with two inputs is a second-version one, which takes its values from
    // input 1 and only the extents from input 0.
    const bool shape_only = c.m.type == "slice" && c.m.inputs.size() == 2u;
    for (auto& in : c.m.inputs) in.data_type = 2;
    c.m.output_type = 2;
    expect_moves(c);
    if (shape_only) {
      // Copied after the kinds were changed, so here only the shape-giving input has the 1-byte
      // kind and the same elements must still come out.
      MoveCase any = c;
      any.m.inputs[0].data_type = 3;
      expect_moves(any);
    }
    OpModel narrow = c.m;
    // The 1-byte kind has to go on the input whose values are read. On input 0 of a second-version
    // slice it would be accepted, as the run just above shows.
    narrow.inputs[shape_only ? 1 : 0].data_type = 3;
    OpModel narrow_out = c.m;
    // The output is held to the same rule as the inputs, so it is narrowed alone, with the inputs
    // left at the 4-byte kind.
    narrow_out.output_type = 3;
    for (const OpModel& m : {narrow, narrow_out}) {
      // Set up before the graph is built, so that a report made while loading is caught as well as
      // one made by the run.
      ReportCapture log;
      OpGraph refused(m);
      // The refusal may come at load or at the call. The null test comes first so that run() is
      // not reached without a graph.
      EXPECT_TRUE(refused.graph == nullptr || !refused.run(fed_of(c))) << c.name;
      // Matched only up to the parenthesis, since the tensors listed after it differ between
      // operators.
      EXPECT_TRUE(log.contains("holds_floats(")) << c.name << ": " << log.all();
    }
  }
}

// The id truncates toward zero: 1.7 picks block 1.
TEST(SelectOpsTest, SwitchSliceTakesTheChosenBlock) {
  // The 12 columns of x are class_num = 3 blocks of step = 4, so block 1 is columns 4 to 7: the
  // first output row is 4 to 7 and the second 16 to 19.
  OpModel m{"switch_slice",
            {OpInput::Fed("x"), OpInput::Fed("id")},
            {A::Int("step", 4), A::Int("class_num", 3)}};
  OpGraph g(m);
  ASSERT_TRUE(g.run({{ramp(60), {5, 12}}, {{1.7f}, {1}}}));
  EXPECT_EQ(g.dims(), (std::vector<int32_t>{5, 4}));
  EXPECT_EQ(g.y(), block(12, 0, 5, 4, 8));
  // 3 is the first id past the last block and -1 lies below the first. 1e10 does not fit a 32-bit
  // integer, and NaN compares false with every bound, so a check that only looks for ids too small
  // or too large would let it pass.
  for (float bad : {3.0f, -1.0f, 1e10f, std::nanf("")}) {
    // A fresh capture for each id, so a report from an earlier one cannot satisfy the check.
    ReportCapture log;
    EXPECT_FALSE(g.run({{ramp(60), {5, 12}}, {{bad}, {1}}})) << bad;
    EXPECT_TRUE(log.contains("outside [0, 3)")) << bad << log.all();
  }
}

// Each output row gets an x1 part, so x1's rows must divide x0's.
TEST(SelectOpsTest, RefusedModelsAndInputs) {
  OpModel tanh_bc = fed_model("broadcast_concat", 2, {});
  tanh_bc.activation = 3;
  // Adds nothing but the slice type to the given attributes, so a case can leave out `axis` or
  // `start` and have that absence refused.
  const auto v2 = [](std::vector<AttrSpec> more) {
    std::vector<AttrSpec> a = {A::Str("slice_type", "version2")};
    a.insert(a.end(), more.begin(), more.end());
    return fed_model("slice", 2, a);
  };
  // Cases with empty in_dims break a rule of the model itself, which no input shape decides. The
  // others load shapes that just miss a bound: a second-version slice of 3 columns from column 6
  // would need 9 of 8, and a start of -11 on 10 rows still lies at -1 after counting from the end.
  // Where a case breaks two rules, `report` names the one checked first, so reordering an
  // operator's checks can fail this test.
  struct Case {
    OpModel m;
    std::vector<std::vector<int32_t>> in_dims;
    const char* report;
  } cases[] = {
      {fed_model("concat", 2, {}, 2), {}, "_outputs.size() == 1u"},
      {fed_model("concat", 2, {A::Int("axis", -3)}), {{2, 3}, {2, 3}}, "_axis >= 0"},
      {fed_model("concat", 2, {A::Int("axis", 2)}), {{2, 3}, {2, 3}}, "_axis < num_axes"},
      {fed_model("concat", 2, {A::Int("axis", 0)}),
       {{2, 3}, {2, 4}},
       "s[j] == _inputs[i]->size(j)"},
      {fed_model("concat", 2, {A::Int("axis", 0)}), {{2, 3}, {2, 3, 1}}, "x->ndim() == n"},
      // The sizes are held against the first input's before the ranks.
      {fed_model("concat", 2, {A::Int("axis", 0)}),
       {{2, 3}, {2, 4, 1}},
       "s[j] == _inputs[i]->size(j)"},
      {tanh_bc, {}, "_activation == KestoActivationType::NO_ACTIVATION_TYPE"},
      {fed_model("broadcast_concat", 2, {}), {{2, 3}, {1, 2, 3}}, "x0->ndim() >= x1->ndim()"},
      {fed_model("repeat", 2, {A::Ints("repeats", {2})}), {}, "_inputs.size() == 1u"},
      {fed_model("repeat", 1, {A::Ints("repeats", {2, 2})}), {}, "_repeats.size() == 1"},
      {fed_model("repeat", 1, {A::Ints("repeats", {0})}), {}, "_repeats[0] > 0"},
      {fed_model("repeat", 1, {A::Ints("repeats", {2})}), {{2, 2, 2}}, "x->ndim() == 2"},
      {fed_model("slice", 1, {A::Str("slice_type", "version3")}),
       {},
       "_slice_type == \"version1\" || _slice_type == \"version2\""},
      {fed_model("slice", 2, {}), {}, "_inputs.size() == 1u"},
      {fed_model("slice", 1, {A::Ints("start", {0, 1}), A::Ints("end", {1})}),
       {},
       "_starts.size() == _ends.size()"},
      {fed_model("slice", 1, {A::Ints("start", {0}), A::Ints("end", {1})}, 2),
       {},
       "_ends.size() == _outputs.size()"},
      {fed_model("slice", 1, {A::Ints("start", {0}), A::Ints("end", {1}), A::Int("axis", 2)}),
       {{10, 4}},
       "_axis >= 0 && _axis < x->ndim()"},
      {fed_model("slice", 1, {A::Ints("start", {4}), A::Ints("end", {4}), A::Int("axis", 0)}),
       {{10, 4}},
       "0 <= start && start < end && end <= in_dim"},
      {fed_model("slice", 1, {A::Ints("start", {-11}), A::Ints("end", {2}), A::Int("axis", 0)}),
       {{10, 4}},
       "0 <= start && start < end && end <= in_dim"},
      {v2({A::Ints("start", {0})}), {}, "_axis == 0 || _axis == 1"},
      {v2({A::Int("axis", 0)}), {}, "_starts.size() == 1u"},
      {fed_model("slice", 1, {A::Str("slice_type", "version2")}), {}, "_inputs.size() == 2u"},
      {v2({A::Ints("start", {6}), A::Int("axis", 1)}),
       {{4, 3}, {4, 8}},
       "start_index + input1.size(1) <= input2.size(1)"},
      {v2({A::Ints("start", {3}), A::Int("axis", 0)}),
       {{2, 3}, {4, 3}},
       "start_index + input1.size(0) <= input2.size(0)"},
      {v2({A::Ints("start", {-1}), A::Int("axis", 0)}), {{2, 3}, {4, 3}}, "start_index >= 0"},
      {fed_model("switch_slice", 1, {A::Int("step", 1), A::Int("class_num", 1)}),
       {},
       "_inputs.size() == 2u"},
      {fed_model("switch_slice", 2, {A::Int("class_num", 1)}), {}, "_step > 0"},
      {fed_model("switch_slice", 2, {A::Int("step", 2)}), {}, "_class_num > 0"},
      {fed_model("switch_slice", 2, {A::Int("step", 2), A::Int("class_num", 2)}),
       {{2, 2, 4}, {1}},
       "x->ndim() == 2"},
      {fed_model("switch_slice", 2, {A::Int("step", 2), A::Int("class_num", 2)}),
       {{2, 5}, {1}},
       "x->size(1) == _step * _class_num"},
      {fed_model("switch_slice", 2, {A::Int("step", 2), A::Int("class_num", 2)}),
       {{2, 4}, {2}},
       "id->size() == 1"},
      {fed_model("get_last_time", 2, {}), {}, "_inputs.size() == 1u"},
      // A row of 3 values cannot come from a last row of 2.
      {fed_model("get_last_time", 1, {}),
       {{2, 3, 2}},
       "x->ndim() >= 2 && x->view_cols() >= x->size(1)"},
      {fed_model("get_last_time", 1, {}), {{6}}, "x->ndim() >= 2 && x->view_cols() >= x->size(1)"},
      {fed_model("downsample", 2, {}), {{2, 3}, {2, 3}}, "_inputs.size() == 1u"},
      {fed_model("downsample", 1, {}), {{6}}, "x->ndim() >= 2"},
      // 2^30 + 1 repeats of 4 rows: 2^32 + 4 rows, which int32 would wrap
      // to 4.
      {fed_model("repeat", 1, {A::Ints("repeats", {(1 << 30) + 1})}),
       {{4, 1}},
       "rows <= INT32_MAX"},
  };
  for (const auto& k : cases) {
    std::vector<Fed> fed;
    // Every ramp starts at 0 here, as the values play no part in these refusals.
    for (const auto& d : k.in_dims) fed.push_back({ramp(count(d)), d});
    // The ending also marks where the condition stops: with it, "_axis >= 0" is not mistaken for
    // the longer "_axis >= 0 && _axis < x->ndim()".
    expect_fed_refused(k.m, fed, std::string(k.report) + " was not true.");
  }
}

// A further dimension of extent 0 (an upstream operator may give one) leaves
// no rows to keep.
TEST(SelectOpsTest, DownsampleRefusesRowsOutsideItsInput) {
  OpGraph g(fed_model("downsample", 1, {}));
  ASSERT_NE(g.graph, nullptr);
  zur_eredi::mobile::Operator& op = *g.graph->_operators[0];
  // Written straight into the tensor because a fed graph input holds at least one value. Of 3 rows
  // 2 would be kept, each 2 wide, but the rows are 0 apart and the input has 0 values, so the
  // check compares 2 * 1 * 0 + 2 = 2 with 0 and fails.
  op._inputs[0]->_shape = zur_eredi::mobile::Shape{3, 2, 0};
  ReportCapture reports;
  // resize() is called directly, without a run, so the shape alone must bring the refusal.
  EXPECT_FALSE(op.resize());
  EXPECT_TRUE(reports.contains(
      "2 * int64_t{rows - 1} * x->view_cols() + width <= x->size() was not true."))
      << reports.all();
}

// A sequence of no frames (an upstream operator may give one) has no last
// frame: the selection refuses it instead of reading before the data.
TEST(SelectOpsTest, GetLastTimeRefusesAnEmptySequence) {
  OpGraph g(fed_model("get_last_time", 1, {}));
  ASSERT_NE(g.graph, nullptr);
  zur_eredi::mobile::Operator& op = *g.graph->_operators[0];
  // Rank 2 with 16 columns meets the rank and width condition, so the frame count is the only
  // thing left to refuse. With 0 frames the last row would start at (0 - 1) * 16, 16 values before
  // the data.
  op._inputs[0]->_shape = zur_eredi::mobile::Shape{0, 16};
  ReportCapture reports;
  EXPECT_FALSE(op.resize());
  EXPECT_TRUE(reports.contains("x->size(0) > 0 was not true."));
}

}  // namespace
