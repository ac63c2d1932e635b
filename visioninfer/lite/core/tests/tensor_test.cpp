/*
 * Exercises shapes, host memory and tensors, above all who owns a block and when it is replaced.
 * Resize changes the shape alone; mutable_data then makes sure that the memory fits, and may move
 * the tensor to a new block. Slices, copies and ShareDataWith share one buffer through a byte
 * offset, so the tests check that a write or a reallocation through one tensor leaves the others
 * intact. Sizes are chosen at the edges, where products overflow or an allocation fails.
 */
#include "visioninfer/lite/core/tensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <limits>

#include <sanitizer/lsan_interface.h>

// An allocation the machine cannot give answers null here, as it does
// outside the sanitizer.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace varsok::lite {
namespace {

// Reads numel() elements from the typed pointer, which includes the offset, so it gives a view's
// own rows. The tensor must already hold that many floats.
std::vector<float> FloatValues(const TensorLite& t) {
  const float* data = t.data<float>();
  return std::vector<float>(data, data + t.numel());
}

TEST(DDimLiteTest, CountSliceFlattenAndText) {
  const DDimLite scalar;
  EXPECT_EQ(scalar.production(), 1);
  EXPECT_EQ(scalar.repr(), "{}");
  EXPECT_EQ(DDimLite({5}).repr(), "{5}");
  EXPECT_EQ(DDimLite({1, 3, 224, 224}).repr(), "{1,3,224,224}");

  const DDimLite d({2, 3, 4});
  struct Range {
    int start, end;
    int64_t count;
    std::vector<int64_t> slice;
  };
  // Bounds are clamped to 0..3 first: {-4,100} becomes the whole shape, 24, and {-1,0} becomes the
  // empty range at 0. An empty range has product 1, a reversed one such as {3,1} counts 0, and
  // both slice to nothing.
  const Range ranges[] = {
      {2, 2, 1, {}},      {3, 1, 0, {}},  {-4, 100, 24, {2, 3, 4}}, {0, 1, 2, {2}},
      {1, 3, 12, {3, 4}}, {2, 3, 4, {4}}, {-1, 0, 1, {}},           {3, 3, 1, {}},
  };
  for (const auto& r : ranges) {
    EXPECT_EQ(d.count(r.start, r.end), r.count) << r.start << "," << r.end;
    EXPECT_EQ(d.Slice(r.start, r.end), r.slice) << r.start << "," << r.end;
  }
  // The first number is the product of the dimensions before the split, the second that of the
  // rest; a side without dimensions is 1.
  EXPECT_EQ(d.Flatten2D(0), (std::vector<int64_t>{1, 24}));
  EXPECT_EQ(d.Flatten2D(1), (std::vector<int64_t>{2, 12}));
  EXPECT_EQ(d.Flatten2D(3), (std::vector<int64_t>{24, 1}));
}

TEST(DDimLiteTest, ProductsThatDoNotFitThrow) {
  constexpr int64_t kBig = int64_t{1} << 32;
  struct Case {
    std::vector<int64_t> dims;
    bool fits;
    int64_t product;
  };
  // With kBig = 2^32, the first product is 2^63 - 2^32 and fits, the second is 2^63, one past the
  // maximum, and the third is -2^63, which is exactly the minimum. The fourth reaches that minimum
  // and overflows on the last factor, so each multiplication needs the check. A leading 0 keeps
  // the product at 0, although the other two factors alone would not fit.
  const Case cases[] = {
      {{kBig, kBig / 2 - 1}, true, kBig * (kBig / 2 - 1)},
      {{kBig, kBig / 2}, false, 0},
      {{kBig, -kBig / 2}, true, std::numeric_limits<int64_t>::min()},
      {{-kBig, kBig / 2, 2}, false, 0},
      {{3, std::numeric_limits<int64_t>::max() / 2}, false, 0},
      {{0, kBig, kBig}, true, 0},
  };
  for (const auto& c : cases) {
    const DDimLite d(c.dims);
    if (c.fits) {
      EXPECT_EQ(d.production(), c.product) << d.repr();
    } else {
      EXPECT_THROW(d.production(), std::exception) << d.repr();
      EXPECT_THROW(d.Flatten2D(0), std::exception) << d.repr();
    }
  }
  // The tensor's element count is the shape's product.
  TensorLite t;
  // Resize accepts the shape without multiplying it out; the error comes when the count is asked
  // for.
  t.Resize({kBig, kBig});
  EXPECT_THROW(t.numel(), std::exception);
}

TEST(HostMemoryTest, BlocksAre64ByteAlignedAndCopiesCheckPointers) {
  for (size_t n : {0u, 1u, 63u, 64u, 1000u}) {
    void* p = TargetWrapperHost::Malloc(n);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u) << n;
    std::memset(p, 0xAB, n);  // the whole request is usable
    TargetWrapperHost::Free(p);
  }
  TargetWrapperHost::Free(nullptr);
  // Adding 11 to this size would already wrap round to 0, so a request this large must fail
  // instead of turning into a small block.
  EXPECT_THROW(TargetWrapperHost::Malloc(std::numeric_limits<size_t>::max() - 10), std::exception);

