// Model bytes from memory, then a graph of the loaded model: the loader and
// the graph's binding of tensors and operators see whatever a file holds.
// The file's checksums would refuse nearly every mutation of the description,
// so the input is also loaded with its framing made right again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "seqinfer/core/error_reporter.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"
#include "seqinfer/tests/model_writer.h"

namespace {

void quiet(int32_t, const char*) {}

// The description and external data the input frames (its declared
// description size held to what is there), framed again with right sizes
// and checksums. An input without the magic is all description.
std::vector<uint8_t> reframed(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 24;
  if (size < kHeader || std::memcmp(data, "00KT", 4) != 0)
    return seqinfer_test::ModelWriter::wrap(std::vector<uint8_t>(data, data + size), {});
  uint64_t n;
  std::memcpy(&n, data + 4, 8);
  n = std::min<uint64_t>(n, size - kHeader);
  const uint8_t* description = data + kHeader;
  const size_t external_at = std::min<size_t>(size, kHeader + n + 4);
  return seqinfer_test::ModelWriter::wrap(
      std::vector<uint8_t>(description, description + n),
      std::vector<uint8_t>(data + external_at, data + size));
}

void load_and_bind(const uint8_t* data, size_t size) {
  const uint8_t empty = 0;
  void* handle = nullptr;
  if (zur_eredi::kesto_load_model_from_memory(size ? data : &empty, size,
                                              zur_eredi::KestoDevice::CPU, 0, &handle) != 0)
    return;
  std::unique_ptr<zur_eredi::mobile::Model> model(static_cast<zur_eredi::mobile::Model*>(handle));
  auto graph = std::make_unique<zur_eredi::mobile::Graph>();
  // A model may size its operators' tables as it likes; one that cannot be
  // allocated fails the graph, as the function interface's guard reports it.
  try {
    if (zur_eredi::mobile::Graph::create_graph(*model, false, 0, graph)) {
      uint64_t bytes = 0;
      graph->get_memory_usage(&bytes);
      graph->clear_state();
    }
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

// Blocks past 256 MiB stand for the machine's limit, so that a few large
// tensors stay within the fuzzer's 2 GB: a buffer gets a null block, and a
// container's growth std::bad_alloc from the allocation limit's operator new,
// as outside the sanitizer.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1:max_allocation_size_mb=256";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zur_eredi::kesto_set_log_hook(quiet);
  load_and_bind(data, size);
  const std::vector<uint8_t> framed = reframed(data, size);
  load_and_bind(framed.data(), framed.size());
  return 0;
}
