/*
 * Tests the accessors for programs, blocks, variables and operators on top of the records they
 * borrow. A record is created on a table, an accessor is wrapped around it, and changes made
 * through the accessor show up in the bytes once the record is saved. The tests compare those
 * bytes with stored fixtures and computed sizes, then check lookups by name, range checks and
 * refused input. Some write to a record directly to reach states the setters do not allow.
 */
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "visioninfer/lite/model_parser/naive_buffer/op_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/var_desc.h"

namespace varsok::lite::naive_buffer {
namespace {

// Returns the whole content of the record's table. Saving appends, so a table should be used for
// one call only; otherwise the earlier bytes come along.
std::string Saved(StructBuilder& record) {
  record.Save();
  const BinaryTable& t = *record.table();
  return {reinterpret_cast<const char*>(t.data()), static_cast<size_t>(t.size())};
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(VELACORD_TEST_DATA) + "/" + name, std::ios::binary);
  // A missing fixture is reported by name here, but the function goes on and returns an empty
  // string.
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

// The program the fixture generator writes as program_one_op.nb.
void FillOneOpProgram(ProgramDesc* program) {
  program->SetVersion(7);
  // The accessor wraps the record that AddBlock returned, so what is set through it ends up in the
  // program without being added again.
  BlockDesc block(program->AddBlock());
  VarDesc var(block.AddVar());
  var.SetName("x");
  var.SetType(VarDataType::LOD_TENSOR);
  var.SetPersistable(true);
  OpDesc op(block.AddOp());
  op.SetType("feed");
  op.SetInput("X", {"feed"});
  op.SetOutput("Out", {"x"});
  op.SetAttr<int32_t>("col", 0);
}

TEST(NaiveProgramTest, EncodedSizesFollowTheRecords) {
  {
    BinaryTable t;
    proto::ProgramDesc record(&t);
    // An empty block count and a version of 0, 8 bytes each.
    EXPECT_EQ(Saved(record), std::string(16, '\0'));
  }
  BinaryTable t;
  proto::ProgramDesc record(&t);
  ProgramDesc program(&record);
  BlockDesc block(program.AddBlock());
  EXPECT_EQ(block.ForwardBlockIdx(), -1);
  const std::string empty_block = Saved(record);
  // 8 for the block count, 28 for the block and 8 for the version. Within the block, 4 + 4 + 8 + 8
  // bytes come before the forward index, which puts it at 8 + 24 = 32.
  ASSERT_EQ(empty_block.size(), 44u);
  EXPECT_EQ(empty_block, Fixture("program_empty_block.nb"));
  EXPECT_EQ(empty_block.substr(32, 4), "\xFF\xFF\xFF\xFF");

  BinaryTable vt;
  proto::VarDesc var(&vt);
  VarDesc(&var).SetName("abc");
  // 8 for the name's length, 64 for the type with its unused sub-records, 1 for the flag, and then
  // the name itself.
  EXPECT_EQ(Saved(var).size(), 73u + 3);
  BinaryTable at;
  proto::OpDesc::Attr attr(&at);
  attr.GetMutableField<StringBuilder>("name")->set("ab");
  EXPECT_EQ(Saved(attr).size(), 89u + 2);
  BinaryTable ot;
  proto::OpDesc op(&ot);
  OpDesc(&op).SetType("conv");
  // 8 for the type's length, three empty lists of 8 and 1 for the flag make 33.
  EXPECT_EQ(Saved(op).size(), 33u + 4);
}

TEST(NaiveProgramTest, SavesTheGeneratorsBytesAndReadsThemBack) {
  BinaryTable t;
  proto::ProgramDesc record(&t);
  ProgramDesc program(&record);
  FillOneOpProgram(&program);
  const std::string fixture = Fixture("program_one_op.nb");
  // Equality covers the order of fields and the defaults of those never set, not just the values
  // filled in above.
  EXPECT_EQ(Saved(record), fixture);

  BinaryTable loaded;
  loaded.LoadFromMemory(fixture.data(), fixture.size());
  proto::ProgramDesc back_record(&loaded);
  back_record.Load();
  // All bytes were consumed; a field missing from the end of a record would leave some behind.
  EXPECT_EQ(loaded.free_size(), 0u);
  ProgramDesc back(&back_record);
  EXPECT_EQ(back.Version(), 7);
  ASSERT_EQ(back.BlocksSize(), 1u);
  BlockDesc block(back.GetBlock(0));
  ASSERT_EQ(block.VarsSize(), 1u);
  VarDesc var(block.GetVar(0));
  EXPECT_EQ(var.Name(), "x");
  EXPECT_EQ(var.GetType(), VarDataType::LOD_TENSOR);
  EXPECT_TRUE(var.Persistable());
  ASSERT_EQ(block.OpsSize(), 1u);
  OpDesc op(block.GetOp(0));
  EXPECT_EQ(op.Type(), "feed");
  EXPECT_EQ(op.Input("X"), std::vector<std::string>{"feed"});
  EXPECT_EQ(op.Output("Out"), std::vector<std::string>{"x"});
  EXPECT_EQ(op.AttrNames(), std::vector<std::string>{"col"});
  EXPECT_EQ(op.GetAttrType("col"), OpAttrType::INT);
  EXPECT_EQ(op.GetAttr<int32_t>("col"), 0);
  // The program holds one block, one variable and one operator, so index 1 is the first one out of
  // range.
  EXPECT_THROW(back.GetBlock(1), std::exception);
  EXPECT_THROW(block.GetVar(1), std::exception);
  EXPECT_THROW(block.GetOp(1), std::exception);
}

TEST(NaiveProgramTest, VariableKindsOutsideTheVariableRangeFail) {
  BinaryTable t;
  proto::VarDesc record(&t);
  VarDesc var(&record);
  EXPECT_THROW(var.GetType(), std::exception);  // the default kind 0 is an element type
  for (auto bad : {VarDataType::FP32, VarDataType::RAW, static_cast<VarDataType>(-1)}) {
    EXPECT_THROW(var.SetType(bad), std::exception);
  }
  var.SetType(VarDataType::READER);
  EXPECT_EQ(var.GetType(), VarDataType::READER);
  // Goes around SetType to store a kind from outside the accepted range, as loaded data might.
  // Reading has to check the kind as well, since the setter's check does not cover this path.
  record.GetMutableField<proto::VarType>("type")
      ->GetMutableField<proto::VarDataTypeBuilder>("type")
      ->set(VarDataType::TUPLE);
  EXPECT_THROW(var.GetType(), std::exception);
  EXPECT_THROW(var.GetShape(), std::exception);
}

TEST(NaiveProgramTest, ArgumentsAndAttributesMatchTheFirstName) {
  BinaryTable t;
  proto::OpDesc record(&t);
  OpDesc op(&record);
  op.SetInput("X", {"a", "b"});
  op.SetInput("Y", {"c"});
  // Setting an existing name again replaces its arguments in place: "X" keeps its position before
  // "Y" and holds only "d".
  op.SetInput("X", {"d"});
  EXPECT_EQ(op.InputArgumentNames(), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(op.Input("X"), std::vector<std::string>{"d"});
  EXPECT_THROW(op.Input("Z"), std::exception);
  // Inputs and outputs are looked up separately, so an input named "X" does not answer for an
  // output.
  EXPECT_THROW(op.Output("X"), std::exception);

  op.SetAttr<std::string>("a", "text");
  op.SetAttr<int32_t>("a", 5);
  EXPECT_EQ(op.GetAttrType("a"), OpAttrType::INT);
  EXPECT_EQ(op.GetAttr<int32_t>("a"), 5);
  // The old string stays in its field; the stored type is not consulted.
  EXPECT_EQ(op.GetAttr<std::string>("a"), "text");
  EXPECT_THROW(op.GetAttr<int32_t>("missing"), std::exception);
  EXPECT_THROW(op.GetAttrType("missing"), std::exception);
  EXPECT_FALSE(op.HasAttr("missing"));

  op.SetAttr<float>("f", 0.5f);
  op.SetAttr<bool>("b", true);
  op.SetAttr<int64_t>("l", int64_t{1} << 40);
  op.SetAttr("ints", std::vector<int32_t>{1, 2});
  // A list attribute is replaced, not extended: the result is {3}, not {1, 2, 3}.
  op.SetAttr("ints", std::vector<int32_t>{3});
  op.SetAttr("floats", std::vector<float>{1.5f});
  op.SetAttr("strings", std::vector<std::string>{"p", "q"});
  op.SetAttr("longs", std::vector<int64_t>{-1});
  EXPECT_EQ(op.GetAttr<float>("f"), 0.5f);
  EXPECT_TRUE(op.GetAttr<bool>("b"));
  EXPECT_EQ(op.GetAttr<int64_t>("l"), int64_t{1} << 40);
  EXPECT_EQ(op.GetAttr<std::vector<int32_t>>("ints"), std::vector<int32_t>{3});
  EXPECT_EQ(op.GetAttr<std::vector<float>>("floats"), std::vector<float>{1.5f});
  EXPECT_EQ(op.GetAttr<std::vector<std::string>>("strings"),
            (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(op.GetAttr<std::vector<int64_t>>("longs"), std::vector<int64_t>{-1});
  EXPECT_EQ(op.GetAttrType("longs"), OpAttrType::LONGS);
  // Eight distinct names; "a" and "ints" were set twice but have one entry each.
  EXPECT_EQ(op.AttrNames().size(), 8u);
}

TEST(NaiveProgramTest, BlockIndicesAndStoredTypesAreChecked) {
  BinaryTable t;
  proto::OpDesc record(&t);
  OpDesc op(&record);
  // Creates the attribute through the setter, then changes its stored type to a block reference by
  // hand. The pointer taken below is used throughout, with no further attributes added.
  op.SetAttr<int32_t>("sub_block", 0);
  auto* attr = record.GetMutableField<ListBuilder<proto::OpDesc::Attr>>("attrs")->GetMutable(0);
  attr->GetMutableField<proto::AttrTypeBuilder>("type")->set(OpAttrType::BLOCK);
  // The index is stored in 32 bits but read as int16_t, so the limits are -32768 and 32767. 65537
  // shows why the range is checked before narrowing: its low 16 bits are 1, which would pass for a
  // valid block.
  const struct {
    int32_t stored;
    bool fits;
  } cases[] = {{1, true}, {32767, true}, {-32768, true}, {32768, false}, {70000, false},
               {65537, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    attr->GetMutableField<Int32Builder>("block_idx")->set(c.stored);
    if (c.fits) {
      EXPECT_EQ(op.GetAttr<int16_t>("sub_block"), c.stored);
    } else {
      EXPECT_THROW(op.GetAttr<int16_t>("sub_block"), std::exception);
    }
  }
  // A stored type code outside the known ones is reported when it is read, not passed on as an
  // enum value.
  attr->GetMutableField<proto::AttrTypeBuilder>("type")->set(static_cast<OpAttrType>(12));
  EXPECT_THROW(op.GetAttrType("sub_block"), std::exception);
}

TEST(NaiveProgramTest, OpVersionsLiveInMemoryOnly) {
  BinaryTable t;
  proto::ProgramDesc record(&t);
  ProgramDesc program(&record);
  EXPECT_FALSE(program.HasOpVersionMap());
  EXPECT_EQ(program.GetOpVersionMap(), nullptr);
  OpVersionMap versions;
  versions.AddOpVersion("conv2d", 1);
  // Adding a version for a known operator overwrites the first one.
  versions.AddOpVersion("conv2d", 2);
  EXPECT_EQ(versions.GetOpVersionByName("conv2d"), 2);
  EXPECT_THROW(versions.GetOpVersionByName("pool2d"), std::out_of_range);
  // Replaces the whole map: "conv2d" is gone afterwards.
  versions.SetOpVersionMap({{"relu", 0}});
  EXPECT_EQ(versions.GetOpVersionMap(), (std::map<std::string, int32_t>{{"relu", 0}}));
}

// The check is made on construction, so the other methods can use the record without testing it
// again.
TEST(NaiveProgramTest, NullRecordsAreRefused) {
  EXPECT_THROW(ProgramDesc(nullptr), std::exception);
  EXPECT_THROW(BlockDesc(nullptr), std::exception);
  EXPECT_THROW(VarDesc(nullptr), std::exception);
  EXPECT_THROW(OpDesc(nullptr), std::exception);
}

}  // namespace
}  // namespace varsok::lite::naive_buffer
