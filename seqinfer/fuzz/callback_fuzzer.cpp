// A "common_callback" operator whose callback answers with fuzzed output
// counts, ranks, dimensions, data pointers and result: every answer must be
// refused or copied without reading past what the callback handed over.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/tests/model_writer.h"

namespace {

// Turns the input bytes into one callback answer, builds a model whose single operator asks for
// it, and runs the graph once. The callback hands out pointers into the answer's vectors, so these
// must be complete before the run and keep their size during it. Bytes are taken in a fixed order
// and read as zero once the input ends, so a short input still gives a whole answer.
void quiet(int32_t, const char*) {}

// Owns every array the callback hands out, so it has to outlive the graph's run. The dimensions of
// all outputs lie end to end in dims, and data points into values.
struct Answer {
  bool ok = true;
  int32_t num = 0;
  std::vector<int32_t> ranks;
  std::vector<int32_t> dims;
  std::vector<std::vector<float>> values;
  std::vector<float*> data;
  bool null_shape = false, null_dims = false, null_data = false;
};

bool answer(int32_t, const int32_t*, const int32_t*, const float**, int32_t& output_num,
            int32_t*& output_shape, int32_t*& output_shape_values, float**& output_data,
            void* arg) {
  auto* a = static_cast<Answer*>(arg);
  output_num = a->num;
  output_shape = a->null_shape ? nullptr : a->ranks.data();
  output_shape_values = a->null_dims ? nullptr : a->dims.data();
  output_data = a->null_data ? nullptr : a->data.data();
  return a->ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zur_eredi::kesto_set_log_hook(quiet);
  size_t pos = 0;
  auto next = [&] { return pos < size ? data[pos++] : uint8_t{0}; };
  const int outputs = 1 + next() % 3;
  Answer a;
  const uint8_t flags = next();
  a.ok = !(flags & 1);
  a.null_shape = flags & 2;
  a.null_dims = flags & 4;
  a.null_data = flags & 8;
  // Runs from -1 to 3 against a model with 1 to 3 outputs, so the answer may name too few, too
  // many or a negative number.
  a.num = next() % 5 - 1;
  // The callback's arrays are as long as they claim: ranks for every output
  // it names, dimensions for every rank, values for every element.
  const int named = a.num > 0 ? a.num : 0;
  for (int i = 0; i < named; ++i) {
    const int32_t rank = static_cast<int32_t>(next() % 8) - 1;
    a.ranks.push_back(rank);
    // A rank of 0 or -1 leaves one element, and a dimension of 0 or -1 makes the count 0.
    // Dimensions 2 and 3 give 6 elements; six dimensions of 4 give the largest block, 4096.
    int64_t count = 1;
    for (int32_t d = 0; d < (rank > 0 ? rank : 0); ++d) {
      const int32_t dim = static_cast<int32_t>(next() % 6) - 1;
      a.dims.push_back(dim);
      count *= dim > 0 ? dim : 0;
    }
    a.values.emplace_back(static_cast<size_t>(count), 0.5f);
  }
  for (auto& v : a.values) a.data.push_back(next() % 8 == 0 ? nullptr : v.data());
  a.ranks.resize(a.ranks.size() + 1, 0);  // keeps data() non-null when empty
  a.dims.resize(a.dims.size() + 1, 0);
  a.data.resize(a.data.size() + 1, nullptr);

  seqinfer_test::ModelWriter w;
  w.add_empty_buffer();
  const int x = w.add_tensor("x", {1}, 1, 0);
  std::vector<int32_t> ys;
  for (int i = 0; i < outputs; ++i) {
    w.add_empty_buffer();
    ys.push_back(w.add_tensor("y" + std::to_string(i), {1}, 1, 1 + i));
  }
  w.add_operator("cb", "common_callback", {x}, ys);
  w.set_inputs({x});
  w.set_outputs(ys);
  const auto bytes = w.build();
  void* handle = nullptr;
  if (zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                              zur_eredi::KestoDevice::CPU, 0, &handle) != 0)
    return 0;
  std::unique_ptr<zur_eredi::mobile::Model> model(static_cast<zur_eredi::mobile::Model*>(handle));
  auto graph = std::make_unique<zur_eredi::mobile::Graph>();
  if (!zur_eredi::mobile::Graph::create_graph(*model, false, 0, graph)) return 0;
  // Both maps are keyed by the operator's name in the model. The answer and the model are declared
  // before the graph, so they are destroyed after it.
  graph->_call_back_funcs["cb"] = answer;
  graph->_call_back_args["cb"] = &a;
  const float in[2] = {1, 2};
  const char* names[] = {"x"};
  const void* datas[] = {in};
  const int32_t types[] = {1}, ranks[] = {2}, dims[] = {1, 2};
  if (graph->set_input_data(1, names, datas, types, ranks, dims)) graph->run();
  return 0;
}
