/*
 * Checks that feed and fetch pass tensors between a caller's list and the graph by sharing
 * buffers, which is why the tests compare data pointers and not values. Create takes the kernel
 * from the global registry, and each change to a param is followed by SetParam before the next
 * Run. The last test looks up the source file recorded for each kernel.
 */
#include "visioninfer/lite/kernels/host/feed_compute.h"

#include <gtest/gtest.h>

#include "visioninfer/lite/core/op_registry.h"
#include "visioninfer/lite/kernels/host/anchors.h"
#include "visioninfer/lite/operators/op_params.h"

namespace varsok::lite::kernels::host {
namespace {

std::unique_ptr<KernelBase> Create(const std::string& op) {
  auto kernels = KernelFactory::Global().Create(op, TargetType::kHost, PrecisionType::kAny,
                                                DataLayoutType::kAny);
  EXPECT_EQ(kernels.size(), 1u);
  return std::move(kernels.front());
}

TensorLite Filled(std::vector<float> values) {
  TensorLite t;
  t.Resize(std::vector<int64_t>{static_cast<int64_t>(values.size())});
  std::copy(values.begin(), values.end(), t.mutable_data<float>());
  return t;
}

TEST(FeedFetchComputeTest, FeedSharesTheColumnsTensor) {
  auto kernel = Create("feed");
  EXPECT_EQ(kernel->name(), "feed:host/any/any");
  EXPECT_EQ(kernel->alias(), "def");
  EXPECT_THROW(kernel->Run(), std::exception);  // nothing attached
  std::vector<TensorLite> list = {Filled({1}), Filled({2, 3})};
  // Only column 1 carries a LoD, so the comparison below shows that it travels with the shared
  // data.
  list[1].set_lod({{0, 2}});
  TensorLite out;
  operators::FeedParam param;
  param.feed_list = &list;
  param.output = &out;
  param.col = 1;
  kernel->SetParam(param);
  kernel->Run();
  EXPECT_EQ(out.raw_data(), list[1].raw_data());
  EXPECT_EQ(out.lod(), list[1].lod());
  EXPECT_EQ(out.dims().data(), (std::vector<int64_t>{2}));
  // A column outside the caller's list fails instead of reading past it.
  for (int col : {2, -1}) {
    param.col = col;
    kernel->SetParam(param);
    EXPECT_THROW(kernel->Run(), std::exception) << col;
  }
}

TEST(FeedFetchComputeTest, FetchGrowsTheListAndShares) {
  auto kernel = Create("fetch");
  EXPECT_EQ(kernel->name(), "fetch:host/any/any");
  TensorLite x = Filled({4, 5});
  std::vector<TensorLite> list;
  operators::FetchParam param;
  param.input = &x;
  param.fetch_list = &list;
  param.col = 3;
  kernel->SetParam(param);
  kernel->Run();
  // Column 3 of an empty list needs four elements; the first is checked to be still without data.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_FALSE(list[0].IsInitialized());
  EXPECT_EQ(list[3].raw_data(), x.raw_data());
  // Fetching again replaces the element's buffer; the list never shrinks.
  const auto earlier = list[3].buffer();
  TensorLite y = Filled({6});
  param.input = &y;
  param.col = 0;
  kernel->SetParam(param);
  kernel->Run();
  EXPECT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].raw_data(), y.raw_data());
  // Fetching into column 0 must leave the result held in column 3 alone.
  EXPECT_EQ(list[3].buffer(), earlier);
  // Growing the list can make room for a large column but never for a negative one.
  param.col = -1;
  kernel->SetParam(param);
  EXPECT_THROW(kernel->Run(), std::exception);
}

TEST(FeedFetchComputeTest, AnchorsRecordKernelKeys) {
  EXPECT_EQ(touch_feedkHostkAnykAnydef(), 0);
  EXPECT_EQ(touch_fetchkHostkAnykAnydef(), 0);
  // The key joins op, target, precision, layout and alias with commas. A kernel that was not
  // recorded makes at() throw, which fails the test.
  EXPECT_EQ(OpKernelInfoCollector::Global().kernel2path().at("feed,kHost,kAny,kAny,def"),
            "feed_compute.cpp");
  EXPECT_EQ(OpKernelInfoCollector::Global().kernel2path().at("fetch,kHost,kAny,kAny,def"),
            "fetch_compute.cpp");
}

}  // namespace
}  // namespace varsok::lite::kernels::host
