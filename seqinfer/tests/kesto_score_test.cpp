// Models, instances, descriptions, generic inference and instance settings
// through the function interface.
#include "seqinfer/api/kesto_score.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;

// x [4, 3] -> scale 2 -> m (inner) -> (m + 1) * 0.5 -> y
std::vector<uint8_t> generic_model(std::vector<int32_t> future = {4, 5, 6}) {
  // One empty buffer per tensor, numbered 0 to 2 by the last argument of add_tensor. The order of
  // adding also fixes the index in the graph's tensor list, where tests read y as number 2.
  ModelWriter w;
  for (int i = 0; i < 3; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {4, 3}, 1, 0);
  const int m = w.add_tensor("m", {4, 3}, 1, 1);
  const int y = w.add_tensor("y", {4, 3}, 1, 2);
  w.add_operator("double", "scale", {x}, {m}, 0, {AttrSpec::Float("scalar", 2.0f)});
  // The addition comes before the scaling, so y is x + 0.5: an input of 1 gives m = 2 and y = (2 +
  // 1) * 0.5 = 1.5.
  w.add_operator("half", "scale", {m}, {y}, 0,
                 {AttrSpec::Float("scalar", 0.5f), AttrSpec::Float("scalar_add", 1.0f)});
  w.add_model_attribute(AttrSpec::Ints("rely_history", {1, 2, 3}));
  // The history list has a fixed length of 3; passing a future list of another length makes the
  // mismatch that the reliance test needs.
  w.add_model_attribute(AttrSpec::Ints("rely_future", std::move(future)));
  w.set_inputs({x});
  // m stays out of the outputs, so the output count is 1 although m can still be read by name.
  w.set_outputs({y});
  return w.build();
}

// One loaded model with one instance. The future list is a parameter because a model attribute has
// to be written before the load.
struct Instance : KestoInstance {
  explicit Instance(std::vector<int32_t> future = {4, 5, 6}) {
    const auto bytes = generic_model(std::move(future));
    load(bytes);
    create();
  }
  // Runs one input of shape [rows, 3] through the stream call. x must hold at least rows * 3
  // values, since its length is not passed on. pos and name have accepted defaults, so a refusal
  // test can spoil one of them and leave the rest valid.
  KestoStatus infer(const std::vector<float>& x, int32_t rows, int32_t pos = 4,
                    const char* name = "x") {
    const char* names[] = {name};
    const void* datas[] = {x.data()};
    const int32_t types[] = {0}, ranks[] = {2}, dims[] = {rows, 3};
    return kesto_inference_stream(handle, 1, pos, names, datas, types, ranks, dims);
  }
};

