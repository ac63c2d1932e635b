/*
 * Checks the storage under the engine's tensors, from raw buffers up to element counts, and the
 * error reporter through which refusals are told. A Tensor lays a shape and an element type over a
 * shared Buffer, and the helpers that turn it rewrite the values in place, so the tests look at
 * the values, the shape and the marks together. A ReportCapture takes the reports made while it is
 * in scope; without one they go to stderr.
 */
#include "seqinfer/core/tensor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "report_capture.h"
#include "seqinfer/core/error_reporter.h"

namespace {

using namespace zur_eredi::mobile;
using seqinfer_test::ReportCapture;

TEST(BufferTest, ResizeNeverShrinksAndGrowsAligned) {
  Buffer b(100);
  ASSERT_NE(b.ptr(), nullptr);
  // Asking for less succeeds and changes nothing, so the size stays 100 and is not the last size
  // asked for.
  EXPECT_TRUE(b.resize(0));
  EXPECT_EQ(b.size(), 100u);
  EXPECT_TRUE(b.resize(200));
  EXPECT_EQ(b.size(), 200u);
  EXPECT_GE(b.capacity(), 200u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.ptr()) % 32, 0u);
  // Gives up the memory but leaves the buffer usable: the next resize allocates afresh.
  b.temporary_free();
  EXPECT_EQ(b.ptr(), nullptr);
  EXPECT_EQ(b.size(), 0u);
  EXPECT_TRUE(b.resize(8));
  EXPECT_NE(b.ptr(), nullptr);
}

TEST(BufferTest, BorrowedBufferRefusesEveryReallocation) {
  // The first byte is 1, so a zero() that went through would show.
  char block[16] = {1};
  // Built over the caller's memory, which the buffer may neither replace, clear nor let go. resize
  // and commit say so by returning false, and all four calls report it.
  Buffer b(block, sizeof(block));
  ReportCapture log;
  EXPECT_FALSE(b.resize(32));
  EXPECT_FALSE(b.commit());
  b.zero();
  b.temporary_free();
  EXPECT_EQ(b.ptr(), block);
  EXPECT_EQ(block[0], 1);
  for (const char* op : {"resize", "commit", "zero", "temporary_free"})
    EXPECT_TRUE(log.contains(std::string("not malloc buffer, can not call ") + op)) << op;
}

TEST(ErrorReporterTest, FormatsThroughHookAndStderr) {
  {
    // The scope ends the capture, so the second half of the test reaches stderr.
    ReportCapture log;
    ErrorReporter::get()->report("a/b/c.ext", 7, "x");
    ASSERT_EQ(log.reports().size(), 1u);
    // The file after its last '/', and no blank between the line and the
    // message on the hook's path.
    EXPECT_EQ(log.reports()[0], "[FATAL] kesto_score c.ext:7x\n");
    std::string long_message(5000, 'm');
    KESTO_REPORT("%s", long_message.c_str());
    const std::string& r2 = log.reports()[1];
    // The hook's path cuts a long message: 4094 of the 5000 characters arrive. The stderr path
    // below keeps them all.
    EXPECT_EQ(std::count(r2.begin(), r2.end(), 'm'), 4094);
  }
  testing::internal::CaptureStderr();
  ErrorReporter::get()->report("a/b/c.ext", 7, "x");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FATAL] kesto_score c.ext:7 x\n");
  testing::internal::CaptureStderr();
  const int n = KESTO_REPORT("%s", std::string(5000, 'e').c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  // The count is that of the message alone, without the prefix and the line's end.
  EXPECT_EQ(n, 5000);
  EXPECT_NE(err.find(" " + std::string(5000, 'e') + "\n"), std::string::npos);
}