  // Null pointers are accepted when there are 0 bytes to copy; with a single byte a null source
  // throws.
  TargetWrapperHost::MemcpySync(nullptr, nullptr, 0, IoDirection::HostToHost);
  char byte = 0;
  EXPECT_THROW(TargetWrapperHost::MemcpySync(&byte, nullptr, 1, IoDirection::HostToHost),
               std::exception);
  // Targets without an allocator here are refused by each of the three calls. For TargetFree this
  // holds even when the pointer is null.
  EXPECT_THROW(TargetMalloc(TargetType::kCUDA, 8), std::exception);
  EXPECT_THROW(TargetFree(TargetType::kAny, nullptr), std::exception);
  EXPECT_THROW(TargetCopy(TargetType::kUnk, &byte, &byte, 1), std::exception);
}

// An empty tensor moved to another target holds a block of 0 bytes, which
// goes with the tensor like any other.
TEST(TensorLiteTest, AnEmptyBlockIsReleasedWithItsTensor) {
  {
    TensorLite t;
    t.Resize({2, 0});
    t.mutable_data<float>(TargetType::kX86);
    // A block of 0 bytes still has an address, so a null test does not tell that it is empty and
    // it has to be freed all the same.
    EXPECT_NE(t.buffer()->data(), nullptr);
    EXPECT_EQ(t.buffer()->space(), 0u);
    TensorLite twice;
    twice.Resize({0});
    twice.mutable_data<float>(TargetType::kX86);
    // Changing the target replaces the first empty block by a second one. Both must be released,
    // the first at this call and the second with the tensor.
    twice.mutable_data<float>(TargetType::kARM);
  }
  // Runs after the tensors have gone out of scope; the result is nonzero if the sanitizer finds
  // leaked memory.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

TEST(TensorLiteTest, TypedAccessReallocatesOnlyWhenTheBlockIsTooSmall) {
  TensorLite t;
  EXPECT_EQ(t.precision(), PrecisionType::kUnk);
  t.Resize({2, 3});
  float* first = t.mutable_data<float>();
  EXPECT_EQ(t.precision(), PrecisionType::kFloat);
  EXPECT_EQ(t.memory_size(), 24u);
  t.Resize({3, 2});
  EXPECT_EQ(t.mutable_data<float>(), first);  // same element count: same memory
  t.Resize({1, 3});
  EXPECT_EQ(t.mutable_data<float>(), first);  // fewer elements: same memory

  TensorLite bytes;
  bytes.Resize({4});
  // Points into the 4-byte block that the float access below replaces, so it must not be read
  // after that.
  int8_t* small = bytes.mutable_data<int8_t>();
  EXPECT_EQ(bytes.precision(), PrecisionType::kInt8);
  EXPECT_EQ(bytes.buffer()->space(), 4u);
  bytes.mutable_data<float>();  // 16 bytes do not fit in 4
  EXPECT_EQ(bytes.buffer()->space(), 16u);
  (void)small;

  TensorLite halves;
  halves.Resize({3});
  halves.mutable_data<uint16_t>();
  // uint16_t maps to no precision, so the element type is not recorded, but the byte size is
  // right: 3 * 2 = 6.
  EXPECT_EQ(halves.precision(), PrecisionType::kUnk);
  EXPECT_EQ(halves.memory_size(), 6u);
}

TEST(TensorLiteTest, ByteSizesThatCannotBeRepresentedFail) {
  struct Case {
    std::vector<int64_t> dims;
  };
  // Two negative counts (-1 and 2 * -3 = -6), a count that fits but overflows when multiplied by 4
  // bytes, and a product of 2^63 that does not fit itself.
  const Case cases[] = {{{-1}},
                        {{2, -3}},
                        {{std::numeric_limits<int64_t>::max()}},
                        {{int64_t{1} << 32, int64_t{1} << 31}}};
  for (const auto& c : cases) {
    TensorLite t;
    t.Resize(c.dims);
    EXPECT_THROW(t.mutable_data<float>(), std::exception) << DDimLite(c.dims).repr();
    // The size is rejected before memory is requested, so the tensor still has no block.
    EXPECT_EQ(t.buffer()->data(), nullptr);
  }
}

// A block the machine cannot give fails the access; the tensor then holds
// no bytes and claims none, its old block having gone first.
TEST(TensorLiteTest, AnAllocationThatFailsLeavesNoBytesClaimed) {
  TensorLite t;
  t.Resize({8});
  t.mutable_data<float>();
  ASSERT_EQ(t.memory_size(), 32u);
  // 2^50 floats are 2^52 bytes. That number can be represented, so the request passes the size
  // checks and fails in the allocator, a different path from the test above.
  t.Resize({int64_t{1} << 40, int64_t{1} << 10});
  EXPECT_THROW(t.mutable_data<float>(), std::exception);
  EXPECT_EQ(t.memory_size(), 0u);
  EXPECT_FALSE(t.IsInitialized());
  // The untyped access takes bytes, so this asks for the same 2^52 and must clean up in the same
  // way.
  EXPECT_THROW(t.mutable_data(size_t{1} << 52), std::exception);
  EXPECT_EQ(t.memory_size(), 0u);
  // It can be given a block again.
  t.Resize({2});
  EXPECT_NE(t.mutable_data<float>(), nullptr);
  EXPECT_EQ(t.memory_size(), 8u);
}

TEST(TensorLiteTest, SliceSharesTheBufferAtAnOffset) {
  TensorLite t;
  t.Resize({4, 5});
  float* data = t.mutable_data<float>();
  for (int i = 0; i < 20; ++i) data[i] = static_cast<float>(i);

  // Rows 1 and 2 start after one row of 5 floats, which is 20 bytes. The slice shares the memory
  // but has no precision and claims no bytes until it is given them, as the next checks show.
  TensorLite rows = t.Slice<float>(1, 3);
  EXPECT_EQ(rows.dims(), DDimLite({2, 5}));
  EXPECT_EQ(rows.buffer(), t.buffer());
  EXPECT_EQ(rows.offset(), t.offset() + 20);
  EXPECT_EQ(rows.data<float>()[0], 5.0f);
  EXPECT_EQ(rows.precision(), PrecisionType::kUnk);
  EXPECT_EQ(rows.memory_size(), 0u);

  // Offsets add up for a slice of a slice: 20 + 1 * 5 * 4 = 40 bytes, hence element 10 of the
  // original.
  TensorLite inner = rows.Slice<float>(1, 2);
  EXPECT_EQ(inner.offset(), 40u);
  EXPECT_EQ(inner.data<float>()[0], 10.0f);

  TensorLite longs;
  longs.Resize({3, 2});
  longs.mutable_data<int64_t>();
  // Two rows of two 8-byte values: 2 * 2 * 8 = 32.
  EXPECT_EQ(longs.Slice<int64_t>(2, 3).offset(), 32u);

  TensorLite single;
  single.Resize({1, 7});
  single.mutable_data<float>();
  // When the first dimension is 1 the slice is the whole tensor, and here the precision is kept,
  // unlike in the general case.
  TensorLite same = single.Slice<float>(0, 1);
  EXPECT_EQ(same.dims(), single.dims());
  EXPECT_EQ(same.offset(), single.offset());
  EXPECT_EQ(same.precision(), PrecisionType::kFloat);

  // A negative start, an end beyond the 4 rows, an empty range and a reversed one; slices must
  // hold at least one row.
  for (auto [b, e] : {std::pair{-1, 2}, {0, 5}, {2, 2}, {3, 1}}) {
    EXPECT_THROW(t.Slice<float>(b, e), std::exception) << b << "," << e;
  }
}

TEST(TensorLiteTest, TypedAccessOnAViewAddsTheOffsetAndRawAccessDoesNot) {
  TensorLite t;
  t.Resize({4, 5});
  float* base = t.mutable_data<float>();
  TensorLite rows = t.Slice<float>(2, 4);
  EXPECT_EQ(rows.mutable_data<float>(), base + 10);  // 40 + 40 bytes fit in 80
  EXPECT_EQ(rows.buffer(), t.buffer());
  // The untyped overload returns the start of the block, ignoring the view's offset of 40. Writing
  // through it would change the parent's first rows.
  EXPECT_EQ(rows.mutable_data(8), static_cast<void*>(base));
}

TEST(TensorLiteTest, TypedAccessOnAViewNeedsRoomPastTheOffset) {
  TensorLite t;
  t.Resize({4, 5});
  t.mutable_data<float>();
  TensorLite rows = t.Slice<float>(3, 4);  // offset 60, 20 bytes left
  rows.Resize({2, 5});                     // 40 bytes past offset 60 overrun the block
  float* p = rows.mutable_data<float>();
  EXPECT_NE(rows.buffer(), nullptr);
  // The view needs 60 + 40 = 100 bytes and the shared block has 80. Comparing the 40 bytes with
  // the whole block would wrongly find room, so the offset has to be part of the test.
  EXPECT_GE(rows.buffer()->space(), rows.offset() + 40);
  p[9] = 1.0f;  // in bounds of the new block
}

TEST(TensorLiteTest, ShareDataWithMakesAView) {
  TensorLite a;
  a.Resize({2, 2});
  a.mutable_data<int32_t>()[3] = 7;
  TensorLite b;
  b.set_persistable(true);
  b.ShareDataWith(a);
  EXPECT_EQ(b.buffer(), a.buffer());
  EXPECT_EQ(b.dims(), a.dims());
  EXPECT_EQ(b.precision(), PrecisionType::kInt32);
  EXPECT_EQ(b.memory_size(), 16u);
  // Persistable belongs to the tensor and not to the shared memory, so the flag set before sharing
  // survives.
  EXPECT_TRUE(b.persistable());
  EXPECT_EQ(b.data<int32_t>()[3], 7);
}

TEST(TensorLiteTest, CopyDataFromCopiesFromTheSourceFirstElement) {
  TensorLite t;
  t.Resize({4, 5});
  float* data = t.mutable_data<float>();
  for (int i = 0; i < 20; ++i) data[i] = static_cast<float>(i);
  TensorLite rows = t.Slice<float>(2, 4);
  // A slice starts with no precision and 0 bytes claimed. These two calls give it float and 40
  // bytes, so that there is something to copy; the block stays, since 40 + 40 bytes fit in 80.
  rows.set_precision(PrecisionType::kFloat);
  rows.mutable_data<float>();  // memory size 40

  TensorLite copy;
  copy.CopyDataFrom(rows);
  EXPECT_NE(copy.buffer(), t.buffer());
  // The copy starts at the beginning of its own block. The source's offset is used for reading and
  // is not carried over.
  EXPECT_EQ(copy.offset(), 0u);
  EXPECT_EQ(copy.dims(), DDimLite({2, 5}));
  EXPECT_EQ(copy.memory_size(), 40u);
  EXPECT_EQ(copy.data<float>()[0], 10.0f);
  EXPECT_EQ(copy.data<float>()[9], 19.0f);

  // A block large enough is kept and written into.
  TensorLite big;
  // 400 bytes are more than the 40 needed, and no other tensor shares the block, so the pointer
  // stays the same.
  big.Resize({100});
  float* kept = big.mutable_data<float>();
  big.CopyDataFrom(rows);
  EXPECT_EQ(big.data<float>(), kept);
  EXPECT_EQ(kept[0], 10.0f);
}

TEST(TensorLiteTest, CopyDataFromIntoAViewLeavesTheViewedTensorAlone) {
  TensorLite parent;
  parent.Resize({4, 2});
  float* rows = parent.mutable_data<float>();
  for (int i = 0; i < 8; ++i) rows[i] = static_cast<float>(i);
  TensorLite source;
  source.Resize({2, 2});
  float* values = source.mutable_data<float>();
  for (int i = 0; i < 4; ++i) values[i] = 100.0f + static_cast<float>(i);

  TensorLite view = parent.Slice<float>(2, 4);
  view.CopyDataFrom(source);
  // The view leaves the shared block and takes one of its own, even though the 16 bytes would have
  // fitted behind its offset.
  EXPECT_NE(view.buffer(), parent.buffer());
  EXPECT_EQ(view.offset(), 0u);
  EXPECT_EQ(FloatValues(view), (std::vector<float>{100, 101, 102, 103}));
  // The parent's rows, those before the view's included, keep their values.
  EXPECT_EQ(FloatValues(parent), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));

  // A tensor viewed by another keeps the viewer's bytes as they were.
  TensorLite viewer;
  viewer.ShareDataWith(parent);
  // The same holds the other way round: parent has offset 0 and room enough, but viewer shares the
  // block, so parent moves to a new one.
  parent.CopyDataFrom(source);
  EXPECT_EQ(FloatValues(parent), (std::vector<float>{100, 101, 102, 103}));
  EXPECT_EQ(viewer.data<float>()[0], 0.0f);

  // Copying from a tensor that shares this block reads the source's rows.
  TensorLite whole;
  whole.Resize({3, 2});
  float* w = whole.mutable_data<float>();
  for (int i = 0; i < 6; ++i) w[i] = static_cast<float>(i);
  // Rows 1 and 2, starting 8 bytes in, hold 2 to 5. They lie in the block that whole is about to
  // give up, so it must stay alive until the values have been read.
  TensorLite tail = whole.Slice<float>(1, 3);
  tail.set_precision(PrecisionType::kFloat);
  tail.mutable_data<float>();
  whole.CopyDataFrom(tail);
  EXPECT_EQ(FloatValues(whole), (std::vector<float>{2, 3, 4, 5}));
}

