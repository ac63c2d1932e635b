/*
 * Builds small models in memory, many with one deliberate fault, and checks what the loader
 * returns, reports and decodes. Most go through a table: each entry makes the bytes, and one test
 * loads them from a file and from memory, then either looks for the expected report or inspects
 * the tensors, builds a graph and runs its relu. The other tests call the loading functions
 * directly with bad arguments, shortened sources, a pipe and the fuzzer's seeds. A ReportCapture
 * has to exist before the load whose reports are examined. A loaded model belongs to the caller,
 * who deletes it.
 */
#include "seqinfer/core/model_loader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "model_writer.h"
#include "report_capture.h"

namespace {

using namespace zur_eredi::mobile;
using namespace seqinfer_test;

// Takes ints so that literals such as 0xFD need no cast at the call; the cast keeps the low 8
// bits, which read as int8 give -3.
std::vector<uint8_t> bytes_of(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// The floats follow the head directly, without padding. With a head of 2 bytes the scales start at
// byte 2, so the stored form is unaligned and the loader has to place them anew.
std::vector<uint8_t> with_floats(std::vector<uint8_t> head, const std::vector<float>& f) {
  auto tail = float_bytes(f);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// A model around the weights under test: x -> relu -> y, with x and y on the
// two activation buffers after the `kept` buffers that carry data.
struct Base {
  ModelWriter w;
  // Must equal the number of data buffers added before finish(), because x and y take the next two
  // indices; too small a value would put them on a weight's buffer.
  int kept = 0;
  std::vector<int32_t> x_dims = {1, 4};
  std::vector<int32_t> y_dims = {1, 4};
  // Call it last, after the weights and their buffers. The operator refers to x and y only, so the
  // weight under test is decoded by the load without taking part in the run.
  void finish() {
    const int x = w.add_tensor("x", x_dims, 1, kept);
    const int y = w.add_tensor("y", y_dims, 1, kept + 1);
    w.add_empty_buffer();
    w.add_empty_buffer();
    w.add_operator("act", "activation", {x, y}, {y}, 0, {AttrSpec::Str("type", "relu")});
    w.set_inputs({x});
    w.set_outputs({y});
  }
};

// Gives null for an unknown name, and the checks use the result directly, so a case must look up a
// name it added itself. The pointer belongs to the model.
const TensorConfig* find(const Model& m, const std::string& name) {
  for (const auto& t : m.tensors)
    if (t->name == name) return t.get();
  return nullptr;
}

// dims [2, 4, 1] from bytes 8f 73 10 eb: high nibble first, each a signed
// 4-bit value, two rows of four; then the four column scales 1, 2, 0.5, 4.
void expect_two_rows_of_four(const TensorConfig& q) {
  const Tensor& t = *q.tensor;
  // 0x8F gives -8 and -1, 0x73 gives 7 and 3, 0x10 gives 1 and 0, 0xEB gives -2 and -5.
  const int8_t want[] = {-8, -1, 7, 3, 1, 0, -2, -5};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
  EXPECT_EQ(q.quantization_type, KestoQuantizationType::KESTO_COL);
  auto s = t.scale();
  ASSERT_EQ(s.size(0), 4);
  // The scales share the tensor's memory and start at the value count rounded up to a multiple of
  // 4; eight values need no gap. Other cases show the rounding, such as 15 values with scales at
  // byte 16.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - t.data<uint8_t>(), 8);
  const float scales[] = {1.0f, 2.0f, 0.5f, 4.0f};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.data()[i], scales[i]) << i;
}

// A Huffman weight of leaves 5 (code 0) and -3 (code 1) whose stream codes
// `values` values, all 5, followed by one scale per dimension-1 column.
std::vector<uint8_t> huffman_of_two_codes(std::vector<int32_t> dims, int values) {
  Base b;
  // One bit a value, rounded up to bytes: 15 values take 2, and 105 take 14. The count goes into
  // the lowest of four length bytes, so this helper serves up to 2040 values.
  const int stream = (values + 7) / 8;
  // The layout is a node count (3), then the tree with each node before its children: 0 is an
  // inner node, 1 is a leaf followed by its value. Four bytes with the stream's length come next,
  // lowest first. A tree of n nodes takes 3 * (n + 1) / 2 - 1 bytes, here 5.
  auto bytes = bytes_of({3, 0, 1, 5, 1, 0xFD, stream, 0, 0, 0});
  // Zero bits all take the left branch, so each coded value is 5.
  bytes.resize(bytes.size() + stream, 0);
  b.w.add_inline_buffer(with_floats(bytes, std::vector<float>(dims[1], 1.0f)));
  b.kept = 1;
  b.w.add_tensor("h", dims, 3, 0, 14, 2);
  b.finish();
  return b.w.build();
}

// make is a function, so each model is built only when its turn comes. check is not called when
// report is set and may be null.
struct LoadCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  const char* report;  // null: loads
  std::function<void(const Model&)> check;
  // False where the model loads but cannot become a graph.
  bool runs = true;
};

// The smallest model that loads and runs; cases that damage the header or shorten the source start
// from it.
std::vector<uint8_t> plain_model() {
  Base b;
  b.finish();
  return b.w.build();
}

std::vector<LoadCase> load_cases() {
  return {
      {"size checksum off by one",
       [] {
         auto f = plain_model();
         // Bytes 4 to 11 hold the description's size and byte 12 starts the sum of those eight
         // bytes. Only the sum changes here, so the size itself is still right.
         f[12] += 1;
         return f;
       },
       "read model error", nullptr},
      {"description byte changed",
       [] {
         Base b;
         b.finish();
         auto f = b.w.build();
         // The description starts at byte 24, after the header. Flipping a bit of its last byte
         // keeps every length, so the fault shows in the content and not in a short read.
         f[24 + b.w.description().size() - 1] ^= 0x01;
         return f;
       },
       "read model error", nullptr},
      {"description that is no model",
       [] { return ModelWriter::wrap(std::vector<uint8_t>(64, 0xAB), {}); }, "VerifyModelDefBuffer",
       nullptr},
      {"empty BufferDef between two",
       [] {
         Base b;
         b.w.add_inline_buffer(float_bytes({1, 2}));
         // An empty buffer does not count in the indices that tensors use: w1 names buffer 1 and
         // gets 3, 4, 5 from the external buffer behind it.
         b.w.add_empty_buffer();
         b.w.add_external_buffer(float_bytes({3, 4, 5}));
         b.kept = 2;
         b.w.add_tensor("w0", {2}, 1, 0);
         b.w.add_tensor("w1", {3}, 1, 1);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         // The one added between the weights and the two that finish() adds for x and y.
         EXPECT_EQ(m.empty_buffer_count, 3u);
         ASSERT_EQ(m.buffers.size(), 2u);
         const float* w1 = find(m, "w1")->tensor->data<const float>();
         EXPECT_EQ(w1[0], 3);
         EXPECT_EQ(w1[2], 5);
         EXPECT_EQ(find(m, "w0")->tensor->data<const float>()[1], 2);
       }},
      {"six dimensions",
       [] {
         Base b;
         // All extents are 1, so the element count is harmless and the number of dimensions alone
         // is at fault.
         b.w.add_tensor("big", {1, 1, 1, 1, 1, 1});
         b.finish();
         return b.w.build();
       },
       "read model error", nullptr},
      {"truncated weights",
       [] {
         Base b;
         b.w.add_external_buffer(float_bytes({1, 2, 3, 4}));
         b.kept = 1;
         b.w.add_tensor("w", {4}, 1, 0);
         b.finish();
         auto f = b.w.build();
         // External buffers lie behind the description, so dropping the last byte cuts the weight
         // and leaves the description whole.
         f.pop_back();
         return f;
       },
       "read model error", nullptr},
      {"weight of the wrong length",
       [] {
         Base b;
         // Three floats for a shape of four elements.
         b.w.add_inline_buffer(float_bytes({1, 2, 3}));
         b.kept = 1;
         b.w.add_tensor("w", {2, 2}, 1, 0);
         b.finish();
         return b.w.build();
       },
       "read model error", nullptr},
      {"padded weight buffer",
       [] {
         Base b;
         // More bytes than the shape needs are accepted; the fifth value, 99, belongs to no
         // element.
         b.w.add_inline_buffer(float_bytes({1, 2, 3, 4, 99}));
         b.kept = 1;
         b.w.add_tensor("w", {2, 2}, 1, 0);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "w")->tensor->data<const float>()[3], 4); }},
      {"two weights share one buffer",
       [] {
         Base b;
         b.w.add_external_buffer(float_bytes({7, 8, 9}));
         b.kept = 1;
         // Each tensor reads from the start of the buffer as many values as its own shape holds:
         // w0 gets 7, 8 and w1 gets 7, 8, 9.
         b.w.add_tensor("w0", {2}, 1, 0);
         b.w.add_tensor("w1", {3}, 1, 0);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         EXPECT_EQ(find(m, "w0")->tensor->data<const float>()[1], 8);
         EXPECT_EQ(find(m, "w1")->tensor->data<const float>()[2], 9);
       }},
      {"int8 read as float by column with fewer scales than columns",
       [] {
         Base b;
         // [1, 1, 40] by column: one stored scale, forty columns to scale.
         b.w.add_inline_buffer(with_floats(std::vector<uint8_t>(40, 1), {0.5f}));
         b.kept = 1;
         b.w.add_tensor("q", {1, 1, 40}, 1, 0, 3, 2);
         b.finish();
         return b.w.build();
       },
       "restore_tensor_int8_to_float(tensor) was not true.", nullptr},
      {"weight claiming 2^64 + 4 elements",
       [] {
         Base b;
         b.w.add_inline_buffer(float_bytes({1, 2, 3, 4}));
         b.kept = 1;
         // The true product is 18446744073709551620. Reduced to 64 bits it would be 4, exactly the
         // number of floats stored, so a wrapped count would pass for a fitting one.
         b.w.add_tensor("w", {20, 5581, 8681, 49477, 384773}, 1, 0);
         b.finish();
         return b.w.build();
       },
       "config->shape.count() >= 0 was not true.", nullptr},
      {"Huffman tree longer than its node count",
       [] {
         Base b;
         // One node declared, but the tree bytes make a root with two leaves.
         auto bytes = bytes_of({1, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60});
         // One node allows 3 * (1 + 1) / 2 - 1 = 2 tree bytes, but reading the root and its two
         // leaves takes 5.
         b.w.add_inline_buffer(with_floats(bytes, {1, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "data_offset == 3 * (node_num + 1) / 2 - 1 was not true.", nullptr},
      {"fed input with a placeholder dimension",
       [] {
         Base b;
         // An unknown extent is fine on a fed tensor: the run supplies the shape {1, 4}.
         b.x_dims = {-1, 4};
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "x")->shape._dims[0], -1); }},
      {"weight with a placeholder dimension",
       [] {
         Base b;
         b.w.add_inline_buffer(float_bytes({1, 2, 3, 4}));
         b.kept = 1;
         // A weight has its data already and no later step could settle the extent, so here the
         // same -1 is refused by the load.
         b.w.add_tensor("w", {-1, 4}, 1, 0);
         b.finish();
         return b.w.build();
       },
       "config->shape._dims[i] >= 0 was not true.", nullptr},
      {"placeholder dimension on a tensor nobody feeds",
       [] {
         Base b;
         // Buffer -1 means no stored data. The load keeps the placeholder, but building the graph
         // fails, hence the false at the end of this case.
         b.w.add_tensor("free", {-1, 4}, 1, -1);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "free")->shape._dims[0], -1); }, false},
      {"graph output with a placeholder dimension",
       [] {
         Base b;
         // The output's extent comes from the operator, so the model still runs and gives four
         // values.
         b.y_dims = {-1, 4};
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "y")->shape._dims[0], -1); }},
      {"intermediate tensor with a placeholder dimension",
       [] {
         // x -> relu -> m -> relu -> y; the first operator sizes m.
         ModelWriter w;
         // Written without Base, since it needs a tensor between two operators. The three empty
         // buffers take x, m and y as indices 0, 1 and 2.
         const int x = w.add_tensor("x", {1, 4}, 1, 0);
         const int mid = w.add_tensor("m", {-1, -1}, 1, 1);
         const int y = w.add_tensor("y", {1, 4}, 1, 2);
         for (int i = 0; i < 3; ++i) w.add_empty_buffer();
         w.add_operator("a", "activation", {x}, {mid}, 0, {AttrSpec::Str("type", "relu")});
         w.add_operator("b", "activation", {mid}, {y}, 0, {AttrSpec::Str("type", "relu")});
         w.set_inputs({x});
         w.set_outputs({y});
         return w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "m")->shape._dims[1], -1); }},
      {"tensor without stored data",
       [] {
         Base b;
         // The shape is fully known this time, but nothing feeds the tensor or writes it, so the
         // graph is still refused.
         b.w.add_tensor("free", {2}, 1, -1);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_FALSE(find(m, "free")->has_data); }, false},
      {"4-bit 0x8F gives -8 and -1",
       [] {
         Base b;
         // d1 = 3: one packed byte (high nibble first), then the third value whole.
         b.w.add_inline_buffer(with_floats(bytes_of({0x8F, 0x05}), {0.5f, 1.0f, 2.0f}));
         b.kept = 1;
         // The quantisation argument is 0, yet the check below finds KESTO_COL: the load sets it
         // for the packed form, which carries one scale for each column.
         b.w.add_tensor("q", {1, 3}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const TensorConfig* q = find(m, "q");
         const int8_t* v = q->tensor->data<const int8_t>();
         // The top nibble 8 is -8 and the low nibble F is -1. The odd value at the end of the row
         // has a byte of its own, 0x05.
         EXPECT_EQ(v[0], -8);
         EXPECT_EQ(v[1], -1);
         EXPECT_EQ(v[2], 5);
         EXPECT_EQ(q->quantization_type, KestoQuantizationType::KESTO_COL);
         auto s = q->tensor->scale();
         ASSERT_EQ(s.size(0), 3);
         // Three values, rounded up to 4.
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - q->tensor->data<uint8_t>(), 4);
         EXPECT_EQ(s.data()[2], 2.0f);
       }},
      {"2-bit 0x1B gives 0 1 -2 -1",
       [] {
         Base b;
         // 0x1B is 00 01 10 11 in bits, highest pair first, which gives 0, 1, -2, -1. The fifth
         // value does not fill a group of four and is stored whole: 0xFE is -2.
         b.w.add_inline_buffer(with_floats(bytes_of({0x1B, 0xFE}), {1, 1, 1, 1, 3}));
         b.kept = 1;
         b.w.add_tensor("q", {1, 5}, 3, 0, 16, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const TensorConfig* q = find(m, "q");
         const int8_t* v = q->tensor->data<const int8_t>();
         const int8_t want[] = {0, 1, -2, -1, -2};
         for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], want[i]) << i;
         EXPECT_EQ(q->tensor->scale().data()[4], 3.0f);
       }},
      {"4-bit weight without rows",
       [] {
         Base b;
         // No values, only the three column scales.
         b.w.add_inline_buffer(with_floats(std::vector<uint8_t>(), {0.5f, 1.0f, 2.0f}));
         b.kept = 1;
         b.w.add_tensor("q", {0, 3}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const TensorConfig* q = find(m, "q");
         // No elements, but the scales follow from the column count and must still be there.
         EXPECT_EQ(q->shape.count(), 0);
         EXPECT_EQ(q->tensor->scale().data()[2], 2.0f);
       }},
      {"4-bit weight of two billion rows without columns",
       [] {
         Base b;
         b.w.add_inline_buffer(std::vector<uint8_t>());
         b.kept = 1;
         // Without columns there are neither values nor scales, so the empty buffer has the right
         // length however many rows are named.
         b.w.add_tensor("q", {2000000000, 0}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "q")->shape.count(), 0); }},
      {"bit-plane weight of no rows, each two billion long",
       [] {
         Base b;
         // No rows: neither planes nor scales, however long a row would be.
         b.w.add_inline_buffer(std::vector<uint8_t>());
         b.kept = 1;
         b.w.add_tensor("p", {0, 2000000000}, 1, 0, 7, 1);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { EXPECT_EQ(find(m, "p")->shape.count(), 0); }},
      {"single-leaf Huffman tree",
       [] {
         Base b;
         // One node: a leaf of value 7; the stream is empty.
         auto bytes = bytes_of({1, 1, 7, 0, 0, 0, 0});
         // With a single leaf a code has no bits, so all six values come from a stream of 0 bytes
         // and the three scales follow at once.
         b.w.add_inline_buffer(with_floats(bytes, {1, 2, 3}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 3}, 3, 0, 13, 0);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const int8_t* v = find(m, "h")->tensor->data<const int8_t>();
         for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], 7);
         EXPECT_EQ(find(m, "h")->tensor->scale().data()[1], 2.0f);
       }},
      {"Huffman codes, left is 0",
       [] {
         Base b;
         // Root with leaves 5 (bit 0) and -3 (bit 1); bits 0 1 1 0.
         auto bytes = bytes_of({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60});
         b.w.add_inline_buffer(with_floats(bytes, {1, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const int8_t* v = find(m, "h")->tensor->data<const int8_t>();
         // The stream byte 0x60 is 0110 0000. Read from the highest bit, its first four bits 0 1 1
         // 0 give 5, -3, -3, 5; the other four are padding.
         const int8_t want[] = {5, -3, -3, 5};
         for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], want[i]);
       }},
      {"Huffman stream longer than its codes",
       [] {
         Base b;
         // Four one-bit codes fill (4 + 7) / 8 = 1 byte, but the stream declares 2. The declared
         // length has to match exactly, not merely suffice.
         auto bytes = bytes_of({3, 0, 1, 5, 1, 0xFD, 2, 0, 0, 0, 0x60, 0x00});
         b.w.add_inline_buffer(with_floats(bytes, {1, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "(bit_index + 7) / 8) == data_bytes_size", nullptr},
      {"Huffman shape beyond what its stream can code",
       [] {
         Base b;
         // Two codes of one bit each and one stream byte code at most eight
         // values; the shape declares 200 million, which is refused before
         // any of them is allocated.
         auto bytes = bytes_of({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60});
         b.w.add_inline_buffer(with_floats(bytes, {1, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {100000000, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "static_cast<int>((bit_index + 7) / 8) == data_bytes_size was not true.", nullptr},
      {"Huffman tree cut short",
       [] {
         Base b;
         // Five nodes should take 8 tree bytes. Each zero reads as an inner node that wants two
         // children, so no leaf turns up to close the tree.
         auto bytes = bytes_of({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         b.w.add_inline_buffer(with_floats(bytes, {1, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "data_offset == 3 * (node_num + 1) / 2 - 1 was not true.", nullptr},
      {"Huffman bytes shorter than the tree's node count",
       [] {
         Base b;
         // Seven nodes take eleven bytes; four are there.
         b.w.add_inline_buffer(bytes_of({7, 0, 1, 5, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "data_offset == 3 * (node_num + 1) / 2 - 1 was not true.", nullptr},
      {"Huffman tree without its stream's byte count",
       [] {
         Base b;
         // The tree is complete, but only two of the four bytes of the stream's length are there.
         b.w.add_inline_buffer(bytes_of({3, 0, 1, 5, 1, 0xFD, 1, 0}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "static_cast<int>((bit_index + 7) / 8) == data_bytes_size was not true.", nullptr},
      {"Huffman stream longer than its bytes",
       [] {
         Base b;
         // The stream claims 9 bytes; one and the two scales follow.
         auto bytes = bytes_of({3, 0, 1, 5, 1, 0xFD, 9, 0, 0, 0, 0x60});
         b.w.add_inline_buffer(with_floats(bytes, {1, 1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "static_cast<int>((bit_index + 7) / 8) == data_bytes_size was not true.", nullptr},
      {"Huffman stream without its scales",
       [] {
         Base b;
         // The stream decodes, but dimension 1 is 2 and so needs two scales where one is stored.
         b.w.add_inline_buffer(with_floats(bytes_of({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60}), {1}));
         b.kept = 1;
         b.w.add_tensor("h", {2, 2}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       "static_cast<int>((bit_index + 7) / 8) == data_bytes_size was not true.", nullptr},
      {"Huffman weight of three dimensions",
       [] {
         Base b;
         // Codes 0 1 1 0 fill both rows of two; two scales for dimension 1.
         auto bytes = bytes_of({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60});
         b.w.add_inline_buffer(with_floats(bytes, {0.5f, 2.0f}));
         b.kept = 1;
         // A third dimension of 1 is allowed because the 2 x 2 values of the rows are still all
         // the values of the shape.
         b.w.add_tensor("h", {2, 2, 1}, 3, 0, 14, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "h")->tensor;
         const int8_t want[] = {5, -3, -3, 5};
         for (int i = 0; i < 4; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
         auto s = t.scale();
         ASSERT_EQ(s.size(0), 2);
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - t.data<uint8_t>(), 4);
         EXPECT_EQ(s.data()[1], 2.0f);
       }},
      // The rows hold d0 x d1 values: a third dimension of more than one
      // would leave the weight short of its shape, whether the stream codes
      // the rows' values or every value of the shape.
      {"Huffman weight of dims 3 5 7 coding its rows' 15 values",
       [] {
         // 3 x 5 gives 15 values where the shape has 105. This stream has the 2 bytes that 15
         // codes need, and the next case has 14 for all 105; both must end in the same report.
         return huffman_of_two_codes({3, 5, 7}, 15);
       },
       "weight rows hold every value was not true.", nullptr},
      {"Huffman weight of dims 3 5 7 coding all 105 values",
       [] {
         return huffman_of_two_codes({3, 5, 7}, 105);
       },
       "weight rows hold every value was not true.", nullptr},
      {"single-leaf Huffman weight of dims 1 1 9",
       [] {
         Base b;
         // A single leaf uses no stream bits, so the stream's length is 0 for 1 value as for 9 and
         // cannot show the mismatch. The comparison of the rows with the shape has to.
         b.w.add_inline_buffer(with_floats(bytes_of({1, 1, 7, 0, 0, 0, 0}), {1}));
         b.kept = 1;
         b.w.add_tensor("h", {1, 1, 9}, 3, 0, 13, 0);
         b.finish();
         return b.w.build();
       },
       "weight rows hold every value was not true.", nullptr},
      {"Huffman weight of one dimension",
       [] {
         Base b;
         // No dimension 1, so no scales.
         b.w.add_inline_buffer(bytes_of({3, 0, 1, 5, 1, 0xFD, 1, 0, 0, 0, 0x60}));
         b.kept = 1;
         // A flat weight decodes like a single row of four values, and its scale tensor is empty.
         b.w.add_tensor("h", {4}, 3, 0, 13, 0);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "h")->tensor;
         const int8_t want[] = {5, -3, -3, 5};
         for (int i = 0; i < 4; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
         EXPECT_EQ(t.scale().size(0), 0);
       }},
      {"4-bit weight of three dimensions",
       [] {
         Base b;
         // d0 = 2 rows of d1 = 3: one packed byte, then the third value whole;
         // then d1 scales.
         b.w.add_inline_buffer(with_floats(bytes_of({0x8F, 0x05, 0x7A, 0xF9}), {0.5f, 2.0f, 4.0f}));
         b.kept = 1;
         b.w.add_tensor("q", {2, 3, 1}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "q")->tensor;
         // Row 0 is 0x8F, 0x05: -8, -1, 5. Row 1 is 0x7A, 0xF9: 7, -6, and the whole byte -7. Each
         // row starts on a new byte.
         const int8_t want[] = {-8, -1, 5, 7, -6, -7};
         for (int i = 0; i < 6; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
         auto s = t.scale();
         ASSERT_EQ(s.size(0), 3);
         // Six values, rounded up to 8.
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - t.data<uint8_t>(), 8);
         EXPECT_EQ(s.data()[1], 2.0f);
         EXPECT_EQ(s.data()[2], 4.0f);
       }},
      {"4-bit weight of dims 2 4 1",
       [] {
         Base b;
         b.w.add_inline_buffer(
             with_floats(bytes_of({0x8F, 0x73, 0x10, 0xEB}), {1.0f, 2.0f, 0.5f, 4.0f}));
         b.kept = 1;
         b.w.add_tensor("q", {2, 4, 1}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { expect_two_rows_of_four(*find(m, "q")); }},
      {"4-bit weight of dims 2 4 1 with four spare bytes",
       [] {
         Base b;
         auto bytes = with_floats(bytes_of({0x8F, 0x73, 0x10, 0xEB}), {1.0f, 2.0f, 0.5f, 4.0f});
         // The extra bytes come after the scales. The scales must therefore be found from the size
         // of the values, not counted back from the buffer's end.
         bytes.insert(bytes.end(), {0x11, 0x22, 0x33, 0x44});
         b.w.add_inline_buffer(bytes);
         b.kept = 1;
         b.w.add_tensor("q", {2, 4, 1}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       nullptr, [](const Model& m) { expect_two_rows_of_four(*find(m, "q")); }},
      {"4-bit weight whose third dimension holds more values",
       [] {
         Base b;
         // The rows hold d0 x d1 = 2 values; the shape asks for 6.
         auto bytes = with_floats(bytes_of({0x8F}), {1.0f, 2.0f});
         // Filled up to 64 bytes so that the buffer is long enough for either reading of the
         // shape; only the third dimension is left to refuse.
         bytes.resize(64, 0x11);
         b.w.add_inline_buffer(bytes);
         b.kept = 1;
         b.w.add_tensor("q", {1, 2, 3}, 3, 0, 15, 0);
         b.finish();
         return b.w.build();
       },
       "weight rows hold every value was not true.", nullptr},
      {"2-bit weight of three dimensions",
       [] {
         Base b;
         // d0 = 2 rows of d1 = 5: one byte of four values, then a whole one.
         b.w.add_inline_buffer(with_floats(bytes_of({0x1B, 0xFE, 0xE4, 0x03}), {1, 2, 3, 4, 5}));
         b.kept = 1;
         b.w.add_tensor("q", {2, 5, 1}, 3, 0, 16, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "q")->tensor;
         // 0x1B gives 0, 1, -2, -1 and 0xFE gives -2. In the second row 0xE4 is 11 10 01 00, so
         // -1, -2, 1, 0, and 0x03 is 3, a value that two signed bits could not hold.
         const int8_t want[] = {0, 1, -2, -1, -2, -1, -2, 1, 0, 3};
         for (int i = 0; i < 10; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
         auto s = t.scale();
         ASSERT_EQ(s.size(0), 5);
         // Ten values, rounded up to 12.
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - t.data<uint8_t>(), 12);
         EXPECT_EQ(s.data()[0], 1.0f);
         EXPECT_EQ(s.data()[4], 5.0f);
       }},
      {"2-bit weight of one dimension",
       [] {
         Base b;
         b.w.add_inline_buffer(bytes_of({0x1B, 0xFE}));
         b.kept = 1;
         // The five values form one row of a packed byte and a whole one; without a dimension 1
         // there are no scales.
         b.w.add_tensor("q", {5}, 3, 0, 16, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "q")->tensor;
         const int8_t want[] = {0, 1, -2, -1, -2};
         for (int i = 0; i < 5; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
         EXPECT_EQ(t.scale().size(0), 0);
       }},
      {"2-bit weight of three dimensions short of a row",
       [] {
         Base b;
         // Two rows of five need four bytes before the five scales.
         b.w.add_inline_buffer(with_floats(bytes_of({0x1B, 0xFE, 0x1B}), {1, 2, 3, 4, 5}));
         b.kept = 1;
         // Needed are 4 bytes of values and 20 of scales; the buffer has 23.
         b.w.add_tensor("q", {2, 5, 1}, 3, 0, 16, 2);
         b.finish();
         return b.w.build();
       },
       "read model error", nullptr},
      {"int8 3x5 column scales move to byte 16",
       [] {
         Base b;
         std::vector<uint8_t> bytes(15);
         // The values run from -7 to 7. The scales are stored at byte 15, where a float would be
         // unaligned, and the load moves them to byte 16.
         for (int i = 0; i < 15; ++i) bytes[i] = static_cast<uint8_t>(i - 7);
         b.w.add_inline_buffer(with_floats(bytes, {1, 2, 3, 4, 5}));
         b.kept = 1;
         b.w.add_tensor("q", {3, 5}, 3, 0, 0, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "q")->tensor;
         EXPECT_EQ(t.data<const int8_t>()[14], 7);
         auto s = t.scale();
         EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - t.data<uint8_t>(), 16);
         EXPECT_EQ(s.data()[0], 1.0f);
         EXPECT_EQ(s.data()[4], 5.0f);
       }},
      {"int8 stored as float without quantisation",
       [] {
         Base b;
         b.w.add_inline_buffer(with_floats(bytes_of({1, 2, 3, 4}), {1, 1}));
         b.kept = 1;
         // The tensor is to become float, but quantisation 0 does not say whether the scales
         // belong to rows or columns, so the load refuses it.
         b.w.add_tensor("q", {2, 2}, 1, 0, 3, 0);
         b.finish();
         return b.w.build();
       },
       "KestoQuantizationType::KESTO_ROW", nullptr},
      {"int8 stored, read as float by row",
       [] {
         Base b;
         b.w.add_inline_buffer(with_floats(bytes_of({1, 2, 3, 4, 5, 6}), {0.5f, 2.0f}));
         b.kept = 1;
         b.w.add_tensor("q", {2, 3}, 1, 0, 3, 1);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "q")->tensor;
         EXPECT_EQ(t.data_type(), KestoDataType::FLOAT32);
         // Row 0 is 1, 2, 3 times 0.5 and row 1 is 4, 5, 6 times 2.
         const float want[] = {0.5f, 1, 1.5f, 8, 10, 12};
         for (int i = 0; i < 6; ++i) EXPECT_EQ(t.data<const float>()[i], want[i]);
       }},
      {"kept bit planes by row keep their shape",
       [] {
         Base b;
         // Three planes of two rows: 130 bits take 17 bytes and are padded to 32, which gives 192
         // bytes. One scale for each plane and row adds 24, so 216 in all.
         b.w.add_inline_buffer(std::vector<uint8_t>(3 * 2 * 32 + 4 * 3 * 2, 0));
         b.kept = 1;
         b.w.add_tensor("bp", {2, 130}, 8, 0, 0, 1);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "bp")->tensor;
         EXPECT_FALSE(t._is_transpose);
         EXPECT_EQ(t.size(0), 2);
         EXPECT_EQ(t.size(1), 130);
       }},
      {"kept bit planes of quantisation type 3 keep their rows",
       [] {
         Base b;
         // Type 3 is neither by row nor by column: kept as stored, row groups.
         b.w.add_inline_buffer(std::vector<uint8_t>(3 * 2 * 32 + 4 * 3 * 2, 0));
         b.kept = 1;
         b.w.add_tensor("bp", {2, 130}, 8, 0, 0, 3);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const TensorConfig& c = *find(m, "bp");
         // The unusual number is kept in the config and not turned into row or column.
         EXPECT_EQ(static_cast<int>(c.quantization_type), 3);
         EXPECT_FALSE(c.tensor->_is_transpose);
         EXPECT_EQ(c.tensor->size(0), 2);
         EXPECT_EQ(c.tensor->size(1), 130);
       }},
      {"kept bit planes of quantisation type 3 short of their rows",
       [] {
         Base b;
         // One byte less than the 216 that the preceding case needs, so the length is checked for
         // this quantisation type as well.
         b.w.add_inline_buffer(std::vector<uint8_t>(3 * 2 * 32 + 4 * 3 * 2 - 1, 0));
         b.kept = 1;
         b.w.add_tensor("bp", {2, 130}, 8, 0, 0, 3);
         b.finish();
         return b.w.build();
       },
       "read model error", nullptr},
      {"bit planes to int8 with scales that add to infinity",
       [] {
         Base b;
         // Bits 1 1 give 3e38 + 3e38; bits 0 0 its negative: no int8 form.
         std::vector<uint8_t> bytes(2 * 16, 0);
         // The lowest bit of a plane's first byte belongs to the first value; a plane row of 3
         // values is padded to 16 bytes, so the second plane starts at byte 16. A set bit adds the
         // plane's scale and a clear one subtracts it. The sum 6e38 is beyond the float range.
         bytes[0] = 0b001;
         bytes[16] = 0b001;
         b.w.add_inline_buffer(with_floats(bytes, {3e38f, 3e38f}));
         b.kept = 1;
         b.w.add_tensor("bp", {1, 3}, 3, 0, 7, 1);
         b.finish();
         return b.w.build();
       },
       "all_finite(group) was not true.", nullptr},
      {"bit planes to int8 with a NaN scale",
       [] {
         Base b;
         std::vector<uint8_t> bytes(2 * 16, 0);
         // One finite and one NaN scale: every value of the group becomes NaN, whatever its bits
         // are.
         b.w.add_inline_buffer(with_floats(bytes, {1.0f, std::nanf("")}));
         b.kept = 1;
         b.w.add_tensor("bp", {1, 3}, 3, 0, 7, 1);
         b.finish();
         return b.w.build();
       },
       "all_finite(group) was not true.", nullptr},
      {"bit planes to int8 with the largest finite scales",
       [] {
         Base b;
         // 1.7e38 twice stays finite: the group keeps its int8 form.
         std::vector<uint8_t> bytes(2 * 16, 0);
         // Value 0 has both bits set and gives 3.4e38, just inside the float range. Value 1 has
         // one of them and gives 0, and value 2 has none and gives -3.4e38.
         bytes[0] = 0b011;
         bytes[16] = 0b001;
         b.w.add_inline_buffer(with_floats(bytes, {1.7e38f, 1.7e38f}));
         b.kept = 1;
         b.w.add_tensor("bp", {1, 3}, 3, 0, 7, 1);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "bp")->tensor;
         // At this size 2^-23 - m is -m, so -m is not below it and rounds
         // as any other value would: -127.
         const int8_t want[] = {127, 0, -127};
         for (int i = 0; i < 3; ++i) EXPECT_EQ(t.data<const int8_t>()[i], want[i]) << i;
         EXPECT_TRUE(std::isfinite(t.scale().data()[0]));
       }},
      {"kept bit planes by column are swapped",
       [] {
         Base b;
         // Groups are the 3 columns of 130 values: plane rows of 32 bytes.
         b.w.add_inline_buffer(std::vector<uint8_t>(2 * 3 * 32 + 4 * 2 * 3, 0));
         b.kept = 1;
         // By column, the 3 columns are the groups, each a plane row of 130 bits. The tensor keeps
         // that stored order, so its sizes read 3 x 130 and _is_transpose records the swap.
         b.w.add_tensor("bp", {130, 3}, 7, 0, 0, 2);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const Tensor& t = *find(m, "bp")->tensor;
         EXPECT_TRUE(t._is_transpose);
         EXPECT_EQ(t.size(0), 3);
         EXPECT_EQ(t.size(1), 130);
       }},
      {"stored bit planes decode to floats",
       [] {
         Base b;
         std::vector<uint8_t> bytes(2 * 16, 0);
         // With scales 2 and 1, the bits of value 0 are 1 1, giving 2 + 1 = 3. Value 1 has 0 1,
         // giving -2 + 1 = -1, and value 2 has 1 0, giving 2 - 1 = 1.
         bytes[0] = 0b101;
         bytes[16] = 0b011;
         b.w.add_inline_buffer(with_floats(bytes, {2.0f, 1.0f}));
         b.kept = 1;
         b.w.add_tensor("bp", {1, 3}, 1, 0, 7, 1);
         b.finish();
         return b.w.build();
       },
       nullptr,
       [](const Model& m) {
         const float* v = find(m, "bp")->tensor->data<const float>();
         EXPECT_EQ(v[0], 3.0f);
         EXPECT_EQ(v[1], -1.0f);
         EXPECT_EQ(v[2], 1.0f);
       }},
      {"activation byte 7",
       [] {
         ModelWriter w;
         const int x = w.add_tensor("x", {1, 4}, 1, 0);
         w.add_empty_buffer();
         // The operator reads and writes the same tensor, which keeps the model minimal; the
         // activation byte 7 is what the load refuses.
         w.add_operator("bad", "activation", {x}, {x}, 7);
         w.set_inputs({x});
         w.set_outputs({x});
         return w.build();
       },
       "false was not true.", nullptr},
      {"data type 5",
       [] {
         Base b;
         // The tensor has no data and no operator uses it, so the load must look at the type of
         // every tensor, not only of those that carry weights.
         b.w.add_tensor("c", {2}, 5, -1);
         b.finish();
         return b.w.build();
       },
       "read model error", nullptr},
      {"repeated attribute name",
       [] {
         Base b;
         // The two values differ, so neither could stand for the name; the load refuses the pair
         // instead of picking one.
         b.w.add_model_attribute(AttrSpec::Int("batch", 1));
         b.w.add_model_attribute(AttrSpec::Int("batch", 2));
         b.finish();
         return b.w.build();
       },
       "ret was not true.", nullptr},
      {"input id outside the tensors",
       [] {
         Base b;
         b.finish();
         // The model has two tensors, with ids 0 and 1, so id 9 names none.
         b.w.set_inputs({9});
         return b.w.build();
       },
       "read model error", nullptr},
  };
}

// Each model is loaded from a file and from memory; those that load are run.
TEST(ModelLoaderTest, EdgeCasesFromFileAndMemory) {
  for (const auto& c : load_cases()) {
    SCOPED_TRACE(c.name);
    const auto bytes = c.make();
    // A new capture for each case, made before the load, so that a report from an earlier case
    // cannot satisfy this one.
    ReportCapture log;
    Loaded l = load_both(bytes);
    // A refused model gives 1 from both sources and two kinds of report: the one that names the
    // cause and the load's general "read model error".
    if (c.report) {
      EXPECT_EQ(l.file_rc, 1);
      EXPECT_EQ(l.memory_rc, 1);
      EXPECT_TRUE(log.contains(c.report)) << log.all();
      EXPECT_TRUE(log.contains("read model error")) << log.all();
      continue;
    }
    // A case that fails goes on to the next, so that one fault hides no other.
    EXPECT_EQ(l.file_rc, 0) << log.all();
    EXPECT_EQ(l.memory_rc, 0) << log.all();
    if (l.file_rc != 0 || l.memory_rc != 0) continue;
    // The two loads give separate models, and each is checked and run by itself, so a difference
    // between the sources shows up.
    for (Model* m : {l.from_file.get(), l.from_memory.get()}) {
      if (c.check) c.check(*m);
      auto g = make_graph(*m);
      if (!c.runs) {
        EXPECT_EQ(g, nullptr);
        EXPECT_TRUE(log.contains("init tensor failed"));
        continue;
      }
      EXPECT_NE(g, nullptr) << log.all();
      if (!g) continue;
      // The relu turns -1, 2, -3, 4 into 0, 2, 0, 4. In the placeholder cases this run is also
      // what gives the open dimensions their sizes.
      const bool ran = run_with(g.get(), "x", {-1, 2, -3, 4}, {1, 4});
      EXPECT_TRUE(ran) << log.all();
      if (!ran) continue;
      const int y = m->outputs[0];
      EXPECT_EQ(tensor_values(*g, y), (std::vector<float>{0, 2, 0, 4}));
    }
  }
}

TEST(ModelLoaderTest, KeptBitPlanesOfThreeDimensionsFailWithTheLoadsReportAlone) {
  Base b;
  b.w.add_inline_buffer(std::vector<uint8_t>(3 * 2 * 32 + 4 * 3 * 2, 0));
  b.kept = 1;
  // The buffer is the one that loads as 2 x 130; only the leading dimension of 1 is new, so the
  // cause is the number of dimensions.
  b.w.add_tensor("bp", {1, 2, 130}, 8, 0, 0, 1);
  b.finish();
  ReportCapture log;
  Loaded l = load_both(b.w.build());
  EXPECT_EQ(l.file_rc, 1);
  EXPECT_EQ(l.memory_rc, 1);
  EXPECT_TRUE(log.contains("read model error")) << log.all();
  // Reports of failed checks end in this phrase. None may appear: this refusal comes with the
  // general report only.
  EXPECT_FALSE(log.contains("was not true.")) << log.all();
}

TEST(ModelLoaderTest, ArgumentsAndSources) {
  ReportCapture log;
  void* h = nullptr;
  const auto bytes = plain_model();
  // The memory form refuses a device other than the CPU, whereas the file form further down
  // accepts device 3.
  EXPECT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                    static_cast<zur_eredi::KestoDevice>(1), 0, &h),
            1);
  EXPECT_TRUE(log.contains("mobile library only support cpu"));
  EXPECT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                    zur_eredi::KestoDevice::CPU, 0, nullptr),
            1);
  EXPECT_TRUE(log.contains("model is nullptr"));
  EXPECT_EQ(
      zur_eredi::kesto_load_model_from_memory(nullptr, 10, zur_eredi::KestoDevice::CPU, 0, &h), 1);
  EXPECT_TRUE(log.contains("buffer is nullptr"));
  EXPECT_EQ(zur_eredi::kesto_load_model_from_file("", &h), 1);
  EXPECT_TRUE(log.contains("filename is nullptr"));
  EXPECT_EQ(zur_eredi::kesto_load_model_from_file((test_dir() / "absent.bin").c_str(), &h), 1);
  EXPECT_TRUE(log.contains("fp is nullptr"));
  // None of the failed calls may have written to the handle.
  EXPECT_EQ(h, nullptr);
  // The 4-argument file form accepts any device; an open file stays after the model.
  const auto path = test_dir() / "two.bin";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Bytes that do not belong to the model; the load must succeed in spite of them.
    out.write("tail", 4);
  }
  ASSERT_EQ(zur_eredi::kesto_load_model_from_file(path.c_str(),
                                                  static_cast<zur_eredi::KestoDevice>(3), 0, &h),
            0);
  // The handle is an untyped pointer to a Model owned by the caller, so it has to be cast back
  // before the delete.
  delete static_cast<Model*>(h);
  FILE* fp = std::fopen(path.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  // The load may take no byte beyond the model and must not close the file. The next read then
  // gives "tail", which is how something stored behind a model can be read from the same file.
  ASSERT_EQ(zur_eredi::kesto_load_model(fp, zur_eredi::KestoDevice::CPU, 0, &h), 0);
  char tail[4];
  EXPECT_EQ(std::fread(tail, 1, 4, fp), 4u);
  EXPECT_EQ(std::memcmp(tail, "tail", 4), 0);
  std::fclose(fp);
  delete static_cast<Model*>(h);
}

TEST(ModelLoaderTest, EveryPrefixOfAModelFails) {
  Base b;
  // The external weight sits at the very end of the bytes, so even a cut of one byte removes
  // something the load needs.
  b.w.add_external_buffer(float_bytes({1, 2, 3, 4}));
  b.kept = 1;
  b.w.add_tensor("w", {4}, 1, 0);
  b.finish();
  const auto bytes = b.w.build();
  ReportCapture log;
  for (size_t n = 0; n < bytes.size(); ++n) {
    void* h = nullptr;
    // Covers the empty source (n = 0) up to one byte less than the whole; each must fail and leave
    // the handle null.
    ASSERT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), n, zur_eredi::KestoDevice::CPU,
                                                      0, &h),
              1)
        << n;
    EXPECT_EQ(h, nullptr);
  }
}

// Loads `bytes` through a pipe, a source that cannot tell its length; the
// writer runs beside the load, so the bytes may pass the pipe's buffer.
int load_through_pipe(const std::vector<uint8_t>& bytes, void** h) {
  int fds[2];
  // -1 differs from the load's own 0 and 1, so a pipe that could not be made is not taken for a
  // refused model.
  if (pipe(fds) != 0) return -1;
  // The lambda refers to bytes and does not copy them, so the thread must be joined before this
  // function returns.
  std::thread writer([&bytes, fd = fds[1]] {
    size_t at = 0;
    while (at < bytes.size()) {
      // A pipe may take fewer bytes than offered, so the loop goes on from where the last write
      // stopped.
      const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    // Closing the write end gives the reader its end of file; without it the draining loop below
    // would wait forever.
    close(fd);
  });
  FILE* fp = fdopen(fds[0], "rb");
  std::unique_ptr<zur_eredi::mobile::Stream> stream(zur_eredi::mobile::Stream::create_stream(fp));
  const int rc =
      zur_eredi::kesto_load_model_from_stream(stream.get(), zur_eredi::KestoDevice::CPU, 0, h);
  // Whatever the load left unread drains, so the writer ends.
  char sink[4096];
  while (std::fread(sink, 1, sizeof sink, fp) > 0) {
  }
  writer.join();
  std::fclose(fp);
  return rc;
}

// From a pipe the description takes no more memory than the bytes that
// arrive: a model whose weights and description pass 2^24 bytes loads,
// and a header that names 2^40 bytes with none behind it is a short read.
TEST(ModelLoaderTest, APipeDeliversADescriptionOfAnySize) {
  Base b;
  // 5 << 20 floats are 20971520 bytes, more than the 16777216 of 2^24. The buffer is inline, so
  // all of it counts towards the description.
  b.w.add_inline_buffer(float_bytes(std::vector<float>(5 << 20, 0.25f)));
  b.kept = 1;
  b.w.add_tensor("w", {5 << 20}, 1, 0);
  b.finish();
  const auto whole = b.w.build();
  ASSERT_GT(b.w.description().size(), size_t{1} << 24);
  void* h = nullptr;
  ASSERT_EQ(load_through_pipe(whole, &h), 0);
  ASSERT_NE(h, nullptr);
  ModelPtr model(static_cast<zur_eredi::mobile::Model*>(h));

  std::vector<uint8_t> header(whole.begin(), whole.begin() + 24);
  const uint64_t huge = uint64_t{1} << 40;
  // Bytes 4 to 11 are the description's size; the rest of the header stays as in a good model.
  std::memcpy(header.data() + 4, &huge, 8);
  // The sum has to fit the new size, or the load would stop at the header and never try the long
  // read. 2^40 sets a single byte to 1, so the sum is 1.
  uint32_t sum = 0;
  for (int i = 4; i < 12; ++i) sum += header[i];
  std::memcpy(header.data() + 12, &sum, 4);
  ReportCapture log;
  h = nullptr;
  EXPECT_EQ(load_through_pipe(header, &h), 1);
  EXPECT_EQ(h, nullptr);
  EXPECT_TRUE(log.contains("c == count was not true.")) << log.all();
}

// A model cut short reports the read each source would fail, under its own
// text, before the load's own report.
TEST(ModelLoaderTest, TruncatedModelsReportTheShortRead) {
  Base b;
  // External, so that the weights lie behind the description and the first cut reaches only them.
  b.w.add_external_buffer(float_bytes({1, 2, 3, 4}));
  b.kept = 1;
  b.w.add_tensor("w", {4}, 1, 0);
  b.finish();
  const auto whole = b.w.build();
  const size_t n = b.w.description().size();
  // keep is the number of bytes left. The layout is 24 header bytes, n bytes of description, its
  // checksum, then the weights, so 24 + n + 2 ends two bytes into the checksum.
  const struct {
    const char* name;
    size_t keep;
  } cuts[] = {
      {"inside the weights", whole.size() - 1},
      {"inside the description", 24 + n / 2},
      {"inside the description's checksum", 24 + n + 2},
      {"right after the header", 24},
  };
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.name);
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + cut.keep);
    {
      ReportCapture log;
      void* h = nullptr;
      EXPECT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                        zur_eredi::KestoDevice::CPU, 0, &h),
                1);
      EXPECT_EQ(h, nullptr);
      const auto& r = log.reports();
      ASSERT_GE(r.size(), 2u) << log.all();
      // The last two reports are compared by position: the failed read first, the load's general
      // report after it.
      EXPECT_NE(r[r.size() - 2].find("_buf + size * count <= _end was not true."),
                std::string::npos)
          << log.all();
      EXPECT_NE(r.back().find("read model error"), std::string::npos) << log.all();
      // The short read must be found by the read itself, not by a separate check of the bytes that
      // remain.
      EXPECT_FALSE(log.contains("bytes_left")) << log.all();
    }
    // A second capture for the file source, whose reads report in other words; the first one ended
    // with the block above.
    ReportCapture log;
    Loaded l = load_both(bytes);
    EXPECT_EQ(l.file_rc, 1);
    EXPECT_TRUE(log.contains("c == count was not true.")) << log.all();
    EXPECT_FALSE(log.contains("bytes_left")) << log.all();
  }
}

// A source of 16 to 23 bytes holds the size but not the reserved bytes:
// their short read is reported and not looked at, and the description's
// read then fails with a report of its own, before the load's.
TEST(ModelLoaderTest, SourcesWithoutTheReservedBytesReportTwoShortReads) {
  const auto whole = plain_model();
  // 16 bytes are just enough for the size and its sum, and 24 would complete the reserved bytes,
  // so the range covers every partial length of them.
  for (size_t keep = 16; keep < 24; ++keep) {
    SCOPED_TRACE(keep);
    const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + keep);
    ReportCapture log;
    Loaded l = load_both(bytes);
    EXPECT_EQ(l.file_rc, 1);
    EXPECT_EQ(l.memory_rc, 1);
    // The file is loaded before the memory, so its three reports come first: the reserved bytes,
    // the description, the load. Then the same three follow in the memory stream's words.
    const char* want[] = {"c == count was not true.",
                          "c == count was not true.",
                          "read model error",
                          "_buf + size * count <= _end was not true.",
                          "_buf + size * count <= _end was not true.",
                          "read model error"};
    const auto& r = log.reports();
    // The exact number matters: an additional report, or one left out, fails the test.
    ASSERT_EQ(r.size(), std::size(want)) << log.all();
    for (size_t i = 0; i < r.size(); ++i) EXPECT_NE(r[i].find(want[i]), std::string::npos) << i;
  }
}

TEST(ModelLoaderTest, BufferStreamBounds) {
  const uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  BufferStream s(block, sizeof(block));
  ReportCapture log;
  uint8_t out[8];
  // Three items of 2 bytes take the position to 6, so the next read of 3 would end at 9, past the
  // 8 bytes. A failed read leaves the position at 6.
  EXPECT_TRUE(s.fread(out, 2, 3));
  EXPECT_FALSE(s.fread(out, 1, 3));
  EXPECT_TRUE(log.contains("_buf + size * count <= _end was not true.")) << log.all();
  // The product of size and count does not fit 64 bits and wraps to 2^64 - 4, which added to the
  // position would seem to lie before the end. The read must be refused all the same.
  EXPECT_FALSE(s.fread(out, SIZE_MAX / 2, 4));
  // From 6, a step of -7 would lead to -1 and a step of 3 to 9. Both are refused without moving,
  // which the step of -6 back to 0 and the full read of 8 bytes then prove.
  EXPECT_FALSE(s.fseek_current(-7));
  EXPECT_TRUE(log.contains("_buf >= _start was not true.")) << log.all();
  EXPECT_FALSE(s.fseek_current(3));
  EXPECT_TRUE(log.contains("_buf <= _end was not true.")) << log.all();
  EXPECT_TRUE(s.fseek_current(-6));
  EXPECT_TRUE(s.fread(out, 1, 8));
  EXPECT_EQ(out[7], 8);
}

}  // namespace

namespace {

// The fuzzer's seeds (written by seqinfer_write_corpus) must load and become
// graphs, so that fuzzing starts past the header checks. The inputs that
// found faults ("fault_") are refused with a report.
TEST(ModelLoaderTest, FuzzSeedsLoadAndBuildGraphs) {
  const auto dir = std::filesystem::path(VELACORD_TEST_DATA) / "../../fuzz/corpus/model";
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // rfind with position 0 looks only at the start of the name, so this tests for the prefix.
    if (e.path().filename().string().rfind("fault_", 0) == 0) {
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
      seqinfer_test::ReportCapture log;
      void* h = nullptr;
      EXPECT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                        zur_eredi::KestoDevice::CPU, 0, &h),
                1)
          << e.path();
      EXPECT_TRUE(log.contains("read model error")) << e.path() << log.all();
      // Exactly two: the check that refuses the input and the load's general report.
      EXPECT_EQ(log.reports().size(), 2u) << e.path() << log.all();
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    seqinfer_test::ReportCapture log;
    void* h = nullptr;
    // An ASSERT, since the handle is used right after; the path in the message tells which seed
    // failed.
    ASSERT_EQ(zur_eredi::kesto_load_model_from_memory(bytes.data(), bytes.size(),
                                                      zur_eredi::KestoDevice::CPU, 0, &h),
              0)
        << e.path() << log.all();
    // Takes ownership at once, so the model is freed even when the graph cannot be built.
    seqinfer_test::ModelPtr m(static_cast<zur_eredi::mobile::Model*>(h));
    EXPECT_NE(seqinfer_test::make_graph(*m), nullptr) << e.path() << log.all();
    ++count;
  }
  // Guards against a corpus that is nearly empty, where the loop would pass without testing much.
  // The fault inputs are not counted.
  EXPECT_GE(count, 4);
}

}  // namespace
