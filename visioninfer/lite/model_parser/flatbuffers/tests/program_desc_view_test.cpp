/*
 * Builds small FlatBuffers programs in memory, or loads one from a fixture, and checks how
 * ProgramDescView and its block, variable and operator views read them. The usual path runs from a
 * builder to a byte string, through ToBuffer, to a view over the buffer's pointer. Views hand out
 * pointers into that buffer, so the buffer is a local declared before the view and outlives it.
 * Besides the values read, the tests pin which requests throw and which fall back to a default.
 */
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
  // An empty string skips the copy, since memcpy must not be given a null pointer even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(buffer->data(), bytes.data(), bytes.size());
  return buffer;
}

// Two blocks, the second with a forward block, a version and an operator
// version map, written with the generated builders.
std::string TwoBlocks() {
  flatbuffers::FlatBufferBuilder fbb;
  // FlatBuffers tables cannot be built inside one another, so children are finished first and
  // their offsets handed to the parent: blocks, then their vector, then the program.
  const auto first = proto::CreateBlockDesc(fbb, 0, -1);
  // Index 1, parent 0, no variable or operator list (a zero offset leaves the field out), forward
  // block 3.
  const auto second = proto::CreateBlockDesc(fbb, 1, 0, 0, 0, 3);
  const auto blocks = fbb.CreateVector(std::vector{first, second});
  const auto version = proto::CreateVersion(fbb, 7);
  const auto pair = proto::OpVersionMap_::CreateOpVersionPair(fbb, fbb.CreateString("conv2d"),
                                                                proto::CreateOpVersion(fbb, 1));
  const auto map = proto::CreateOpVersionMap(fbb, fbb.CreateVector(std::vector{pair}));
  fbb.Finish(proto::CreateProgramDesc(fbb, blocks, version, map));
  // The bytes belong to the builder, which dies on return, so they are copied. The explicit size
  // matters because the data contains zero bytes.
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
  // Asking for the view or for the generated table must lead to the same table address, which
  // shows that nothing was copied.
  EXPECT_EQ(block->raw_desc(), program.GetBlock<proto::BlockDesc>(0));
}

TEST(FbsProgramDescViewTest, BlocksByIndexAndNoOperatorVersions) {
  const auto buffer = ToBuffer(TwoBlocks());
  const ProgramDescView program(buffer.get());
  ASSERT_EQ(program.BlocksSize(), 2u);
  EXPECT_EQ(program.Version(), 7);
  const proto::BlockDesc* table = program.GetBlock<proto::BlockDesc>(1);
  EXPECT_EQ(table->idx(), 1);
  // The program has only blocks 0 and 1, so a 3 here shows that the index is returned as stored,
  // without being resolved to a block.
  EXPECT_EQ(table->forward_block_idx(), 3);
  const BlockDescView* view = program.GetBlock<BlockDescView>(1);
  EXPECT_EQ(view->raw_desc(), table);
  EXPECT_EQ(view->ParentIdx(), 0);
  EXPECT_EQ(view->ForwardBlockIdx(), 3);
  EXPECT_EQ(program.GetBlock<BlockDescView>(0)->ParentIdx(), -1);
  // The buffer holds a version map; this format reports none.
  EXPECT_FALSE(program.HasOpVersionMap());
  EXPECT_THROW(program.GetOpVersionMap(), std::exception);
  // These are the nearest indices outside the valid range 0 to 1, tried on both the raw table and
  // the view overload.
  for (int32_t i : {-1, 2}) {
    EXPECT_THROW(program.GetBlock<proto::BlockDesc>(i), std::exception) << i;
    EXPECT_THROW(program.GetBlock<BlockDescView>(i), std::exception) << i;
  }
}

TEST(FbsProgramDescViewTest, RefusesBytesThatDoNotVerify) {
  EXPECT_THROW(ProgramDescView(nullptr), std::exception);
  const std::string good = TwoBlocks();
  // Three kinds of damage: a buffer with room for no more than a root offset, a program cut in
  // half, and a whole program whose root offset is overwritten to point far past the end.
  for (const std::string& bytes : {std::string(4, '\0'), good.substr(0, good.size() / 2),
                                   std::string("\xff\xff\xff\x7f", 4) + good.substr(4)}) {
    const auto buffer = ToBuffer(bytes);
    EXPECT_THROW(ProgramDescView view(buffer.get()), std::exception) << bytes.size();
  }
}

