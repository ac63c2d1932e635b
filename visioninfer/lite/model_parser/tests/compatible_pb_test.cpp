/*
 * Checks the conversion between the general program description and its protobuf, FlatBuffers and
 * naive-buffer forms. The tests build or parse a program, bring it to the general form with
 * TransformProgramDescAnyToCpp or send it out with TransformProgramDescCppToAny, and then inspect
 * the result. Together they fix what survives each direction, such as shapes, block indices and
 * operator versions, and which kinds of variables and attributes throw. One test hands the written
 * protobuf bytes to a Python script and relies on its exit status.
 */
#include "visioninfer/lite/model_parser/compatible_pb.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/model_parser/flatbuffers/framework_generated.h"
#include "visioninfer/lite/model_parser/flatbuffers/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/program_desc.h"
#include "visioninfer/lite/model_parser/naive_buffer/var_desc.h"
#include "visioninfer/lite/model_parser/pb/op_desc.h"
#include "visioninfer/lite/model_parser/pb/program_desc.h"
#include "visioninfer/lite/model_parser/tests/test_files.h"

namespace varsok::lite {
namespace {

using lite::testing::Fixture;
namespace proto = framework::proto;

// The adapter is a temporary that borrows the message, so the message must be valid during the
// call. The general program is returned by value.
general::ProgramDesc FromPb(proto::ProgramDesc* message) {
  general::ProgramDesc program;
  TransformProgramDescAnyToCpp(pb::ProgramDesc(message), &program);
  return program;
}

TEST(CompatiblePbTest, ReadsTheGeneratorsProtobufProgram) {
  proto::ProgramDesc message;
  ASSERT_TRUE(message.ParseFromString(Fixture("program.pb.bin")));
  general::ProgramDesc program = FromPb(&message);
  EXPECT_EQ(program.Version(), 3);
  EXPECT_FALSE(program.HasOpVersionMap());
  const auto* block = program.GetBlock<general::BlockDesc>(0);
  // The size is asserted, not just expected, because the lookups by index below depend on it.
  ASSERT_EQ(block->VarsSize(), 4u);
  const auto* x = block->GetVar<general::VarDesc>(1);
  EXPECT_EQ(x->GetType(), VarDataType::LOD_TENSOR);
  EXPECT_EQ(x->GetDataType(), VarDataType::FP32);
  EXPECT_EQ(x->GetShape(), (std::vector<int64_t>{1, 2}));
  const auto* fetch = block->GetOp<general::OpDesc>(1);
  // Stored Y then X, held in byte order.
  EXPECT_EQ(fetch->InputArgumentNames(), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(fetch->GetAttr<int32_t>("col"), 0);
}

TEST(CompatiblePbTest, TheGeneratorReadsTheProtobufProgramWrittenBack) {
  proto::ProgramDesc message;
  ASSERT_TRUE(message.ParseFromString(Fixture("program.pb.bin")));
  general::ProgramDesc program = FromPb(&message);
  program.SetOpVersionMap({{"feed", 1}});  // never written
  proto::ProgramDesc out;
  pb::ProgramDesc wrapper(&out);
  // The wrapper writes straight into `out`, so `out` can be serialised as soon as the call
  // returns.
  TransformProgramDescCppToAny(program, &wrapper);
  lite::testing::TempDir dir;
  lite::testing::WriteFile(dir / "program", out.SerializeAsString());
  const std::string command = std::string(VISIONINFER_PYTHON) + " " + VELACORD_TEST_DATA +
                              "/gen_models.py --check-pb-program " + (dir / "program");
  // The script receives only the path, so the file has to be written first. A result of 0 means
  // that it ran and accepted the program.
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(CompatiblePbTest, OperatorVersionsComeOnlyFromProtobuf) {
  proto::ProgramDesc message;
  // Asking for the mutable map creates it, which makes the program count as having one.
  auto* pair = message.mutable_op_version_map()->add_pair();
  pair->set_op_name("conv2d");
  pair->mutable_op_version()->set_version(2);
  general::ProgramDesc program = FromPb(&message);
  EXPECT_EQ(program.GetOpVersionMap<general::OpVersionMap>()->GetOpVersionByName("conv2d"), 2);
  fbs::ProgramDesc fbs_program;
  TransformProgramDescAnyToCpp(fbs_program, &program);  // leaves the map as it was
  EXPECT_TRUE(program.HasOpVersionMap());
  // The version, unlike the map, is taken from the source, and the empty FlatBuffers program
  // reports 0.
  EXPECT_EQ(program.Version(), 0);
}

TEST(CompatiblePbTest, VariableDetailsByKindAndName) {
  fbs::ProgramDesc source;
  fbs::BlockDesc block(source.AddBlock());
  struct Case {
    const char* name;
    VarDataType kind;
    VarDataType data_type;
    std::vector<int64_t> shape;
  };
  // The names matter as much as the kinds. "feed" is a LoD tensor that loses its type and shape
  // through its name, while "feeder" keeps both, so the match is on the whole name and not on a
  // prefix. Selected rows keep only the shape, and the fetch list loses it.
  const Case cases[] = {
      {"feed", VarDataType::LOD_TENSOR, VarDataType::FP32, {3}},
      {"feeder", VarDataType::LOD_TENSOR, VarDataType::SIZE_T, {3}},
      {"rows", VarDataType::SELECTED_ROWS, VarDataType::FP32, {4}},
      {"list", VarDataType::FETCH_LIST, VarDataType::FP32, {5}},
      {"raw", VarDataType::RAW, VarDataType::FP32, {6}},
  };
  for (const auto& c : cases) {
    fbs::VarDesc var(block.AddVar());
    var.SetName(c.name);
    var.SetType(c.kind);
    // Every case is given a type and a shape, so the empty results expected below depend on kind
    // and name and not on what was set.
    var.SetDataType(c.data_type);
    var.SetShape(c.shape);
  }
  general::ProgramDesc program;
  TransformProgramDescAnyToCpp(source, &program);
  const auto* b = program.GetBlock<general::BlockDesc>(0);
  // Variables keep the order in which they were added, so index i is the i-th row of the case
  // table.
  const auto var = [&](int i) { return b->GetVar<general::VarDesc>(i); };
  EXPECT_EQ(var(0)->GetDataType(), VarDataType::BOOL);
  EXPECT_TRUE(var(0)->GetShape().empty());
  EXPECT_EQ(var(1)->GetDataType(), VarDataType::SIZE_T);
  EXPECT_EQ(var(1)->GetShape(), (std::vector<int64_t>{3}));
  EXPECT_EQ(var(2)->GetDataType(), VarDataType::BOOL);
  EXPECT_EQ(var(2)->GetShape(), (std::vector<int64_t>{4}));
  EXPECT_TRUE(var(3)->GetShape().empty());
  EXPECT_EQ(var(4)->GetType(), VarDataType::RAW);

  // RAW is no kind of the protobuf or naive-buffer variables.
  proto::ProgramDesc message;
  pb::ProgramDesc pb_target(&message);
  EXPECT_THROW(TransformProgramDescCppToAny(program, &pb_target), std::exception);
  // The record is built on the table, so the table is declared first and destroyed last.
  naive_buffer::BinaryTable table;
  naive_buffer::proto::ProgramDesc record(&table);
  naive_buffer::ProgramDesc naive_target(&record);
  EXPECT_THROW(TransformProgramDescCppToAny(program, &naive_target), std::exception);
}

TEST(CompatiblePbTest, NaiveBufferVariablesCarryNoDetails) {
  general::ProgramDesc program;
  auto* block = program.AddBlock<general::BlockDesc>();
  auto* var = block->AddVar<general::VarDesc>();
  var->SetName("x");
  // Type and shape are set on purpose although only the name is expected to return; without them
  // the checks at the end would prove nothing.
  var->SetType(VarDataType::LOD_TENSOR);
  var->SetDataType(VarDataType::FP32);
  var->SetShape({2});
  naive_buffer::BinaryTable table;
  naive_buffer::proto::ProgramDesc record(&table);
  naive_buffer::ProgramDesc naive(&record);
  TransformProgramDescCppToAny(program, &naive);
  general::ProgramDesc back;
  TransformProgramDescAnyToCpp(naive, &back);
  const auto* x = back.GetBlock<general::BlockDesc>(0)->GetVar<general::VarDesc>(0);
  EXPECT_EQ(x->Name(), "x");
  // BOOL stands for a type that was not carried over; the variable was FP32 before the round trip.
  EXPECT_EQ(x->GetDataType(), VarDataType::BOOL);
  EXPECT_TRUE(x->GetShape().empty());
}

TEST(CompatiblePbTest, AttributesAndBlocks) {
  proto::ProgramDesc message;
  message.add_blocks()->set_idx(0);
  auto* second = message.add_blocks();
  // Index 5 on the block at position 1 shows that the stored index is copied and not recomputed
  // from the position.
  second->set_idx(5);
  second->set_parent_idx(0);
  auto* op_message = second->add_ops();
  pb::OpDesc op(op_message);
  op.SetType("while");
  // Dropped when read from protobuf, as the HasAttr check below expects.
  op.SetAttr<int32_t>("op_role", 1);
  auto* block_attr = op_message->add_attrs();
  block_attr->set_name("sub_block");
  block_attr->set_type(proto::BLOCK);
  // Block 2 does not exist in this two-block program. The conversion carries the index over as a
  // plain INT and does not resolve it.
  block_attr->set_block_idx(2);
  general::ProgramDesc program = FromPb(&message);
  const auto* b = program.GetBlock<general::BlockDesc>(1);
  EXPECT_EQ(b->Idx(), 5);
  const auto* g = b->GetOp<general::OpDesc>(0);
  EXPECT_FALSE(g->HasAttr("op_role"));
  EXPECT_EQ(g->GetAttrType("sub_block"), OpAttrType::INT);
  EXPECT_EQ(g->GetAttr<int32_t>("sub_block"), 2);

  // Writing skips nothing and writes the block index back as an INT.
  auto* written = program.GetBlock<general::BlockDesc>(1)->GetOp<general::OpDesc>(0);
  written->SetAttr<int32_t>("op_role", 7);
  fbs::ProgramDesc out;
  TransformProgramDescCppToAny(program, &out);
  fbs::OpDesc fop(fbs::BlockDesc(out.GetBlock(1)).GetOp(0));
  EXPECT_EQ(fop.GetAttrType("sub_block"), OpAttrType::INT);
  EXPECT_EQ(fop.GetAttr<int32_t>("op_role"), 7);
  EXPECT_EQ(fbs::BlockDesc(out.GetBlock(1)).Idx(), 5);

  // Added to the operator message that was converted above without error. The list holds no
  // values, so its kind alone makes the second conversion throw.
  auto* bools = op_message->add_attrs();
  bools->set_name("flags");
  bools->set_type(proto::BOOLEANS);
  general::ProgramDesc failing;
  EXPECT_THROW(TransformProgramDescAnyToCpp(pb::ProgramDesc(&message), &failing),
               std::exception);
}

TEST(CompatiblePbTest, ProgramsWithoutBlocks) {
  proto::ProgramDesc message;
  message.mutable_version()->set_version(9);
  general::ProgramDesc program;
  // A block already in the target has to disappear, since the source has none and the count is
  // expected to be 0.
  program.AddBlock<general::BlockDesc>();
  TransformProgramDescAnyToCpp(pb::ProgramDesc(&message), &program);
  EXPECT_EQ(program.BlocksSize(), 0u);
  EXPECT_EQ(program.Version(), 9);
  // The other direction must cope with zero blocks too and still carry the version.
  fbs::ProgramDesc out;
  TransformProgramDescCppToAny(program, &out);
  EXPECT_EQ(out.BlocksSize(), 0u);
  EXPECT_EQ(out.Version(), 9);
}

}  // namespace
}  // namespace varsok::lite
