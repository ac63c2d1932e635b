/*
 * Tests the record-based program description: bytes are unpacked into records, read and changed
 * through block, variable and operator wrappers, and packed again. The wrappers work on the
 * records they are given, so a value set through one shows up in the next packing. Besides round
 * trips, the tests look at the packed tables directly to see which fields are stored, and edit
 * records by hand to reach values that the setters cannot write. Broken bytes, unknown names and
 * indices out of range are all expected to throw.
 */
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite::fbs {
namespace {

using lite::testing::Fixture;
using lite::testing::TempDir;

// Callers pass temporary strings and use the result afterwards, so the ProgramDesc must hold its
// own records and no pointers into the bytes.
ProgramDesc FromBytes(const std::string& bytes) { return ProgramDesc(bytes.data(), bytes.size()); }

std::string Packed(ProgramDesc* desc) {
  // Packs the current records; without this call data() would not reflect changes made since the
  // last packing. The returned copy is independent of later ones.
  desc->SyncBuffer();
  return {reinterpret_cast<const char*>(desc->data()), desc->buf_size()};
}

TEST(FbsProgramDescTest, ReadsTheGeneratorsProgram) {
  ProgramDesc program = FromBytes(Fixture("program.fbs.bin"));
  ASSERT_EQ(program.BlocksSize(), 1u);
  EXPECT_TRUE(program.HasVersion());
  EXPECT_EQ(program.Version(), 3);
  BlockDesc block(program.GetBlock(0));
  EXPECT_EQ(block.ForwardBlockIdx(), -1);
  ASSERT_EQ(block.VarsSize(), 4u);
  VarDesc feed(block.GetVar(0));
  EXPECT_EQ(feed.Name(), "feed");
  EXPECT_EQ(feed.GetType(), VarDataType::FEED_MINIBATCH);
  EXPECT_TRUE(feed.Persistable());
  VarDesc x(block.GetVar(1));
  EXPECT_EQ(x.GetType(), VarDataType::LOD_TENSOR);
  EXPECT_EQ(x.GetDataType(), VarDataType::FP32);
  EXPECT_EQ(x.GetShape(), (std::vector<int64_t>{1, 2}));
  EXPECT_FALSE(x.Persistable());
  ASSERT_EQ(block.OpsSize(), 2u);
  OpDesc op(block.GetOp(0));
  EXPECT_EQ(op.Type(), "feed");
  EXPECT_EQ(op.Input("X"), (std::vector<std::string>{"feed"}));
  EXPECT_EQ(op.Output("Out"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(op.GetAttrType("col"), OpAttrType::INT);
  EXPECT_EQ(op.GetAttr<int32_t>("col"), 0);
  EXPECT_THROW(op.Input("Y"), std::exception);
  // Four variables have the indices 0 to 3, so 4 is the first one out of range.
  EXPECT_THROW(block.GetVar(4), std::exception);
  EXPECT_THROW(block.GetOp(-1), std::exception);
  EXPECT_THROW(program.GetBlock(1), std::exception);
  EXPECT_THROW(program.GetOpVersionMap(), std::exception);
}

TEST(FbsProgramDescTest, TheGeneratorReadsWhatThisWrites) {
  ProgramDesc program = FromBytes(Fixture("program.fbs.bin"));
  TempDir dir;
  lite::testing::WriteFile(dir / "program", Packed(&program));
  const std::string command = std::string(VISIONINFER_PYTHON) + " " + VELACORD_TEST_DATA +
                              "/gen_models.py --check-fbs-program " + (dir / "program");
  // The script reads the packed file on its own and reports through its exit status, where 0 means
  // that it accepted the program.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(FbsProgramDescTest, PackingRoundTripsEveryField) {
  ProgramDesc program;
  // Version 0 is chosen because it equals a scalar's default: it must still read as present,
  // unlike a program whose version was never set, which answers -1.
  program.SetVersion(0);
  // AddBlock, AddVar and AddOp return records owned by the program, and the wrappers fill them in
  // place.
  BlockDesc block(program.AddBlock());
  block.SetIdx(5);
  block.SetParentIdx(2);
  VarDesc var(block.AddVar());
  var.SetName("w");
  var.SetType(VarDataType::LOD_TENSOR);
  var.SetDataType(VarDataType::SIZE_T);
  // The -1 checks that dimensions keep their sign.
  var.SetShape({3, -1});
  var.SetPersistable(true);
  OpDesc op(block.AddOp());
  op.SetType("conv2d");
  op.SetInput("Input", {"x", "y"});
  op.SetInput("Filter", {"w"});
  op.SetAttr<int32_t>("groups", 2);
  op.SetAttr<float>("alpha", 0.5f);
  op.SetAttr<bool>("flag", true);
  // This value needs more than 32 bits, so it would be lost if it went through the int field.
  op.SetAttr<int64_t>("big", int64_t{1} << 40);
  op.SetAttr<std::string>("name", "n");
  op.SetAttr<std::string>("empty", "");
  op.SetAttr<std::vector<int32_t>>("ints", {1, -2});
  op.SetAttr<std::vector<float>>("floats", {1.5f});
  op.SetAttr<std::vector<int64_t>>("longs", {-3});
  op.SetAttr<std::vector<std::string>>("strings", {"a", ""});
  // An int16_t attribute is a block index, which is why its type is later expected to be BLOCK.
  op.SetAttr<int16_t>("sub_block", -1);

  ProgramDesc back = FromBytes(Packed(&program));
  EXPECT_TRUE(back.HasVersion());
  EXPECT_EQ(back.Version(), 0);
  BlockDesc b(back.GetBlock(0));
  EXPECT_EQ(b.Idx(), 5);
  EXPECT_EQ(b.ParentIdx(), 2);
  EXPECT_EQ(b.ForwardBlockIdx(), -1);
  VarDesc v(b.GetVar(0));
  EXPECT_EQ(v.Name(), "w");
  EXPECT_EQ(v.GetDataType(), VarDataType::SIZE_T);
  EXPECT_EQ(v.GetShape(), (std::vector<int64_t>{3, -1}));
  EXPECT_TRUE(v.Persistable());
  OpDesc o(b.GetOp(0));
  // Names come back in byte order and not in the order they were set, so Filter precedes Input.
  EXPECT_EQ(o.InputArgumentNames(), (std::vector<std::string>{"Filter", "Input"}));
  EXPECT_EQ(o.Input("Input"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(o.GetAttr<int32_t>("groups"), 2);
  EXPECT_EQ(o.GetAttr<float>("alpha"), 0.5f);
  EXPECT_TRUE(o.GetAttr<bool>("flag"));
  EXPECT_EQ(o.GetAttr<int64_t>("big"), int64_t{1} << 40);
  EXPECT_EQ(o.GetAttr<std::string>("name"), "n");
  EXPECT_EQ(o.GetAttr<std::string>("empty"), "");
  EXPECT_EQ(o.GetAttr<std::vector<int32_t>>("ints"), (std::vector<int32_t>{1, -2}));
  EXPECT_EQ(o.GetAttr<std::vector<float>>("floats"), (std::vector<float>{1.5f}));
  EXPECT_EQ(o.GetAttr<std::vector<int64_t>>("longs"), (std::vector<int64_t>{-3}));
  EXPECT_EQ(o.GetAttr<std::vector<std::string>>("strings"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(o.GetAttr<int16_t>("sub_block"), -1);
  EXPECT_EQ(o.GetAttrType("sub_block"), OpAttrType::BLOCK);
  const auto names = o.AttrNames();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

TEST(FbsProgramDescTest, PackingFollowsTheEmissionRules) {
  ProgramDesc program;
  EXPECT_FALSE(FromBytes(Packed(&program)).HasVersion());
  EXPECT_EQ(FromBytes(Packed(&program)).Version(), -1);
  BlockDesc block(program.AddBlock());
  OpDesc op(block.AddOp());
  op.SetAttr<std::string>("a", "");
  op.SetAttr<std::string>("b", "");
  // The table pointers below point into this string, so it must stay alive while they are used.
  const std::string bytes = Packed(&program);
  const auto* table = proto::GetProgramDesc(bytes.data());
  const auto* b = table->blocks()->Get(0);
  // forward_block_idx -1 is the default and is left out.
  EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(b)->CheckField(
      proto::BlockDesc::VT_FORWARD_BLOCK_IDX));
  EXPECT_NE(b->vars(), nullptr);  // lists are written even when empty
  const auto* attrs = b->ops()->Get(0)->attrs();
  ASSERT_NE(attrs->Get(0)->s(), nullptr);
  // Compares addresses, not text: both attributes refer to the same string in the buffer.
  EXPECT_EQ(attrs->Get(0)->s(), attrs->Get(1)->s());  // one shared empty string

  ProgramDesc empty;
  const std::string none = Packed(&empty);
  // A program without blocks still stores its block list, with size 0, so readers of the packed
  // form do not meet a missing list.
  ASSERT_NE(proto::GetProgramDesc(none.data())->blocks(), nullptr);
  EXPECT_EQ(proto::GetProgramDesc(none.data())->blocks()->size(), 0u);
}

TEST(FbsProgramDescTest, KeyedListsFindTheNewestRecord) {
  // The test owns the record and the wrapper only refers to it, so the record must be declared
  // first and outlive the wrapper.
  proto::OpDescT record;
  OpDesc op(&record);
  op.SetAttr<int32_t>("k", 1);
  // Setting a name again adds a second record and does not overwrite the first. Both stay listed,
  // and the lookup must give the later value, 2.
  op.SetAttr<int32_t>("k", 2);
  EXPECT_EQ(op.AttrNames(), (std::vector<std::string>{"k", "k"}));
  EXPECT_EQ(op.GetAttr<int32_t>("k"), 2);
  op.SetAttr<int32_t>("ka", 3);
  op.SetAttr<int32_t>("", 4);
  // A proper prefix sorts first.
  EXPECT_EQ(op.AttrNames(), (std::vector<std::string>{"", "k", "k", "ka"}));
  EXPECT_TRUE(op.HasAttr("ka"));
  // The name kb sorts after every stored one, so the search runs off the end of the list, and that
  // must count as not found.
  EXPECT_FALSE(op.HasAttr("kb"));
  EXPECT_THROW(op.GetAttr<int32_t>("kb"), std::exception);
}

// A block index is read as the low 16 bits of its 32-bit field, sign-extended, and written
// sign-extended to 32 bits.
TEST(FbsProgramDescTest, BlockIndicesAreTheLow16Bits) {
  proto::OpDescT record;
  OpDesc op(&record);
  op.SetAttr<int32_t>("sub_block", 0);
  // SetAttr<int16_t> takes only 16-bit values, so an int attribute is relabelled as a block index
  // and its 32-bit field is then filled directly.
  record.attrs[0]->type = proto::AttrType_BLOCK;
  // 70000 - 65536 = 4464. 32768 has the top bit of its low half set and reads as -32768, while the
  // low 16 bits of -32769 are 0x7fff and read as 32767.
  const std::pair<int32_t, int16_t> table[] = {
      {70000, 4464}, {32767, 32767}, {32768, -32768}, {-32769, 32767}, {65536, 0}, {-1, -1}, {3, 3},
  };
  for (const auto& [stored, read] : table) {
    record.attrs[0]->block_idx = stored;
    EXPECT_EQ(op.GetAttr<int16_t>("sub_block"), read) << stored;
  }
  op.SetAttr<int16_t>("block", -2);
  // The name block sorts before sub_block, so the new record takes index 0 and the older one moves
  // to index 1, where the next edit finds it.
  ASSERT_EQ(record.attrs[0]->name, "block");
  EXPECT_EQ(record.attrs[0]->block_idx, -2);
  EXPECT_EQ(record.attrs[0]->type, proto::AttrType_BLOCK);
  record.attrs[1]->type = static_cast<proto::AttrType>(12);
  EXPECT_THROW(op.GetAttrType("sub_block"), std::exception);
}

TEST(FbsProgramDescTest, VariableTypesByStoredNumber) {
  proto::VarDescT record;
  // Wrapping a record that has no type also creates one in it, which the loop below relies on when
  // it writes through record.type.
  VarDesc var(&record);  // no type: BOOL with an empty LoD tensor description
  EXPECT_EQ(var.GetType(), VarDataType::BOOL);
  EXPECT_TRUE(var.GetShape().empty());
  const std::pair<int32_t, VarDataType> table[] = {
      {0, VarDataType::BOOL},         {6, VarDataType::FP64},      {7, VarDataType::LOD_TENSOR},
      {15, VarDataType::READER},      {17, VarDataType::RAW},      {18, VarDataType::TUPLE},
      {19, VarDataType::SIZE_T},      {20, VarDataType::UINT8},    {21, VarDataType::INT8},
      {9, VarDataType::FEED_MINIBATCH}, {13, VarDataType::LOD_TENSOR_ARRAY},
  };
  for (const auto& [stored, engine] : table) {
    record.type->type = static_cast<proto::VarType_::Type>(stored);
    EXPECT_EQ(var.GetType(), engine) << stored;
    // Checks the mapping in the other direction: setting the engine's type must store the same
    // number it was read from.
    var.SetType(engine);
    EXPECT_EQ(static_cast<int32_t>(record.type->type), stored);
  }
  // 16 lies in the gap between READER and RAW, and 22 is just past INT8; neither maps to an engine
  // type.
  for (int32_t bad : {16, 22, -1}) {
    record.type->type = static_cast<proto::VarType_::Type>(bad);
    EXPECT_THROW(var.GetType(), std::exception) << bad;
  }
  // 21 is the stored number of INT8, not a value of the engine's enum, so it must not pass through
  // unmapped.
  EXPECT_THROW(var.SetType(static_cast<VarDataType>(21)), std::exception);

  proto::VarDescT array;
  array.type = std::make_unique<proto::VarTypeT>();
  array.type->type = proto::VarType_::Type_LOD_TENSOR_ARRAY;
  // Only the array description is created, with no tensor description inside it, so the kind can
  // be read but there is no shape or data type to give.
  array.type->tensor_array = std::make_unique<proto::VarType_::LoDTensorArrayDescT>();
  VarDesc a(&array);
  EXPECT_EQ(a.GetType(), VarDataType::LOD_TENSOR_ARRAY);
  EXPECT_THROW(a.GetShape(), std::exception);
  EXPECT_THROW(a.GetDataType(), std::exception);
}

TEST(FbsProgramDescTest, OperatorVersionMapIsKeptButNotReported) {
  ProgramDesc program = FromBytes(Fixture("program.fbs.bin"));
  // Add a map through the records, pack, and read again.
  proto::ProgramDescT records;
  // Unpacking copies everything into the records within this statement, before the temporary
  // fixture string is destroyed.
  proto::GetProgramDesc(Fixture("program.fbs.bin").data())->UnPackTo(&records);
  records.op_version_map = std::make_unique<proto::OpVersionMapT>();
  auto pair = std::make_unique<proto::OpVersionMap_::OpVersionPairT>();
  pair->op_name = "conv2d";
  pair->op_version = std::make_unique<proto::OpVersionT>();
  pair->op_version->version = 2;
  records.op_version_map->pair.push_back(std::move(pair));
  flatbuffers::FlatBufferBuilder fbb;
  fbb.Finish(proto::CreateProgramDesc(fbb, &records));
  ProgramDesc with_map(fbb.GetBufferPointer(), fbb.GetSize());
  // The map is in the records, but this format reports no operator versions; repacking must still
  // carry the map through unchanged.
  EXPECT_FALSE(with_map.HasOpVersionMap());
  const std::string repacked = Packed(&with_map);
  const auto* map = proto::GetProgramDesc(repacked.data())->op_version_map();
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->pair()->Get(0)->op_name()->str(), "conv2d");
  EXPECT_EQ(map->pair()->Get(0)->op_version()->version(), 2);
}

TEST(FbsProgramDescTest, RejectsBuffersThatDoNotVerify) {
  const std::string good = Fixture("program.fbs.bin");
  // Cuts the program at every seventh length, starting with an empty buffer.
  for (size_t n = 0; n < good.size(); n += 7) {
    EXPECT_THROW(FromBytes(good.substr(0, n)), std::exception) << n;
  }
  std::string bad_root = good;
  // The first four bytes are the offset of the root table. Raising its lowest and highest bytes
  // points it far beyond the end of the buffer.
  bad_root[0] = '\x7f';
  bad_root[3] = '\x7f';
  EXPECT_THROW(FromBytes(bad_root), std::exception);
  EXPECT_THROW(FromBytes(std::string(64, '\xff')), std::exception);
}

}  // namespace
}  // namespace varsok::lite::fbs