// One block: two variables, an operator with sorted attributes ("a" < "ab" <
// "b" < "s") and one without attributes.
std::string OneBlockWithOps() {
  flatbuffers::FlatBufferBuilder fbb;
  const auto x = proto::CreateVarDesc(fbb, fbb.CreateString("x"));
  const auto w = proto::CreateVarDesc(fbb, fbb.CreateString("w"), 0, true);
  const auto vars = fbb.CreateVector(std::vector{x, w});
  std::vector<flatbuffers::Offset<proto::OpDesc_::Attr>> attrs;
  // CreateVector keeps the order it is given, so the attributes must be pushed in ascending name
  // order, which a binary search by name relies on.
  attrs.push_back(proto::OpDesc_::CreateAttr(fbb, fbb.CreateString("a"), proto::AttrType_INT, 5));
  const auto ab_name = fbb.CreateString("ab");
  const auto longs = fbb.CreateVector(std::vector<int64_t>{4, 5});
  // The arguments are positional. The zeros and the false are fields left at their defaults, so
  // this attribute carries nothing but its name, its type and the list.
  attrs.push_back(proto::OpDesc_::CreateAttr(fbb, ab_name, proto::AttrType_LONGS, 0, 0, 0, 0, 0,
                                             0, false, 0, 0, 0, 0, longs));
  const auto b_name = fbb.CreateString("b");
  // The 7 lands in the block index field, which is separate from the INT field that holds the 5 of
  // "a".
  attrs.push_back(proto::OpDesc_::CreateAttr(fbb, b_name, proto::AttrType_BLOCK, 0, 0, 0, 0, 0, 0,
                                             false, 0, 7));
  const auto s_name = fbb.CreateString("s");
  const auto text = fbb.CreateString("text");
  attrs.push_back(proto::OpDesc_::CreateAttr(fbb, s_name, proto::AttrType_STRING, 0, 0, text));
  const auto attr_list = fbb.CreateVector(attrs);
  const auto scale = proto::CreateOpDesc(fbb, fbb.CreateString("scale"), 0, 0, attr_list);
  // With no further arguments the attribute list is absent altogether, not merely empty.
  const auto bare = proto::CreateOpDesc(fbb, fbb.CreateString("relu"));
  const auto ops = fbb.CreateVector(std::vector{scale, bare});
  const auto block = proto::CreateBlockDesc(fbb, 0, -1, vars, ops);
  fbb.Finish(proto::CreateProgramDesc(fbb, fbb.CreateVector(std::vector{block})));
  return {reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize()};
}

TEST(FbsProgramDescViewTest, VariablesAndOperatorsByIndex) {
  const auto buffer = ToBuffer(OneBlockWithOps());
  const ProgramDescView program(buffer.get());
  const BlockDescView* block = program.GetBlock<BlockDescView>(0);
  const proto::VarDesc* w = block->GetVar<proto::VarDesc>(1);
  EXPECT_EQ(w->name()->str(), "w");
  EXPECT_TRUE(w->persistable());
  EXPECT_EQ(block->GetVar<VarDescView>(1)->raw_desc(), w);
  EXPECT_EQ(block->GetOp<proto::OpDesc>(1)->type()->str(), "relu");
  EXPECT_EQ(block->GetOp<OpDescView>(0)->raw_desc(), block->GetOp<proto::OpDesc>(0));
  // The block has two variables and two operators, so -1 and 2 are just outside the range for
  // both.
  for (int32_t i : {-1, 2}) {
    EXPECT_THROW(block->GetVar<proto::VarDesc>(i), std::exception) << i;
    EXPECT_THROW(block->GetVar<VarDescView>(i), std::exception) << i;
    EXPECT_THROW(block->GetOp<proto::OpDesc>(i), std::exception) << i;
    EXPECT_THROW(block->GetOp<OpDescView>(i), std::exception) << i;
  }
}