TEST(KestoScoreTest, InferAndReadOutputs) {
  Instance in;
  ASSERT_NE(in.handle, nullptr);
  const std::vector<float> x = {1, 2, 3, 4, 5, 6};
  const char* names[] = {"x"};
  const void* datas[] = {x.data()};
  // Two rows where the model declares four; the current and the declared shape can thus be told
  // apart below.
  const int32_t types[] = {0}, ranks[] = {2}, dims[] = {2, 3};
  ASSERT_EQ(kesto_inference(in.handle, 1, names, datas, types, ranks, dims), KESTO_SUCCESS);
  int32_t n = 0;
  ASSERT_EQ(kesto_get_output_num(in.handle, &n), KESTO_SUCCESS);
  EXPECT_EQ(n, 1);
  // The name is written into the caller's buffer and the call is given no size, so the buffer must
  // hold the longest name and its terminator.
  char key[8];
  char* keys[] = {key};
  ASSERT_EQ(kesto_get_output_keys(in.handle, 1, keys), KESTO_SUCCESS);
  EXPECT_STREQ(key, "y");
  int32_t rank = 0, shape[5] = {};
  ASSERT_EQ(kesto_get_output_dims(in.handle, 1, &rank), KESTO_SUCCESS);
  ASSERT_EQ(kesto_get_output_dim_values(in.handle, 1, shape), KESTO_SUCCESS);
  EXPECT_EQ(rank, 2);
  EXPECT_EQ(shape[0], 2);  // the current shape, not the declared [4, 3]
  std::vector<float> y(6), m(6);
  void* outs[] = {y.data()};
  // keys still holds "y" from the call above, so this must stay ahead of the input key query,
  // which overwrites the same buffer with "x". The types, ranks and dims describe what the caller
  // expects: type 0 and [2, 3].
  ASSERT_EQ(kesto_get_output_data(in.handle, 1, keys, outs, types, ranks, dims), KESTO_SUCCESS);
  EXPECT_EQ(y, (std::vector<float>{1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}));
  // Any tensor may be read by name.
  const char* inner[] = {"m"};
  void* m_out[] = {m.data()};
  ASSERT_EQ(kesto_get_output_data(in.handle, 1, inner, m_out, types, ranks, dims), KESTO_SUCCESS);
  EXPECT_EQ(m, (std::vector<float>{2, 4, 6, 8, 10, 12}));
  int32_t type = -1;
  ASSERT_EQ(kesto_get_output_data_type(in.handle, 1, &type), KESTO_SUCCESS);
  EXPECT_EQ(type, 0);
  // Declared input descriptions.
  ASSERT_EQ(kesto_get_input_num(in.handle, &n), KESTO_SUCCESS);
  EXPECT_EQ(n, 1);
  ASSERT_EQ(kesto_get_input_keys(in.handle, 1, keys), KESTO_SUCCESS);
  EXPECT_STREQ(key, "x");
  // Unlike the output shape, this is the declared [4, 3], even though the last inference ran with
  // two rows.
  ASSERT_EQ(kesto_get_input_dim_values(in.handle, 1, shape), KESTO_SUCCESS);
  EXPECT_EQ(shape[0], 4);
  EXPECT_EQ(shape[1], 3);
  // Compared in full, so a change to any part of the version text has to be made here as well.
  EXPECT_STREQ(kesto_get_version(),
               "kesto_score: MOBILE. GIT SHA1: 01b9c4a-las-230627-zur_eredi-macos-x86_64. TIME "
               "Jun 27 2023 14:10:29");
  uint64_t bytes = 0;
  ASSERT_EQ(kesto_get_memory_usage(in.handle, &bytes), KESTO_SUCCESS);
  // The exact amount is left open; the test asks for no more than a nonzero figure.
  EXPECT_GT(bytes, 0u);
}

TEST(KestoScoreTest, SecondInstanceSharesTheModel) {
  Instance in;
  auto* model = static_cast<mobile::Model*>(in.model);
  EXPECT_TRUE(model->instance_created);
  void* second = nullptr;
  ASSERT_EQ(kesto_create(in.model, &second), KESTO_SUCCESS);
  EXPECT_NE(second, in.handle);
  const std::vector<float> x = {1, 1, 1};
  ASSERT_EQ(in.infer(x, 1), KESTO_SUCCESS);
  // infer() works on in.handle, so the swap lets the second instance run through the same helper.
  // The swap back restores ownership: `in` keeps its first handle and the test destroys the second
  // itself.
  std::swap(second, in.handle);
  ASSERT_EQ(in.infer({5, 5, 5}, 1), KESTO_SUCCESS);
  std::swap(second, in.handle);
  // Each instance has its own tensors.
  EXPECT_EQ(static_cast<mobile::Graph*>(in.handle)->_tensors[2]->data<float>()[0], 1.5f);
  EXPECT_EQ(static_cast<mobile::Graph*>(second)->_tensors[2]->data<float>()[0], 5.5f);
  kesto_destroy(second);
}

