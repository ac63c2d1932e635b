// State transfer and the single-input functions through the interface, on a
// model of two running sums (two states of one value each).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <numeric>
#include <vector>

#include "engine_fixture.h"
#include "kesto_instance.h"
#include "report_capture.h"
#include "seqinfer/api/kesto_score.h"

namespace seqinfer_test {
namespace {

using namespace zur_eredi;
using mobile::Graph;
using mobile::KestoDataType;
using mobile::Shape;

// Checks that the running state of a stream can leave an instance and come back, in the same
// instance or another, without changing later results. A small model is built in memory, loaded
// and run chunk by chunk through the C functions, while the tests also look into the graph behind
// the handle. State travels in two layouts: a bare run of values, and a syllable block that puts
// five integer cells ahead of the values. Tables of refused calls pair each call with the text it
// must report.
struct StateOptions {
  // Appends a second input, which becomes tensor 3 because x, c and y are added before it; the
  // direction check reads the tensor by that index.
  bool doa_input = false;
  // Shape written into the model for y. A last dimension of 0, as in {8, 0}, leaves the output
  // dimension unknown until a run.
  std::vector<int32_t> output_dims = {1, 1};
};

// x [T, 1] -> cusum -> c -> cusum -> y
std::vector<uint8_t> sum_model(const StateOptions& s) {
  ModelWriter w;
  for (int i = 0; i < 4; ++i) w.add_empty_buffer();
  const int x = w.add_tensor("x", {1, 1}, 1, 0);
  const int c = w.add_tensor("c", {1, 1}, 1, 1);
  const int y = w.add_tensor("y", s.output_dims, 1, 2);
  const std::vector<AttrSpec> attrs = {AttrSpec::Int("left_context", 0),
                                       AttrSpec::Int("right_context", 0),
                                       AttrSpec::Int("dim_context", 1)};
  // The second operator sums the running sums of the first: inputs 1, 2, 3 become 1, 3, 6 and then
  // 1, 4, 10.
  w.add_operator("sum1", "cusum", {x}, {c}, 0, attrs);
  w.add_operator("sum2", "cusum", {c}, {y}, 0, attrs);
  std::vector<int32_t> inputs = {x};
  if (s.doa_input) inputs.push_back(w.add_tensor("doa", {1, 1}, 1, 3));
  w.set_inputs(inputs);
  w.set_outputs({y});
  return w.build();
}

struct Sums : KestoInstance {
  explicit Sums(const StateOptions& s = {}) {
    const auto bytes = sum_model(s);
    load(bytes);
    create();
  }
  Graph& graph() const { return *static_cast<Graph*>(handle); }
  std::vector<float> chunk(const std::vector<float>& x, int32_t pos) {
    // The inputs passed here are positive, so no sum can be -1 and a row left unwritten shows up
    // in the comparison.
    std::vector<float> y(x.size(), -1);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(kesto_inference_stream_simple(handle, pos, x.data(), static_cast<int32_t>(x.size()),
                                            1, y.data()),
              KESTO_SUCCESS);
    return y;
  }
};

std::vector<float> concat(std::vector<std::vector<float>> parts) {
  std::vector<float> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Position 4 runs a whole input in one call; 0, 1 and 2 mark the first, middle and last chunk.
// Inputs 1 to 7 have the running sums 1, 3, 6, 10, 15, 21, 28, and summing those gives the
// expected 1, 4, 10, 20, 35, 56, 84.
TEST(KestoStateTest, ChunksEqualTheWholeAndMoveBetweenInstances) {
  const std::vector<float> x = {1, 2, 3, 4, 5, 6, 7};
  Sums whole;
  const auto all = whole.chunk(x, 4);
  EXPECT_EQ(all, (std::vector<float>{1, 4, 10, 20, 35, 56, 84}));
  Sums streamed;
  // The elements of a braced list are evaluated from left to right, so the chunks run in stream
  // order; plain function arguments would not guarantee that.
  const auto parts =
      concat({streamed.chunk({1, 2, 3}, 0), streamed.chunk({4, 5}, 1), streamed.chunk({6, 7}, 2)});
  EXPECT_EQ(parts, all);
  // The stream continues on another instance from the extern block.
  Sums first, second;
  // Leaves the two sums at 6 and 10, so an instance that takes them over turns the next input, 4,
  // into 10 and then 20.
  const auto a = first.chunk({1, 2, 3}, 0);
  int32_t n = 0;
  ASSERT_EQ(kesto_get_state_dim(first.handle, &n), KESTO_SUCCESS);
  ASSERT_EQ(n, 2);
  std::vector<float> block(n);
  ASSERT_EQ(kesto_store_state_to_extern(first.handle, block.data(), n), KESTO_SUCCESS);
  ASSERT_EQ(kesto_load_state_from_extern(second.handle, block.data(), n), KESTO_SUCCESS);
  EXPECT_EQ(concat({a, second.chunk({4, 5}, 1), second.chunk({6, 7}, 2)}), all);
  // The snapshot inside an instance returns to the stored point.
  ASSERT_EQ(kesto_store_state(first.handle), KESTO_SUCCESS);
  // From the stored sums 6 and 10, inputs 4 and 5 give 20 and 35. Without the load that follows,
  // the repeat would go on from 15 and 35 and give 54 and 78.
  const auto b = first.chunk({4, 5}, 1);
  ASSERT_EQ(kesto_load_state(first.handle), KESTO_SUCCESS);
  EXPECT_EQ(first.chunk({4, 5}, 1), b);
}

TEST(KestoStateTest, ExternBlockSizes) {
  Sums s;
  auto& g = s.graph();
  // States of [2, 3] and [4] elements beside the model's own two.
  g._state_tensors.clear();
  // With the list cleared, these two tensors are the whole state: 6 + 4 = 10 cells.
  for (const Shape& shape : {Shape{2, 3}, Shape{4}}) {
    auto t = std::make_unique<mobile::Tensor>(std::make_shared<mobile::Buffer>(), shape,
                                              KestoDataType::FLOAT32);
    t->_buffer->resize(4 * shape.count());
    g._state_tensors.push_back(std::move(t));
  }
  // The second tensor goes on counting where the first stops, so a block of 1 to 10 proves both
  // the order of the states and that nothing lies between them.
  std::iota(g._state_tensors[0]->data<float>(), g._state_tensors[0]->data<float>() + 6, 1.0f);
  std::iota(g._state_tensors[1]->data<float>(), g._state_tensors[1]->data<float>() + 4, 7.0f);
  int32_t n = 0;
  ASSERT_EQ(kesto_get_state_dim(s.handle, &n), KESTO_SUCCESS);
  EXPECT_EQ(n, 10);
  std::vector<float> block(10, 0);
  ASSERT_EQ(kesto_store_state_to_extern(s.handle, block.data(), 10), KESTO_SUCCESS);
  std::vector<float> want(10);
  std::iota(want.begin(), want.end(), 1.0f);
  EXPECT_EQ(block, want);
  ReportCapture log;
  EXPECT_EQ(kesto_store_state_to_extern(s.handle, block.data(), 9), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("state_dim not match size of states"));
  EXPECT_TRUE(log.contains("graph store_state_to_extern error"));
  EXPECT_EQ(kesto_load_state_from_extern(s.handle, block.data(), 0), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("state_dim <= 0"));
  EXPECT_EQ(kesto_load_state_from_extern(s.handle, nullptr, 10), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("state is nullptr"));
}

// The header cells of a syllable block are integers kept bit for bit in float storage, so they are
// copied and not converted. A cast would read the bits of 20 as a tiny float and return 0.
int32_t cell(const std::vector<float>& b, int i) {
  int32_t v;
  std::memcpy(&v, &b[i], 4);
  return v;
}
void set_cell(std::vector<float>& b, int i, int32_t v) { std::memcpy(&b[i], &v, 4); }

TEST(KestoStateTest, SyllableBlockParksAStream) {
  Sums s;
  int32_t n = 0;
  ASSERT_EQ(kesto_syllable2word_get_state_dim(s.handle, &n), KESTO_SUCCESS);
  // Five header cells plus one for each running sum. The header holds the frame count, then two
  // dimensions for each of the two states.
  ASSERT_EQ(n, 7);
  const std::vector<float> ten(10, 1.0f);
  std::vector<float> y(10);
  int32_t rows = 0;
  ASSERT_EQ(kesto_syllable2word_inference_stream(s.handle, 0, ten.data(), 10, 1, y.data(), &rows),
            KESTO_SUCCESS);
  ASSERT_EQ(kesto_syllable2word_inference_stream(s.handle, 1, ten.data(), 10, 1, y.data(), &rows),
            KESTO_SUCCESS);
  EXPECT_EQ(rows, 10);
  std::vector<float> block(7);
  ASSERT_EQ(kesto_syllable2word_store_state(s.handle, block.data(), 7), KESTO_SUCCESS);
  EXPECT_EQ(cell(block, 0), 20);
  EXPECT_EQ(cell(block, 1), 1);
  EXPECT_EQ(cell(block, 4), 1);
  EXPECT_EQ(block[5], 20.0f);   // the first running sum
  EXPECT_EQ(block[6], 210.0f);  // the sum of sums 1 + ... + 20
  Sums other;
  ASSERT_EQ(kesto_syllable2word_load_state(other.handle, block.data(), 7), KESTO_SUCCESS);
  EXPECT_EQ(other.graph()._stream_frames, 20);
  // One more 1 makes the first sum 21 and the second 210 + 21 = 231; an instance without the
  // loaded state would give 1.
  ASSERT_EQ(
      kesto_syllable2word_inference_stream(other.handle, 2, ten.data(), 1, 1, y.data(), &rows),
      KESTO_SUCCESS);
  EXPECT_EQ(y[0], 21.0f + 210.0f);
  // START_END restarts the frame count.
  ASSERT_EQ(
      kesto_syllable2word_inference_stream(other.handle, 3, ten.data(), 2, 1, y.data(), &rows),
      KESTO_SUCCESS);
  EXPECT_EQ(other.graph()._stream_frames, 2);
  // A parked stream of any length comes back: 2^25 + 1 frames counted.
  set_cell(block, 0, (1 << 25) + 1);
  // A float has 24 significant bits and would round 2^25 + 1 to 2^25, so this count survives only
  // if it is carried as an integer.
  ASSERT_EQ(kesto_syllable2word_load_state(other.handle, block.data(), 7), KESTO_SUCCESS);
  EXPECT_EQ(other.graph()._stream_frames, (1 << 25) + 1);
  ASSERT_EQ(
      kesto_syllable2word_inference_stream(other.handle, 1, ten.data(), 1, 1, y.data(), &rows),
      KESTO_SUCCESS);
  EXPECT_EQ(other.graph()._stream_frames, (1 << 25) + 2);
}

TEST(KestoStateTest, SyllableStatesOfAnyRank) {
  Sums s;
  auto& g = s.graph();
  const auto set_states = [&](std::initializer_list<Shape> shapes, KestoDataType type) {
    g._state_tensors.clear();
    for (const Shape& shape : shapes) {
      auto t = std::make_unique<mobile::Tensor>(std::make_shared<mobile::Buffer>(), shape, type);
      t->_buffer->resize(4 * shape.count());
      g._state_tensors.push_back(std::move(t));
    }
  };
  set_states({Shape{3}, Shape{1, 2, 2}}, KestoDataType::FLOAT32);
  std::iota(g._state_tensors[0]->data<float>(), g._state_tensors[0]->data<float>() + 3, 1.0f);
  std::iota(g._state_tensors[1]->data<float>(), g._state_tensors[1]->data<float>() + 4, 4.0f);
  int32_t n = 0;
  ASSERT_EQ(kesto_syllable2word_get_state_dim(s.handle, &n), KESTO_SUCCESS);
  EXPECT_EQ(n, 5 + 3 + 4);
  std::vector<float> block(12, -1);
  ASSERT_EQ(kesto_syllable2word_store_state(s.handle, block.data(), 12), KESTO_SUCCESS);
  // The first two dimensions of each, a vector's second being none.
  EXPECT_EQ(cell(block, 1), 3);
  EXPECT_EQ(cell(block, 2), 0);
  EXPECT_EQ(cell(block, 3), 1);
  // The header keeps only the 1 and 2 of [1, 2, 2], while all four values of that state still
  // follow it.
  EXPECT_EQ(cell(block, 4), 2);
  EXPECT_EQ(std::vector<float>(block.begin() + 5, block.end()),
            (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
  // Loading gives both states the block's two-dimensional shapes.
  std::vector<float> two(5 + 4 + 2, 0.5f);
  // Frame count 3, then the shapes [2, 2] and [2, 1]. Their first dimensions agree, as a load
  // requires, and 5 + 4 + 2 = 11 is the size passed.
  set_cell(two, 0, 3);
  set_cell(two, 1, 2);
  set_cell(two, 2, 2);
  set_cell(two, 3, 2);
  set_cell(two, 4, 1);
  ASSERT_EQ(kesto_syllable2word_load_state(s.handle, two.data(), 11), KESTO_SUCCESS);
  EXPECT_EQ(g._state_tensors[0]->_shape, (Shape{2, 2}));
  EXPECT_EQ(g._state_tensors[1]->_shape, (Shape{2, 1}));
  EXPECT_EQ(g._state_tensors[1]->data<float>()[1], 0.5f);
  // Cells are copied as floats: other types are refused, but still counted.
  set_states({Shape{3}, Shape{1, 2, 2}}, KestoDataType::INT8);
  ASSERT_EQ(kesto_syllable2word_get_state_dim(s.handle, &n), KESTO_SUCCESS);
  EXPECT_EQ(n, 12);
  ReportCapture log;
  EXPECT_EQ(kesto_syllable2word_store_state(s.handle, block.data(), 12), KESTO_FAILURE);
  EXPECT_TRUE(log.contains("syllable states must be float")) << log.all();
}

TEST(KestoStateTest, RefusedSyllableBlocks) {
  Sums s;
  // A well-formed block: 0 frames, two [1, 1] states and two zero sums. Blocks made by the lambda
  // below differ from it in one cell, so that cell is the cause of the refusal.
  std::vector<float> good(7, 0.0f);
  for (int i = 1; i <= 4; ++i) set_cell(good, i, 1);
  auto with = [&](int i, int32_t v) {
    auto b = good;
    set_cell(b, i, v);
    return b;
  };
  const auto negative = with(0, -1);
  // The first state becomes [1, 2], so the header asks for 5 + 2 + 1 = 8 cells while 7 are passed.
  const auto wrong_size = with(2, 2);
  // States [3, 1] and [4, 1] need 5 + 3 + 4 = 12 cells, exactly the size passed, so what is left
  // to refuse is the unequal first dimensions.
  auto delays = std::vector<float>(12, 0.0f);
  set_cell(delays, 1, 3);
  set_cell(delays, 2, 1);
  set_cell(delays, 3, 4);
  set_cell(delays, 4, 1);
  // 2^30 rows of 4 bytes make 2^32 bytes, which is 0 in 32-bit arithmetic; the load has to refuse
  // the shape even so.
  const auto huge = with(1, 0x40000000);
  std::vector<float> y(4), short_block(6);
  int32_t rows;
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"no block", [&] { return kesto_syllable2word_load_state(s.handle, nullptr, 7); },
       "state is nullptr"},
      {"negative frames",
       [&] { return kesto_syllable2word_load_state(s.handle, negative.data(), 7); },
       "error in state, cur_frames smaller than 0, wrong state_ptr || state has been edited"},
      {"size", [&] { return kesto_syllable2word_load_state(s.handle, wrong_size.data(), 7); },
       "error in state, data format is wrong"},
      {"huge shape", [&] { return kesto_syllable2word_load_state(s.handle, huge.data(), 7); },
       "error in state, data format is wrong"},
      {"short header", [&] { return kesto_syllable2word_load_state(s.handle, good.data(), 3); },
       "error in state, data format is wrong"},
      {"delays", [&] { return kesto_syllable2word_load_state(s.handle, delays.data(), 12); },
       "error in state, two time_delay is not same"},
      {"short store",
       [&] { return kesto_syllable2word_store_state(s.handle, short_block.data(), 6); },
       "state block of 6 cells, need 7"},
      {"position 4",
       [&] {
         // Position 4, which kesto_inference_stream_simple takes for a whole input, is not valid
         // in this function, where 3 starts and ends a stream.
         return kesto_syllable2word_inference_stream(s.handle, 4, y.data(), 1, 1, y.data(), &rows);
       },
       "input_stream_pos is invalid"},
      {"width",
       [&] {
         return kesto_syllable2word_inference_stream(s.handle, 0, y.data(), 1, 2, y.data(), &rows);
       },
       "feat shape error"},
  };
  // The capture is new for each case, so a report left by one call cannot satisfy the next.
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  EXPECT_EQ(s.graph()._stream_frames, 0);
  // A stream parked at INT32_MAX - 2 frames takes no 10 more: the count
  // would pass int32. The chunk is refused before it runs: nothing is
  // written and the parked block is unchanged.
  Sums far;
  const auto parked = with(0, INT32_MAX - 2);
  ASSERT_EQ(kesto_syllable2word_load_state(far.handle, parked.data(), 7), KESTO_SUCCESS);
  ReportCapture log;
  const std::vector<float> ten(10, 1.0f);
  std::vector<float> out(10, -7.0f);
  EXPECT_EQ(kesto_syllable2word_inference_stream(far.handle, 1, ten.data(), 10, 1, out.data(), &rows),
            KESTO_FAILURE);
  EXPECT_TRUE(log.contains("stream too long")) << log.all();
  EXPECT_EQ(out, std::vector<float>(10, -7.0f));
  std::vector<float> kept(7);
  ASSERT_EQ(kesto_syllable2word_store_state(far.handle, kept.data(), 7), KESTO_SUCCESS);
  // Compared as integers because INT32_MAX - 2 has the bits of a float NaN, and a NaN is not equal
  // even to itself.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(cell(kept, i), cell(parked, i)) << i;
}

TEST(KestoStateTest, SingleInputFunctions) {
  Sums s;
  StateOptions doa;
  doa.doa_input = true;
  Sums two(doa);
  StateOptions unpacked;
  unpacked.output_dims = {8, 0};
  Sums packed(unpacked);
  std::vector<float> x = {1, 2}, y(2);
  int32_t dim = -1;
  ASSERT_EQ(kesto_get_input_dim_simple(s.handle, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 1);
  ASSERT_EQ(kesto_get_output_dim_simple(s.handle, &dim), KESTO_SUCCESS);
  EXPECT_EQ(dim, 1);
  ASSERT_EQ(kesto_inference_simple(s.handle, x.data(), 2, 1, y.data()), KESTO_SUCCESS);
  EXPECT_EQ(y, (std::vector<float>{1, 4}));
  // With a null handle, position 5 reports the position and position 4 reports the handle, which
  // fixes the order of the two checks.
  const struct {
    const char* name;
    std::function<KestoStatus()> call;
    const char* report;
  } cases[] = {
      {"width", [&] { return kesto_inference_simple(s.handle, x.data(), 1, 2, y.data()); },
       "feat_width is error 1 vs 2"},
      {"position 5 before the handle",
       [&] { return kesto_inference_stream_simple(nullptr, 5, x.data(), 1, 1, y.data()); },
       "input_stream_pos is invalid"},
      {"no handle",
       [&] { return kesto_inference_stream_simple(nullptr, 4, x.data(), 1, 1, y.data()); },
       "handle is nullptr"},
      {"doa not set",
       [&] { return kesto_inference_stream_simple(two.handle, 4, x.data(), 1, 1, y.data()); },
       "doa info not set"},
      {"output dim not packed", [&] { return kesto_get_output_dim_simple(packed.handle, &dim); },
       "output dim not packed in model, you can get output dim after inference"},
      {"no dim out", [&] { return kesto_get_input_dim_simple(s.handle, nullptr); },
       "invalid input_dim"},
  };
  for (const auto& c : cases) {
    ReportCapture log;
    EXPECT_EQ(c.call(), KESTO_FAILURE) << c.name;
    EXPECT_TRUE(log.contains(c.report)) << c.name << ": " << log.all();
  }
  // With the direction set, the second input carries it.
  two.graph()._doa = 0.25f;
  ASSERT_EQ(kesto_inference_stream_simple(two.handle, 4, x.data(), 2, 1, y.data()), KESTO_SUCCESS);
  EXPECT_EQ(two.graph()._tensors[3]->data<float>()[0], 0.25f);
  // A direction of exactly 0 counts as none: the model has one input too many.
  two.graph()._doa = 0.0f;
  {
    ReportCapture log;
    EXPECT_EQ(kesto_inference_stream_simple(two.handle, 4, x.data(), 2, 1, y.data()),
              KESTO_FAILURE);
    EXPECT_TRUE(log.reported("not only one input")) << log.all();
  }
  // A failed run leaves its own report and marks the spot on standard output only.
  ReportCapture log;
  testing::internal::CaptureStdout();
  EXPECT_EQ(kesto_inference_simple(s.handle, x.data(), 0, 1, y.data()), KESTO_FAILURE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "inference\n");
  EXPECT_FALSE(log.reported("inference")) << log.all();
  // The check above would also pass on an empty log, so this one makes sure that the failure was
  // reported at all.
  EXPECT_FALSE(log.reports().empty());
}

}  // namespace
}  // namespace seqinfer_test