TEST(TensorLiteTest, LentMemoryIsNeverReplaced) {
  float lent[4] = {1, 2, 3, 4};
  // The buffer wraps an array on the stack that it does not own. The tensor may use the memory but
  // must not swap it for a larger block, because the lender would then not see what is written.
  auto buffer = std::make_shared<Buffer>(lent, TargetType::kHost, sizeof(lent));
  TensorLite t;
  t.ResetBuffer(buffer, sizeof(lent));
  t.Resize({4});
  EXPECT_EQ(t.mutable_data<float>(), lent);
  // Five floats need 20 bytes and the loan is 16, so the access throws instead of reallocating.
  t.Resize({5});
  EXPECT_THROW(t.mutable_data<float>(), std::exception);
  EXPECT_EQ(t.precision(), PrecisionType::kFloat);  // set before the failing step
  // It claims no more than the lent block it still holds.
  EXPECT_EQ(t.memory_size(), 16u);
  EXPECT_EQ(t.data<float>(), lent);

  TensorLite source;
  source.Resize({8});
  source.mutable_data<float>();
  TensorLite into;
  into.ResetBuffer(std::make_shared<Buffer>(lent, TargetType::kHost, sizeof(lent)), 16);
  // Copying obeys the same rule: 32 bytes do not go into 16 lent ones.
  EXPECT_THROW(into.CopyDataFrom(source), std::exception);
}