TEST(KestoScoreTest, ContextsAndReliance) {
  Instance in;
  int32_t v[4] = {-1, -1, -1, -1};
  // A count of 0 is accepted and writes nothing, so the -1 filled in above survives.
  EXPECT_EQ(kesto_get_input_skip(in.handle, 0, v), KESTO_SUCCESS);
  EXPECT_EQ(v[0], -1);
  ASSERT_EQ(kesto_get_input_context(in.handle, 1, v), KESTO_SUCCESS);
  EXPECT_EQ(v[0], 1);
  int32_t s[1], l[1], r[1];
  ASSERT_EQ(kesto_get_input_skip_and_context(in.handle, 1, s, l, r), KESTO_SUCCESS);
  EXPECT_EQ(l[0], 0);
  // Filled with 9 so that zeros written by the call can be told from values left alone.
  int32_t h[4] = {9, 9, 9, 9}, f[4] = {9, 9, 9, 9};
  ASSERT_EQ(kesto_get_input_reliance(in.handle, 3, h, f), KESTO_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>(h, h + 3), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>(f, f + 3), (std::vector<int32_t>{4, 5, 6}));
  // Asking for 4 entries when the lists have 3 is no error: the call succeeds and fills both
  // arrays with zeros, not with the part that would fit.
  ASSERT_EQ(kesto_get_input_reliance(in.handle, 4, h, f), KESTO_SUCCESS);
  EXPECT_EQ(std::vector<int32_t>(h, h + 4), (std::vector<int32_t>(4, 0)));
  EXPECT_EQ(std::vector<int32_t>(f, f + 4), (std::vector<int32_t>(4, 0)));
  // Lists of different lengths: 1 without a report, nothing written.
  Instance uneven({4, 5});
  // Started after the instance is made, so that the empty report list speaks for the reliance call
  // alone.
  ReportCapture log;
  // The previous call left a 0 here; the marker is needed again to show that nothing was written.
  h[0] = 9;
  EXPECT_EQ(kesto_get_input_reliance(uneven.handle, 3, h, f), KESTO_FAILURE);
  EXPECT_TRUE(log.reports().empty());
  EXPECT_EQ(h[0], 9);
  int32_t seed_batch = 0;
  ASSERT_EQ(kesto_get_rnn_batch(in.handle, &seed_batch), KESTO_SUCCESS);
  EXPECT_EQ(seed_batch, 1);
  // 0 is the lowest accepted thread count; -1 is refused in the test below.
  EXPECT_EQ(kesto_set_num_threads(in.handle, 0), KESTO_SUCCESS);
  EXPECT_EQ(kesto_set_random_seed(in.handle, 7), KESTO_SUCCESS);
  // The standard fixes the sequence of this engine for a given seed, so equal first draws show
  // that the seed reached the graph. The draw advances the graph's engine.
  std::mt19937 expected(7);
  EXPECT_EQ(static_cast<mobile::Graph*>(in.handle)->_random_engine(), expected());
  EXPECT_EQ(kesto_clear_state(in.handle), KESTO_SUCCESS);
  EXPECT_EQ(kesto_free_temporary_memory(in.handle), KESTO_SUCCESS);
}

// Does nothing and reports success; it supplies the signature that kesto_set_callback_func asks
// for.
bool no_callback(int32_t, const int32_t*, const int32_t*, const float**, int32_t&, int32_t*&,
                 int32_t*&, float**&, void*) {
  return true;
}

