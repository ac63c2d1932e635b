// Model bytes from memory, then a graph of the loaded model: the loader and
// the graph's binding of tensors and operators see whatever a file holds.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"

namespace {
void quiet(int32_t, const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zur_eredi::kesto_set_log_hook(quiet);
  const uint8_t empty = 0;
  void* handle = nullptr;
  if (zur_eredi::kesto_load_model_from_memory(data ? data : &empty, size,
                                              zur_eredi::KestoDevice::CPU, 0, &handle) != 0)
    return 0;
  std::unique_ptr<zur_eredi::mobile::Model> model(static_cast<zur_eredi::mobile::Model*>(handle));
  auto graph = std::make_unique<zur_eredi::mobile::Graph>();
  if (zur_eredi::mobile::Graph::create_graph(*model, false, 0, graph)) {
    uint64_t bytes = 0;
    graph->get_memory_usage(&bytes);
    graph->clear_state();
  }
  return 0;
}