TEST(FbsProgramDescViewTest, OperatorAttributesReadInPlace) {
  const auto buffer = ToBuffer(OneBlockWithOps());
  const ProgramDescView program(buffer.get());
  const BlockDescView* block = program.GetBlock<BlockDescView>(0);
  const OpDescView* op = block->GetOp<OpDescView>(0);
  // The requested type alone picks the field that is read. The 5 sits in the INT field, so asking
  // for int64_t gives 0 without an error, where general::OpDesc would throw on the mismatch.
  EXPECT_EQ(op->GetAttr<int32_t>("a"), 5);
  // Absent members: scalars read their default, text is empty, lists are absent.
  EXPECT_EQ(op->GetAttr<int64_t>("a"), 0);
  EXPECT_EQ(op->GetAttr<std::string>("a"), "");
  EXPECT_EQ(op->GetAttr<std::vector<int32_t>>("a"), nullptr);
  EXPECT_EQ(op->GetAttr<std::vector<std::string>>("a"), nullptr);
  const auto* longs = op->GetAttr<std::vector<int64_t>>(std::string("ab"));
  ASSERT_NE(longs, nullptr);
  ASSERT_EQ(longs->size(), 2u);
  EXPECT_EQ(longs->Get(0), 4);
  EXPECT_EQ(longs->Get(1), 5);
  // The list is the one inside the buffer, not a copy.
  const auto* start = static_cast<const uint8_t*>(buffer->data());
  // Together the two bounds place the list's first element within the buffer's own bytes.
  EXPECT_GE(longs->Data(), start);
  EXPECT_LT(longs->Data(), start + buffer->size());
  EXPECT_EQ(op->GetAttr<int16_t>("b"), 7);
  EXPECT_EQ(op->GetAttr<std::string>("s"), "text");
  // In byte order "" and "A" sort before "a", "abc" falls between "ab" and "b", and "c" between
  // "b" and "s". A search must therefore miss at the front and in the gaps, and a prefix match
  // must not count.
  for (const char* absent : {"", "abc", "c", "A"}) {
    EXPECT_THROW(op->GetAttr<int32_t>(absent), std::exception) << absent;
  }
  // The "relu" operator has no attribute list, so the lookup has to throw without reading through
  // a null list.
  EXPECT_THROW(block->GetOp<OpDescView>(1)->GetAttr<int32_t>("a"), std::exception);
}

// The view reads a block index as the records do: the low 16 bits, sign-extended.
TEST(FbsProgramDescViewTest, BlockIndicesAreTheLow16Bits) {
  // Each pair is the stored value and the value read. 70000 - 65536 = 4464; 32768 has only the top
  // one of its low 16 bits set, which reads as -32768; -32769 wraps to 32767. Values that fit in
  // 16 bits come back unchanged.
  const std::pair<int32_t, int16_t> table[] = {
      {70000, 4464}, {32768, -32768}, {-32769, 32767}, {-1, -1}, {12, 12}};
  for (const auto& [stored, read] : table) {
    // A fresh builder for each case, because a finished one cannot take another program without
    // being cleared.
    flatbuffers::FlatBufferBuilder fbb;
    const auto name = fbb.CreateString("sub_block");
    const auto attr = proto::OpDesc_::CreateAttr(fbb, name, proto::AttrType_BLOCK, 0, 0, 0, 0, 0, 0,
                                                 false, 0, stored);
    const auto op = proto::CreateOpDesc(fbb, fbb.CreateString("while"), 0, 0,
                                        fbb.CreateVector(std::vector{attr}));
    const auto block = proto::CreateBlockDesc(fbb, 0, -1, 0, fbb.CreateVector(std::vector{op}));
    fbb.Finish(proto::CreateProgramDesc(fbb, fbb.CreateVector(std::vector{block})));
    const auto buffer =
        ToBuffer({reinterpret_cast<const char*>(fbb.GetBufferPointer()), fbb.GetSize()});
    const ProgramDescView program(buffer.get());
    const OpDescView* view = program.GetBlock<BlockDescView>(0)->GetOp<OpDescView>(0);
    EXPECT_EQ(view->GetAttr<int16_t>("sub_block"), read) << stored;
  }
}

}  // namespace
}  // namespace varsok::lite::fbs