TEST(TensorLiteTest, ResetBufferChecksOffsetAndCapacity) {
  TensorLite t;
  t.Resize({4});
  t.mutable_data<float>();
  auto small = std::make_shared<Buffer>();
  // The new buffer is empty, so it cannot hold the 16 bytes the tensor already claims, even though
  // 0 are requested.
  EXPECT_THROW(t.ResetBuffer(small, 0), std::exception);  // below the current 16 bytes

  float lent[8];
  auto fits = std::make_shared<Buffer>(lent, TargetType::kX86, sizeof(lent));
  // Two limits apply to a new buffer: it must cover the tensor's current size and the size asked
  // for. Here 32 bytes meet the first (16) but not the second (64).
  EXPECT_THROW(t.ResetBuffer(fits, 64), std::exception);  // below the requested size
  t.ResetBuffer(fits, 32);
  EXPECT_EQ(t.target(), TargetType::kX86);
  EXPECT_EQ(t.memory_size(), 32u);

  TensorLite big;
  big.Resize({4, 2});
  big.mutable_data<float>();
  TensorLite view = big.Slice<float>(1, 2);
  // The 8 bytes would fit in the 32. It is the view's nonzero offset, 8 bytes, that forbids the
  // exchange.
  EXPECT_THROW(view.ResetBuffer(fits, 8), std::exception);
}

TEST(TensorLiteTest, CopiesShareTheBufferUntilTheLastGoes) {
  std::weak_ptr<Buffer> watch;
  {
    TensorLite a;
    a.Resize({3});
    a.mutable_data<float>();
    // A weak pointer adds no owner, so it can tell when the last of the two tensors has released
    // the buffer.
    watch = a.buffer();
    TensorLite b(a);
    EXPECT_EQ(b.buffer(), a.buffer());
  }
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace varsok::lite
