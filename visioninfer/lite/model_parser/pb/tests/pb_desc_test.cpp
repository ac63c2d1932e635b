/*
 * Drives the protobuf-backed variable, operator, program and tensor-record adapters. The
 * description tests wrap an empty message, write through the adapter, and check both what the
 * adapter reads back and what landed in the message, which the two share. Some steps write to the
 * message directly to reach stored values that the adapter's setters are not used for. The
 * tensor-record test writes two records to a temporary file, compares the raw bytes and parses
 * them again from memory. Refusals are expected as exceptions derived from std::exception.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "visioninfer/lite/core/framework.pb.h"
#include "visioninfer/lite/model_parser/base/io.h"
#include "visioninfer/lite/model_parser/pb/op_desc.h"
#include "visioninfer/lite/model_parser/pb/program_desc.h"
#include "visioninfer/lite/model_parser/pb/tensor_info.h"
#include "visioninfer/lite/model_parser/pb/var_desc.h"

namespace varsok::lite::pb {
namespace {

namespace proto = framework::proto;

// One message passes through several kinds in turn, so each SetType changes which submessage the
// calls after it address.
TEST(PbVarDescTest, KindsDecideWhereTheTensorLives) {
  proto::VarDesc message;
  VarDesc var(&message);
  EXPECT_THROW(var.GetType(), std::exception);  // an absent type counts as BOOL
  EXPECT_THROW(var.GetShape(), std::exception);
  // FP32 is an element type and TUPLE lies outside LOD_TENSOR..READER. SetType checks the range
  // before it touches the message, so the variable is still untyped after both calls.
  EXPECT_THROW(var.SetType(VarDataType::FP32), std::exception);
  EXPECT_THROW(var.SetType(VarDataType::TUPLE), std::exception);

  var.SetType(VarDataType::LOD_TENSOR_ARRAY);
  EXPECT_EQ(message.type().type(), proto::VarType_Type_LOD_TENSOR_ARRAY);
  EXPECT_EQ(var.GetType(), VarDataType::LOD_TENSOR_ARRAY);
  var.SetShape({2, 3});
  var.SetDataType(VarDataType::FP32);
  var.SetLoDLevel(2);
  EXPECT_EQ(var.GetShape(), (std::vector<int64_t>{2, 3}));
  EXPECT_EQ(message.type().tensor_array().tensor().data_type(), proto::VarType_Type_FP32);
  EXPECT_EQ(var.GetDataType(), VarDataType::BOOL);  // only a LoD tensor reports its type
  EXPECT_EQ(var.GetLoDLevel(), 2);

  var.SetType(VarDataType::LOD_TENSOR);
  // The last three have other numbers in the message than in the engine, so they exercise the
  // table in SetDataType and the switch in GetDataType. The numbers of the first two match.
  for (auto type : {VarDataType::BOOL, VarDataType::FP16, VarDataType::SIZE_T,
                    VarDataType::UINT8, VarDataType::INT8}) {
    var.SetDataType(type);
    EXPECT_EQ(var.GetDataType(), type);
  }
  EXPECT_EQ(message.type().lod_tensor().tensor().data_type(), proto::VarType_Type_INT8);
  // LOD_TENSOR is the first value past the element types, the upper edge of the range check.
  EXPECT_THROW(var.SetDataType(VarDataType::LOD_TENSOR), std::exception);

  var.SetType(VarDataType::FEED_MINIBATCH);
  // This kind has no tensor description: reading falls back to an empty one, while writing has no
  // place to go and throws.
  EXPECT_TRUE(var.GetShape().empty());
  EXPECT_THROW(var.SetShape({1}), std::exception);
  EXPECT_THROW(var.GetLoDLevel(), std::exception);
  EXPECT_THROW(var.GetTensorDescNum(), std::exception);
}

TEST(PbVarDescTest, ReaderEntriesResetWhenTheirCountChanges) {
  proto::VarDesc message;
  VarDesc var(&message);
  var.SetType(VarDataType::READER);
  EXPECT_EQ(var.GetTensorDescNum(), 0u);
  var.SetDataTypes({proto::VarType_Type_FP32, proto::VarType_Type_INT64});
  // Two shapes meet two entries, so the entries stay and the element types set just before
  // survive. A different count here would have wiped them.
  var.SetShapes({{1}, {2, 2}});
  var.SetLoDLevels({1, 0});
  // These are the message's numbers: 5 for FP32 and 3 for INT64.
  EXPECT_EQ(var.GetDataTypes(), (std::vector<int32_t>{5, 3}));
  EXPECT_EQ(var.GetShapes(), (std::vector<std::vector<int64_t>>{{1}, {2, 2}}));
  // Three shapes against two entries rebuild the list, which drops the types and levels. The new
  // entries then read 0 for both.
  var.SetShapes({{1}, {2}, {3}});
  EXPECT_EQ(var.GetDataTypes(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(var.GetLoDLevels(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_THROW(var.SetDataTypes({16}), std::exception);
}

TEST(PbOpDescTest, AttributesKeepTheirPlaceAndOtherFields) {
  proto::OpDesc message;
  OpDesc op(&message);
  op.SetAttr<float>("scale", 0.5f);
  op.SetAttr<int32_t>("axis", 1);
  // The second write under the same name reuses the first slot, so "scale" stays ahead of "axis"
  // and only its type changes to INT.
  op.SetAttr<int32_t>("scale", 3);
  EXPECT_EQ(op.AttrNames(), (std::vector<std::string>{"scale", "axis"}));
  EXPECT_EQ(op.GetAttrType("scale"), OpAttrType::INT);
  EXPECT_EQ(op.GetAttr<int32_t>("scale"), 3);
  // The old float stays in its own field after the type change, and the typed getter still returns
  // it.
  EXPECT_EQ(op.GetAttr<float>("scale"), 0.5f);
  // A string attribute is kept whole, NUL bytes and what follows them too,
  // in the description and in the bytes written from it.
  for (const std::string& text : {std::string("ab\0cd", 5), std::string("\0", 1),
                                  std::string("ab\0", 3), std::string("plain")}) {
    op.SetAttr<std::string>("name", text);
    EXPECT_EQ(op.GetAttr<std::string>("name"), text);
    proto::OpDesc reread;
    // The partial calls accept a message whose required fields are not all set, which suits this
    // half-filled operator.
    ASSERT_TRUE(reread.ParsePartialFromString(message.SerializePartialAsString()));
    EXPECT_EQ(OpDesc(&reread).GetAttr<std::string>("name"), text);
  }
  op.SetAttr("shape", std::vector<int64_t>{1, 2});
  // A list attribute is replaced and not extended: the result is {3}, not {1, 2, 3}.
  op.SetAttr("shape", std::vector<int64_t>{3});
  EXPECT_EQ(op.GetAttr<std::vector<int64_t>>("shape"), std::vector<int64_t>{3});
  op.SetAttr("names", std::vector<std::string>{"x", "y"});
  EXPECT_EQ(op.GetAttr<std::vector<std::string>>("names"), (std::vector<std::string>{"x", "y"}));
  EXPECT_THROW(op.GetAttr<int32_t>("missing"), std::exception);
  EXPECT_THROW(op.GetAttrType("missing"), std::exception);
  // Stored type numbers past the last attribute kind are refused.
  auto* odd = message.add_attrs();
  odd->set_name("odd");
  // Number 11 still reads as LONGS while 12 and 13 throw, which fixes the upper edge of the
  // accepted range.
  for (const auto& [stored, known] : {std::pair{11, true}, {12, false}, {13, false}}) {
    SCOPED_TRACE(stored);
    odd->set_type(static_cast<proto::AttrType>(stored));
    if (known) {
      EXPECT_EQ(op.GetAttrType("odd"), OpAttrType::LONGS);
    } else {
      EXPECT_THROW(op.GetAttrType("odd"), std::exception);
    }
  }

  auto* block = message.add_attrs();
  block->set_name("sub_block");
  block->set_type(proto::BLOCK);
  // The stored index is wider than the int16_t result. -32768 is the lowest value that fits, 40000
  // exceeds 32767, and 70000 cut to 16 bits would pass for 4464, so the getter has to check the
  // range.
  for (const auto& [stored, fits] : {std::pair{7, true}, {-32768, true}, {40000, false},
                                     {70000, false}}) {
    SCOPED_TRACE(stored);
    block->set_block_idx(stored);
    if (fits) {
      EXPECT_EQ(op.GetAttr<int16_t>("sub_block"), stored);
    } else {
      EXPECT_THROW(op.GetAttr<int16_t>("sub_block"), std::exception);
    }
  }

  op.SetInput("X", {"a"});
  // A second call for the same parameter replaces its arguments inside the one existing entry.
  op.SetInput("X", {"b", "c"});
  EXPECT_EQ(message.inputs_size(), 1);
  EXPECT_EQ(op.Input("X"), (std::vector<std::string>{"b", "c"}));
  EXPECT_THROW(op.Output("Out"), std::exception);
}

TEST(PbProgramDescTest, BlocksIndicesAndVersions) {
  proto::ProgramDesc message;
  ProgramDesc program(&message);
  BlockDesc block(program.AddBlock());
  // An untouched block reads 0 for its own index and its parent, and -1 for the forward block.
  EXPECT_EQ(block.Idx(), 0);
  EXPECT_EQ(block.ParentIdx(), 0);
  EXPECT_EQ(block.ForwardBlockIdx(), -1);
  block.AddVar();
  EXPECT_THROW(program.GetBlock(1), std::exception);
  EXPECT_THROW(program.GetBlock(-1), std::exception);
  EXPECT_THROW(block.GetVar(1), std::exception);
  EXPECT_THROW(block.GetOp(0), std::exception);
  EXPECT_FALSE(program.HasVersion());
  program.SetVersion(9);
  EXPECT_EQ(program.Version(), 9);

  EXPECT_FALSE(program.HasOpVersionMap());
  // Asking for the map creates it in the message, so HasOpVersionMap turns true before any version
  // is added.
  OpVersionMap versions(program.GetOpVersionMap());
  EXPECT_TRUE(program.HasOpVersionMap());
  versions.AddOpVersion("conv2d", 1);
  // Adding a name twice keeps both pairs. Lookup by name returns the first, 1, while the map built
  // from the pairs ends with the last, 2.
  versions.AddOpVersion("conv2d", 2);
  EXPECT_EQ(versions.GetOpVersionByName("conv2d"), 1);
  EXPECT_EQ(versions.GetOpVersionMap().at("conv2d"), 2);
  EXPECT_EQ(versions.GetOpVersionByName("pool2d"), -1);
  // Setting the whole map drops the earlier pairs and stores the new ones in name order, so "a"
  // comes first.
  versions.SetOpVersionMap({{"b", 2}, {"a", 1}});
  ASSERT_EQ(message.op_version_map().pair_size(), 2);
  EXPECT_EQ(message.op_version_map().pair(0).op_name(), "a");
}

TEST(PbTensorInfoTest, RecordRoundTripsAndRefusesBadLengths) {
  EXPECT_EQ(ConvertVarType(proto::VarType_Type_INT8), VarDataType::INT8);
  EXPECT_EQ(ConvertVarType(VarDataType::UINT8), proto::VarType_Type_UINT8);
  // Valid message numbers can be refused too: 0 is BOOL, 4 is FP16 and 7 is the LOD_TENSOR kind,
  // none of them accepted as the element type of a tensor record.
  for (int stored : {0, 4, 19, 7, 99}) EXPECT_THROW(ConvertVarType(stored), std::exception);

  // The process id keeps test processes that run side by side from sharing the file.
  const std::string path = ::testing::TempDir() + "tensor_info_" + std::to_string(::getpid());
  {
    // The enclosing braces end the writer's life before the file is opened for reading.
    model_parser::BinaryFileWriter writer(path);
    model_parser::Buffer buffer;
    TensorInfoWriter info(&writer, &buffer);
    info.SetDataType(VarDataType::BOOL);
    EXPECT_THROW(info.Sync(), std::exception);
    EXPECT_EQ(writer.current(), 0u);  // nothing written before the type is checked
    info.SetDataType(VarDataType::FP32);
    info.SetDim({2, 3});
    info.Sync();
    info.SetDim({});
    info.SetDataType(VarDataType::INT64);
    info.Sync();
  }
  std::string bytes;
  {
    model_parser::BinaryFileReader reader(path);
    bytes = reader.ReadToString(reader.length());
  }
  std::remove(path.c_str());
  // Each record is a four-byte length and then its message: 4 + 6 and 4 + 2 make the 16 bytes. The
  // explicit size is needed because the literal contains NUL bytes.
  EXPECT_EQ(bytes, std::string("\x06\0\0\0\x08\x05\x10\x02\x10\x03\x02\0\0\0\x08\x03", 16));

  model_parser::StringBufferReader reader(bytes);
  model_parser::Buffer buffer;
  TensorInfoReader first(&reader, &buffer);
  EXPECT_EQ(first.GetDataType(), VarDataType::FP32);
  EXPECT_EQ(first.Dim(), (std::vector<int64_t>{2, 3}));
  // The second reader starts where the first one stopped, so constructing a TensorInfoReader has
  // to consume exactly one record.
  TensorInfoReader second(&reader, &buffer);
  EXPECT_EQ(second.GetDataType(), VarDataType::INT64);
  EXPECT_TRUE(reader.ReachEnd());

  for (const std::string& bad : {std::string("\xFF\xFF\xFF\xFF", 4),
                                 std::string("\x10\0\0\0\x08\x05", 6),
                                 std::string("\x02\0\0\0\x10\x03", 6)}) {
    model_parser::StringBufferReader r(bad);
    EXPECT_THROW(TensorInfoReader(&r, &buffer), std::exception);
  }
  EXPECT_THROW(TensorInfoReader(nullptr, &buffer), std::exception);
}

}  // namespace
}  // namespace varsok::lite::pb