// The engine's own reports name their source as callers' logs know it: the
// path without the file name's extension, or the name a scope gives it.
TEST(ErrorReporterTest, EngineSourcesReportWithoutTheirExtension) {
  ReportCapture log;
  KESTO_REPORT("x");
  // Here the caller gives the source's name itself, already without an extension; only the part
  // after the last '/' is printed.
  ErrorReporter::get()->report_source("kesto/mobile/operators/crf_op", 3, "y");
  {
    // Scopes nest, and the innermost one for the reporting file wins, so the report is named
    // period_avg_op. The scope for elsewhere.cpp is the newest but names another file and must not
    // affect this one.
    const ScopedReportName outer(__FILE__, "mobile/operators/period_sum_op");
    const ScopedReportName inner(__FILE__, "mobile/operators/period_avg_op");
    const ScopedReportName other("elsewhere.cpp", "mobile/operators/clip_op");
    KESTO_REPORT("z");
  }
  // With the scopes closed, the file's own name is back.
  KESTO_REPORT("w");
  ASSERT_EQ(log.reports().size(), 4u);
  // Only the start is compared, since the line number after the colon moves with every edit.
  EXPECT_EQ(log.reports()[0].rfind("[FATAL] kesto_score tensor_test:", 0), 0u) << log.reports()[0];
  EXPECT_EQ(log.reports()[1], "[FATAL] kesto_score crf_op:3y\n");
  EXPECT_EQ(log.reports()[2].rfind("[FATAL] kesto_score period_avg_op:", 0), 0u) << log.all();
  EXPECT_EQ(log.reports()[3].rfind("[FATAL] kesto_score tensor_test:", 0), 0u) << log.all();
}

TEST(TensorTest, SizeofTable) {
  const std::pair<int, size_t> table[] = {{0, 0}, {1, 4},  {2, 4},  {3, 1}, {4, 1},
                                          {5, 0}, {11, 8}, {12, 0}, {17, 0}};
  // The table is kept in integers so that it can also ask for numbers that have no element size.
  // Those give 0 instead of failing.
  for (auto [t, n] : table) EXPECT_EQ(kesto_sizeof(static_cast<KestoDataType>(t)), n) << t;
}

TEST(TensorTest, CopiesCheckShapeAndPointers) {
  auto buf = std::make_shared<Buffer>(4 * 6);
  Tensor t(buf, Shape{2, 3}, KestoDataType::FLOAT32);
  std::vector<float> src(6);
  std::iota(src.begin(), src.end(), 1.0f);
  ReportCapture log;
  // Six elements as well, but the shapes must be equal, not just their counts.
  EXPECT_FALSE(copy_to_tensor(src.data(), &t, Shape{1, 2, 3}));
  EXPECT_TRUE(log.contains("shape == tensor->_shape"));
  EXPECT_FALSE(copy_to_tensor(nullptr, &t, Shape{2, 3}));
  EXPECT_TRUE(log.contains("ptr != nullptr"));
  ASSERT_TRUE(copy_to_tensor(src.data(), &t, Shape{2, 3}));
  std::vector<float> back(6);
  ASSERT_TRUE(copy_from_tensor(back.data(), &t, Shape{2, 3}));
  EXPECT_EQ(back, src);
  // The shape promises six values, but the buffer has no memory, so the copy must stop at the null
  // pointer.
  Tensor empty(std::make_shared<Buffer>(), Shape{2, 3}, KestoDataType::FLOAT32);
  EXPECT_FALSE(copy_from_tensor(back.data(), &empty, Shape{2, 3}));
  EXPECT_TRUE(log.contains("tensor->ptr() != nullptr"));
}

TEST(TensorTest, TransposeTensorOnceAndKeepsRawExtents) {
  auto buf = std::make_shared<Buffer>(4 * 6);
  Tensor t(buf, Shape{2, 3}, KestoDataType::FLOAT32);
  float* d = t.data<float>();
  for (int i = 0; i < 6; ++i) d[i] = static_cast<float>(i);
  ASSERT_TRUE(transpose_tensor(&t, true));
  EXPECT_EQ(t.size(0), 3);
  EXPECT_EQ(t.size(1), 2);
  // The raw extents keep the order from before the turn, while size() follows the turned shape.
  EXPECT_EQ(t.raw_height(), 2);
  EXPECT_EQ(t.raw_width(), 3);
  EXPECT_TRUE(t._transpose_mark);
  // The rows 0, 1, 2 and 3, 4, 5 become the rows 0, 3 and 1, 4 and 2, 5 in the same memory.
  const float want[] = {0, 3, 1, 4, 2, 5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], want[i]);
  // The tensor is already turned, so this call succeeds without moving values or clearing the
  // mark. A second turn would scramble the weights.
  ASSERT_TRUE(transpose_tensor(&t, false));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d[i], want[i]);
  EXPECT_TRUE(t._transpose_mark);
}

