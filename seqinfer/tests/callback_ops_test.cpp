// The callback operators in one-operator models: the duration callback edits
// in place, a common callback returns outputs of two ranks, and every way a
// callback's answer or registration is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "op_model.h"
#include "report_capture.h"

namespace {

using namespace seqinfer_test;

// The cast means _duration_call_back_arg must point at a live int whenever a run can reach this
// function.
bool double_rows(float* data, int32_t height, int32_t width, void* arg) {
  *static_cast<int*>(arg) += 1;
  // The rows are taken as contiguous, so the {2, 3} input is 2 * 3 = 6 values with no stride
  // between rows.
  for (int i = 0; i < height * width; ++i) data[i] *= 2;
  return true;
}

bool refuse(float*, int32_t, int32_t, void*) { return false; }

TEST(CallbackOpsTest, DurationCallbackEditsInPlace) {
  OpGraph g({"call_back", {OpInput::Fed("x")}});
  int calls = 0;
  g.graph->_duration_call_back = double_rows;
  g.graph->_duration_call_back_arg = &calls;
  ASSERT_TRUE(g.run({{{1, 2, 3, 4, 5, 6}, {2, 3}}}));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(g.y(), (std::vector<float>{2, 4, 6, 8, 10, 12}));
  const float* in = g.input(0).data<const float>();
  EXPECT_EQ(std::vector<float>(in, in + 6), g.y());  // the input keeps the edit
  ReportCapture log;
  // The same graph runs again with only the function swapped. The argument still points at calls,
  // which refuse never touches.
  g.graph->_duration_call_back = refuse;
  EXPECT_FALSE(g.run({{{1, 2}, {1, 2}}}));
  EXPECT_TRUE(
      log.contains("_graph->_duration_call_back(ptr, height, width, "
                   "_graph->_duration_call_back_arg) was not true."));
  // A missing callback is found when the graph runs, not when it is built. The log also holds the
  // refusal above, but that text cannot satisfy this check.
  g.graph->_duration_call_back = nullptr;
  EXPECT_FALSE(g.run({{{1, 2}, {1, 2}}}));
  EXPECT_TRUE(log.contains("_graph->_duration_call_back != nullptr was not true."));
}

// What the callback under test answers; the arrays outlive the call.
struct Answer {
  int32_t num = 2;
  std::vector<int32_t> ranks = {2, 3};
  // The dimensions of all outputs lie end to end and ranks cuts them apart: {2, 3} splits {1, 2,
  // 2, 1, 2} into [1, 2] and [2, 1, 2]. Their counts, 2 and 4, must match the sizes of a and b.
  std::vector<int32_t> dims = {1, 2, 2, 1, 2};
  std::vector<float> a = {7, 8}, b = {1, 2, 3, 4};
  std::vector<float*> data;
  bool ok = true;
  bool null_shape = false;
  bool null_first = false;
  int calls = 0;
  std::vector<int32_t> seen_ranks, seen_dims;
  std::vector<float> seen_first;
};

bool answer(int32_t input_num, const int32_t* shape, const int32_t* values, const float** data,
            int32_t& output_num, int32_t*& output_shape, int32_t*& output_shape_values,
            float**& output_data, void* arg) {
  auto* a = static_cast<Answer*>(arg);
  ++a->calls;
  // The input dimensions are flattened too, so the length of values is the sum of the ranks: 2 + 3
  // = 5 for the inputs of the first test.
  int total = 0;
  for (int i = 0; i < input_num; ++i) total += shape[i];
  a->seen_ranks.assign(shape, shape + input_num);
  a->seen_dims.assign(values, values + total);
  // Two floats are read unconditionally, so a test must feed at least two values as its first
  // input.
  a->seen_first.assign(data[0], data[0] + 2);
  a->data = {a->null_first ? nullptr : a->a.data(), a->b.data()};
  // The outputs are filled in even when ok is false, which leaves the return value as the only
  // sign of failure.
  output_num = a->num;
  output_shape = a->null_shape ? nullptr : a->ranks.data();
  output_shape_values = a->dims.data();
  output_data = a->data.data();
  return a->ok;
}

OpModel common() {
  OpModel m{"common_callback", {OpInput::Fed("x"), OpInput::Fed("z")}};
  m.outputs = 2;
  return m;
}

TEST(CallbackOpsTest, CommonCallbackReturnsEveryOutput) {
  OpGraph g(common());
  Answer a;
  // Function and argument sit in separate maps and both need an entry under the same key; the
  // refusals below leave out one, then both.
  g.graph->_call_back_funcs["op"] = answer;
  g.graph->_call_back_args["op"] = &a;
  ASSERT_TRUE(g.run({{{5, 6, 7, 8}, {2, 2}}, {{9, 9, 9}, {1, 3, 1}}}));
  EXPECT_EQ(a.seen_ranks, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(a.seen_dims, (std::vector<int32_t>{2, 2, 1, 3, 1}));
  EXPECT_EQ(a.seen_first, (std::vector<float>{5, 6}));
  EXPECT_EQ(g.dims(0), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(g.dims(1), (std::vector<int32_t>{2, 1, 2}));
  EXPECT_EQ(g.y(0), a.a);
  EXPECT_EQ(g.y(1), a.b);
}

TEST(CallbackOpsTest, CommonCallbackRefusals) {
  // change is a plain function pointer, so the lambdas cannot capture. Each one spoils a single
  // aspect of an otherwise valid Answer, and report is a part of the message expected for it.
  struct Case {
    const char* name;
    void (*change)(Answer&);
    bool register_args;
    const char* report;
  } cases[] = {
      {"no argument entry", [](Answer&) {}, false, "iter_args != _graph->_call_back_args.end()"},
      {"callback fails", [](Answer& a) { a.ok = false; }, true, "p_func(input_num, p_input_shape"},
      {"count left at -1", [](Answer& a) { a.num = -1; }, true,
       "output_num == (int)(_outputs.size())"},
      {"no shapes", [](Answer& a) { a.null_shape = true; }, true, "output_shape != NULL"},
      {"rank 0",
       [](Answer& a) {
         a.ranks = {0, 3};
       },
       true, "rank >= 1 && rank <= 5"},
      {"rank 6",
       [](Answer& a) {
         // Ranks 6 and 3 call for 9 dimensions, so the list is padded with ones and a reader that
         // follows the ranks stays inside the vector.
         a.ranks = {6, 3};
         a.dims.resize(9, 1);
       },
       true, "rank >= 1 && rank <= 5"},
      {"negative dimension",
       [](Answer& a) {
         a.dims = {1, -2, 2, 1, 2};
       },
       true, "dim >= 0"},
      {"a shape past 64 bits",
       [](Answer& a) {
         // Rank 5 is allowed and no dimension is negative, so only the count can be refused: 65536
         // to the fifth power is 2^80.
         a.ranks = {5, 3};
         a.dims = {65536, 65536, 65536, 65536, 65536, 1, 1, 2};
       },
       true, "shapes[i].count() >= 0"},
      {"null data", [](Answer& a) { a.null_first = true; }, true,
       "shapes[i].count() == 0 || output_data[i] != nullptr"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    // A fresh graph and log for each case keep an earlier registration or report from satisfying a
    // later check.
    OpGraph g(common());
    Answer a;
    c.change(a);
    g.graph->_call_back_funcs["op"] = answer;
    if (c.register_args) g.graph->_call_back_args["op"] = &a;
    EXPECT_FALSE(g.run({{{1, 1, 1, 1}, {2, 2}}, {{1}, {1, 1}}})) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
    // Without an argument entry the callback must not be entered at all; the other refusals judge
    // its answer, so it has run exactly once.
    EXPECT_EQ(a.calls, c.register_args ? 1 : 0) << c.name;
  }
  ReportCapture log;
  OpGraph g(common());
  EXPECT_FALSE(g.run({{{1, 1, 1, 1}, {2, 2}}, {{1}, {1, 1}}}));
  EXPECT_TRUE(log.contains("iter_func != _graph->_call_back_funcs.end() was not true."));
}

}  // namespace