TEST(KestoScoreTest, RefusedCalls) {
  Instance in;
  ASSERT_NE(in.handle, nullptr);
  auto* graph = static_cast<mobile::Graph*>(in.handle);
  const std::vector<float> x(3, 1.0f);
  const char* names[] = {"x", "x"};
  const void* datas[] = {x.data(), x.data()};
  // types08 pairs a valid first type with 8, so the refusal has to come from looking at the second
  // input.
  const int32_t types08[] = {0, 8}, types[] = {0}, ranks[] = {2}, dims[] = {1, 3};
  // The inner dimension is 3, so 4 cannot match, whatever the number of rows.
  const int32_t wrong_dims[] = {1, 4};
  // Shared by the create cases that pass an output pointer and checked after the loop: no refused
  // create may have set it.
  void* out = nullptr;
  std::vector<float> y(12);
  void* outs[] = {y.data()};
  int32_t values[4];
  char buffer[8];
  char* keys[] = {buffer, nullptr};
  const char* unknown[] = {"nope"};
  // Cases run in order on one instance and capture locals by reference. Most spoil one argument
  // and keep the others valid, so the expected text points to the check under test.
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"create: no model", [&] { return kesto_create(nullptr, &out); }, "model is nullptr"},
      {"create: no out", [&] { return kesto_create(in.model, nullptr); }, "handle is nullptr"},
      {"auxiliary: no model",
       [&] { return kesto_create_enable_auxiliary_thread(nullptr, 0, &out); }, "model is nullptr"},
      {"auxiliary", [&] { return kesto_create_enable_auxiliary_thread(in.model, 0, &out); },
       "only mserver or macos support auxiliary thread"},
      {"auxiliary: no out",
       [&] { return kesto_create_enable_auxiliary_thread(in.model, 0, nullptr); },
       "handle is nullptr"},
      {"stream position 5", [&] { return in.infer(x, 1, 5); }, "input_stream_pos is invalid"},
      {"complex input",
       [&] { return kesto_inference_stream(in.handle, 2, 4, names, datas, types08, ranks, dims); },
       "invalid input type 8"},
      {"no inputs",
       [&] { return kesto_inference_stream(in.handle, 0, 4, names, datas, types, ranks, dims); },
       "invalid input data"},
      {"unknown input", [&] { return in.infer(x, 1, 4, "nope"); }, "set_input failed"},
      {"output: no name",
       [&] { return kesto_get_output_data(in.handle, 0, names, outs, types, ranks, dims); },
       "invalid input datas"},
      {"output: unknown name",
       [&] { return kesto_get_output_data(in.handle, 1, unknown, outs, types, ranks, dims); },
       "invalid output_keys"},
      {"output: wrong dimension",
       [&] { return kesto_get_output_data(in.handle, 1, names, outs, types, ranks, wrong_dims); },
       "copy tensor error"},
      {"output type count", [&] { return kesto_get_output_data_type(in.handle, 2, values); },
       "output_num is invalid"},
      {"input keys: too many", [&] { return kesto_get_input_keys(in.handle, 2, keys); },
       "invaild input_keys or input_num"},
      {"output keys: none", [&] { return kesto_get_output_keys(in.handle, 0, keys); },
       "invalid output_keys or output_num"},
      {"skip: too many", [&] { return kesto_get_input_skip(in.handle, 2, values); },
       "input_num 2 is greater to valid input 1"},
      {"skip: no handle", [&] { return kesto_get_input_skip(nullptr, 1, values); },
       "handle is invalid"},
      {"both: too many",
       [&] { return kesto_get_input_skip_and_context(in.handle, 2, values, values, values); },
       "get input skip error"},
      {"callback: unknown operator",
       [&] { return kesto_set_callback_func(in.handle, "nope", no_callback, nullptr); },
       "op_name nope not exist\n"},
      {"threads -1", [&] { return kesto_set_num_threads(in.handle, -1); },
       "num threads must greater to 0 vs -1"},
      {"batch: no out", [&] { return kesto_get_rnn_batch(in.handle, nullptr); },
       "rnn_batch is nullptr"},
      {"memory: no graph", [&] { return kesto_get_memory_usage(nullptr, nullptr); },
       "graph is nullptr"},
      {"memory: no out", [&] { return kesto_get_memory_usage(in.handle, nullptr); },
       "bytes is nullptr"},
      {"clear: no handle", [&] { return kesto_clear_state(nullptr); }, "handle is nullptr"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
    // Beyond its own text, each refusal must carry the fatal level and the module prefix.
    EXPECT_TRUE(log.contains("[FATAL] kesto_score kesto_score:")) << c.name << ": " << log.all();
  }
  EXPECT_EQ(out, nullptr);
  // A stream model refuses the whole-input call but runs as a stream.
  graph->_is_stream_model = true;
  {
    ReportCapture log;
    const int32_t rank2[] = {2};
    EXPECT_EQ(kesto_inference(in.handle, 1, names, datas, types, rank2, dims), KESTO_FAILURE);
    EXPECT_TRUE(log.contains("stream model must call stream api"));
    // The same input at position 4 is accepted, so the refusal above comes from the stream flag
    // and not from the data.
    EXPECT_EQ(in.infer(x, 1, 4), KESTO_SUCCESS);
  }
  // "half" is the operator's name in the model, not that of a tensor. The address of values is
  // used merely as a recognizable user pointer.
  ASSERT_EQ(kesto_set_callback_func(in.handle, "half", no_callback, &values), KESTO_SUCCESS);
  EXPECT_EQ(graph->_call_back_args["half"], &values);
  // Releasing null counts as success, unlike kesto_clear_state, which refuses a null handle.
  EXPECT_EQ(kesto_destroy(nullptr), KESTO_SUCCESS);
  EXPECT_EQ(kesto_unload_model(nullptr), KESTO_SUCCESS);
}

}  // namespace
}  // namespace seqinfer_test