TEST(TensorTest, TransposeOfOtherKindsLeavesTensorUnchanged) {
  Tensor c(std::make_shared<Buffer>(8 * 6), Shape{2, 3}, KestoDataType::COMPLEX64);
  // The refusal has to come before the shape or the mark is touched; otherwise the values and the
  // dimensions would disagree.
  EXPECT_FALSE(transpose_tensor(&c, true));
  EXPECT_FALSE(c._is_transpose);
  EXPECT_EQ(c.size(0), 2);
  EXPECT_EQ(c.size(1), 3);
}

TEST(TensorTest, ScaleSitsBehindAlignedInt8Data) {
  // 3 x 5 bytes are 15, rounded up to 16 so that the scales start aligned; five float scales take
  // the other 20 bytes.
  Tensor t(std::make_shared<Buffer>(16 + 20), Shape{3, 5}, KestoDataType::INT8,
           KestoQuantizationType::KESTO_COL);
  auto s = t.scale();
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(s.data()) - t.data<uint8_t>(), 16);
  EXPECT_EQ(s.size(0), 5);
  // By column there is one scale for each of the 5 columns, by row one for each of the 3 rows.
  t._quantization_type = KestoQuantizationType::KESTO_ROW;
  EXPECT_EQ(t.scale().size(0), 3);
  // A quantization type that is neither gives a view without data, so a caller has to check the
  // pointer.
  t._quantization_type = static_cast<KestoQuantizationType>(3);
  EXPECT_EQ(t.scale().data(), nullptr);
}

TEST(TensorTest, ComplexOptimizeSplitsPlanes) {
  // 2 x 3 complex: element (i, j) = (10i + j, -(10i + j)).
  Tensor t(std::make_shared<Buffer>(8 * 6), Shape{2, 3}, KestoDataType::COMPLEX64);
  float* d = t.data<float>();
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      d[(i * 3 + j) * 2] = static_cast<float>(10 * i + j);
      d[(i * 3 + j) * 2 + 1] = -static_cast<float>(10 * i + j);
    }
  ASSERT_TRUE(tensor_complex_optimize(&t));
  // The six real parts come first, column by column: 0, 10, then 1, 11, then 2, 12. The six
  // imaginary parts follow in the same order. The input held each pair side by side.
  const float want[] = {0, 10, 1, 11, 2, 12, -0.0f, -10, -1, -11, -2, -12};
  for (int k = 0; k < 12; ++k) EXPECT_EQ(d[k], want[k]) << k;
  EXPECT_EQ(t.size(0), 3);
  EXPECT_TRUE(t._is_transpose);
}

TEST(TensorTest, ComplexOptimizeOfAnEmptyWeightOnlyTurnsTheShape) {
  // No rows but several columns: nothing to copy, the dimensions still swap.
  Tensor t(std::make_shared<Buffer>(8), Shape{0, 4}, KestoDataType::COMPLEX64);
  ASSERT_TRUE(tensor_complex_optimize(&t));
  EXPECT_EQ(t.size(0), 4);
  EXPECT_EQ(t.size(1), 0);
  EXPECT_TRUE(t._is_transpose);
}

