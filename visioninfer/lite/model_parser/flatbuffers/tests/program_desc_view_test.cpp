#include "visioninfer/lite/model_parser/flatbuffers/program_desc_view.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite::fbs {
namespace {

using lite::testing::Fixture;

std::unique_ptr<model_parser::Buffer> ToBuffer(const std::string& bytes) {
  auto buffer = std::make_unique<model_parser::Buffer>();
  buffer->ResetLazy(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return buffer;
}

// Two blocks, the second with a forward block, a version and an operator
// version map, written with the generated builders.
std::string TwoBlocks() {
  flatbuffers::FlatBufferBuilder fbb;
  const auto first = proto::CreateBlockDesc(fbb, 0, -1);
  const auto second = proto::CreateBlockDesc(fbb, 1, 0, 0, 0, 3);
  const auto blocks = fbb.CreateVector(std::vector{first, second});
  const auto version = proto::CreateVersion(fbb, 7);
  const auto pair = proto::OpVersionMap_::CreateOpVersionPair(fbb, fbb.CreateString("conv2d"),
                                                                proto::CreateOpVersion(fbb, 1));
  const auto map = proto::CreateOpVersionMap(fbb, fbb.CreateVector(std::vector{pair}));
  fbb.Finish(proto::CreateProgramDesc(fbb, blocks, version, map));
  return {reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize()};
}

TEST(FbsProgramDescViewTest, ReadsTheGeneratorsProgramInPlace) {
  const auto buffer = ToBuffer(Fixture("program.fbs.bin"));
  const ProgramDescView program(buffer.get());
  ASSERT_EQ(program.BlocksSize(), 1u);
  EXPECT_TRUE(program.HasVersion());
  EXPECT_EQ(program.Version(), 3);
  const BlockDescView* block = program.GetBlock<BlockDescView>(0);
  EXPECT_EQ(block->ForwardBlockIdx(), -1);
  EXPECT_EQ(block->VarsSize(), 4u);
  EXPECT_EQ(block->OpsSize(), 2u);
  EXPECT_EQ(block->raw_desc(), program.GetBlock<proto::BlockDesc>(0));
}

TEST(FbsProgramDescViewTest, BlocksByIndexAndNoOperatorVersions) {
  const auto buffer = ToBuffer(TwoBlocks());
  const ProgramDescView program(buffer.get());
  ASSERT_EQ(program.BlocksSize(), 2u);
  EXPECT_EQ(program.Version(), 7);
  const proto::BlockDesc* table = program.GetBlock<proto::BlockDesc>(1);
  EXPECT_EQ(table->idx(), 1);
  EXPECT_EQ(table->forward_block_idx(), 3);
  const BlockDescView* view = program.GetBlock<BlockDescView>(1);
  EXPECT_EQ(view->raw_desc(), table);
  EXPECT_EQ(view->ParentIdx(), 0);
  EXPECT_EQ(view->ForwardBlockIdx(), 3);
  EXPECT_EQ(program.GetBlock<BlockDescView>(0)->ParentIdx(), -1);
  // The buffer holds a version map; this format reports none.
  EXPECT_FALSE(program.HasOpVersionMap());
  EXPECT_THROW(program.GetOpVersionMap(), std::exception);
  for (int32_t i : {-1, 2}) {
    EXPECT_THROW(program.GetBlock<proto::BlockDesc>(i), std::exception) << i;
    EXPECT_THROW(program.GetBlock<BlockDescView>(i), std::exception) << i;
  }
}

TEST(FbsProgramDescViewTest, RefusesBytesThatDoNotVerify) {
  EXPECT_THROW(ProgramDescView(nullptr), std::exception);
  const std::string good = TwoBlocks();
  for (const std::string& bytes : {std::string(4, '\0'), good.substr(0, good.size() / 2),
                                   std::string("\xff\xff\xff\x7f", 4) + good.substr(4)}) {
    const auto buffer = ToBuffer(bytes);
    EXPECT_THROW(ProgramDescView view(buffer.get()), std::exception) << bytes.size();
  }
}

}  // namespace
}  // namespace varsok::lite::fbs
