// Shared helpers of the engine tests: a per-test temporary directory, loading
// one model's bytes both from a file and from memory, and running a graph.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "model_writer.h"
#include "seqinfer/core/model_loader.h"
#include "seqinfer/graph/graph.h"

namespace seqinfer_test {

using ModelPtr = std::unique_ptr<zur_eredi::mobile::Model>;

// Suite, test name and process id make the path, so test processes running side by side keep their
// files apart. Call it only inside a running test: current_test_info() is null elsewhere.
inline std::filesystem::path test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::path(::testing::TempDir()) /
             ("seqinfer_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
              std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Codes start at -1 so that a load not yet made cannot pass for success; a model pointer is set
// only when its code is 0.
struct Loaded {
  int file_rc = -1;
  int memory_rc = -1;
  ModelPtr from_file;
  ModelPtr from_memory;
};

inline Loaded load_both(const std::vector<uint8_t>& bytes) {
  Loaded l;
  const auto path = test_dir() / "model.bin";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the loader opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  void* h = nullptr;
  l.file_rc = zur_eredi::kesto_load_model_from_file(path.c_str(), &h);
  if (l.file_rc == 0) l.from_file.reset(static_cast<zur_eredi::mobile::Model*>(h));
  // from_file now owns a handle loaded above, so the second load starts from null.
  h = nullptr;
  // data() of an empty vector may be null; this byte gives the loader a real address with size 0.
  const uint8_t empty = 0;
  l.memory_rc = zur_eredi::kesto_load_model_from_memory(
      bytes.empty() ? &empty : bytes.data(), bytes.size(), zur_eredi::KestoDevice::CPU, 0, &h);
  if (l.memory_rc == 0) l.from_memory.reset(static_cast<zur_eredi::mobile::Model*>(h));
  std::filesystem::remove(path);
  return l;
}

inline std::unique_ptr<zur_eredi::mobile::Graph> make_graph(const zur_eredi::mobile::Model& m) {
  auto g = std::make_unique<zur_eredi::mobile::Graph>();
  if (!zur_eredi::mobile::Graph::create_graph(m, false, 0, g)) return nullptr;
  return g;
}

// Sets one float input and runs the graph without a stream position.
inline bool run_with(zur_eredi::mobile::Graph* g, const char* name, const std::vector<float>& x,
                     std::vector<int32_t> dims) {
  const char* names[] = {name};
  const void* datas[] = {x.data()};
  // Float is 1 here, as in the models' tensor types, whereas the tests pass 0 to kesto_inference
  // for float data.
  const int32_t types[] = {1};
  const int32_t ranks[] = {static_cast<int32_t>(dims.size())};
  return g->set_input_data(1, names, datas, types, ranks, dims.data()) && g->run();
}

// Returns a copy, so the values outlive the next run; id indexes the graph's tensors, e.g. 3 for
// the output after three inputs.
inline std::vector<float> tensor_values(const zur_eredi::mobile::Graph& g, int id) {
  const auto& t = *g._tensors[id];
  const float* p = t.data<const float>();
  return std::vector<float>(p, p + t.size());
}

}  // namespace seqinfer_test