TEST(TensorTest, ComplexOptimizeOfAVectorOnlyTurnsTheShape) {
  // One dimension: no second to split planes by, so no values move.
  Tensor t(std::make_shared<Buffer>(8 * 3), Shape{3}, KestoDataType::COMPLEX64);
  for (int k = 0; k < 6; ++k) t.data<float>()[k] = static_cast<float>(k);
  ASSERT_TRUE(tensor_complex_optimize(&t));
  EXPECT_TRUE(t._is_transpose);
  // Once turned, dimension 0 is read from the second dimension, which a vector lacks, so it is 0.
  EXPECT_EQ(t.size(0), 0);
  EXPECT_EQ(t.data<float>()[1], 1.0f);
}

TEST(TensorTest, TransposeRefusesAShapeWithoutStorage) {
  Tensor t(nullptr, Shape{2, 3}, KestoDataType::FLOAT32);
  EXPECT_FALSE(transpose_tensor(&t, true));
  // The mark stays clear, so the tensor is not taken for one already turned.
  EXPECT_FALSE(t._is_transpose);
  EXPECT_EQ(t.size(0), 2);
}

TEST(TensorTest, Sparse32ViewIsBoundedByTheBuffer) {
  // d0 = 2, d1 = 16: one block; n = 3 (count + two columns).
  const int32_t n = 3;
  // The layout in bytes: the count n in 4, a diagonal of 16 floats in 64, n = 3 indices in 12, and
  // two blocks of 16 floats in 128, 208 in all.
  std::vector<uint8_t> bytes(4 + 4 * 16 + 4 * 3 + 64 * 2);
  std::memcpy(bytes.data(), &n, 4);
  auto buf = std::make_shared<Buffer>(bytes.size());
  std::memcpy(buf->ptr(), bytes.data(), bytes.size());
  Tensor t(buf, Shape{2, 16}, KestoDataType::SPARSE32);
  auto v = t.as_sparse32();
  EXPECT_EQ(v.rows, 2);
  EXPECT_EQ(v.diag.size(0), 16);
  EXPECT_EQ(v.index.size(0), 3);
  EXPECT_EQ(v.values.size(0), 32);
  // One byte short of the 208. The count is still written, so the view fails for the buffer's
  // length and not for a bad count, and a null values pointer tells the caller.
  Tensor short_one(std::make_shared<Buffer>(bytes.size() - 1), Shape{2, 16},
                   KestoDataType::SPARSE32);
  std::memcpy(short_one.ptr(), &n, 4);
  EXPECT_EQ(short_one.as_sparse32().values.data(), nullptr);
}

}  // namespace

namespace {

// A product that no element type's byte size could hold is -1, never a
// wrapped count that a small buffer would seem to satisfy.
TEST(ShapeTest, CountRefusesProductsThatOverflow) {
  using zur_eredi::mobile::Shape;
  struct Case {
    Shape shape;
    int64_t count;
  };
  // The limit is a count whose size at 16 bytes an element fits in 63 bits: 2^58 gives 2^62 and
  // passes, 2^59 gives 2^63 and does not. The product 2^64 + 4 would wrap to 4, which a buffer of
  // four elements would satisfy. A shape without dimensions counts 0, not the 1 of an empty
  // product, and a negative extent is refused like an overflow.
  const Case cases[] = {
      {Shape{}, 0},
      {Shape{3, 0, INT32_MAX}, 0},
      {Shape{2, 3, 4}, 24},
      {Shape{INT32_MAX, 1 << 27}, int64_t{INT32_MAX} << 27},
      {Shape{INT32_MAX, INT32_MAX}, -1},           // 2^62: no room for its bytes
      {Shape{20, 5581, 8681, 49477, 384773}, -1},  // 2^64 + 4
      {Shape{65536, 65536, 65536, 65536}, -1},     // 2^64
      {Shape{INT32_MAX, INT32_MAX, INT32_MAX}, -1},
      {Shape{1 << 30, 1 << 28}, int64_t{1} << 58},
      {Shape{1 << 30, 1 << 29}, -1},  // 2^59 elements of 16 bytes: 2^63
      {Shape{4, -1}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.shape.count(), c.count) << c.shape._ndim << " dims, first " << c.shape._dims[0];
  }
}

}  // namespace
