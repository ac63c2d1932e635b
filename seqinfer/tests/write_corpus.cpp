// Writes the model fuzzer's seed corpus: models of every stored weight form
// the loader decodes, made by the test writer. Usage: seqinfer_write_corpus DIR
#include <cstdio>
#include <string>
#include <vector>

#include "model_writer.h"

using seqinfer_test::AttrSpec;
using seqinfer_test::float_bytes;
using seqinfer_test::ModelWriter;

namespace {

ModelWriter with_activation(int kept, const char* type) {
  ModelWriter w;
  const int x = w.add_tensor("x", {2, 4}, 1, kept);
  const int y = w.add_tensor("y", {2, 4}, 1, kept + 1);
  w.add_operator("act", "activation", {x}, {y}, 0, {AttrSpec::Str("type", type)});
  w.set_inputs({x});
  w.set_outputs({y});
  return w;
}

std::vector<uint8_t> append(std::vector<uint8_t> a, const std::vector<float>& f) {
  auto b = float_bytes(f);
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  auto finish = [](ModelWriter& w) {
    w.add_empty_buffer();
    w.add_empty_buffer();
  };
  std::vector<std::pair<std::string, ModelWriter>> models;
  {
    ModelWriter w = with_activation(0, "relu");
    finish(w);
    models.emplace_back("plain", w);
  }
  {
    ModelWriter w = with_activation(2, "swish");
    w.add_inline_buffer(float_bytes({1, 2, 3, 4}));
    w.add_external_buffer(append({1, 2, 3, 4, 5, 6}, {0.5f, 2}));
    w.add_tensor("f", {2, 2}, 1, 0);
    w.add_tensor("q", {2, 3}, 1, 1, 3, 1);
    w.add_model_attribute(AttrSpec::Int("init_state", 1));
    finish(w);
    models.emplace_back("int8_to_float", w);
  }
  {
    ModelWriter w = with_activation(3, "tanh");
    w.add_inline_buffer(append({0x8F, 0x05}, {1, 1, 1}));
    w.add_inline_buffer(append({0x1B, 0xFE}, {1, 1, 1, 1, 1}));
    w.add_inline_buffer(append({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60}, {1, 1}));
    w.add_tensor("q4", {1, 3}, 3, 0, 15, 0);
    w.add_tensor("q2", {1, 5}, 3, 1, 16, 2);
    w.add_tensor("h", {2, 2}, 3, 2, 14, 2);
    finish(w);
    models.emplace_back("packed_and_huffman", w);
  }
  {
    ModelWriter w = with_activation(2, "gelu");
    std::vector<uint8_t> planes(2 * 16, 0);
    planes[0] = 5;
    w.add_inline_buffer(append(planes, {2, 1}));
    w.add_inline_buffer(std::vector<uint8_t>(2 * 3 * 16 + 4 * 2 * 3, 1));
    w.add_tensor("bp", {1, 3}, 1, 0, 7, 1);
    w.add_tensor("kept", {5, 3}, 7, 1, 0, 2);
    w.add_subgraph("sg", "transformer", {});
    finish(w);
    models.emplace_back("bitplanes", w);
  }
  for (const auto& [name, w] : models) w.write(dir + "/" + name + ".bin");
  return 0;
}
