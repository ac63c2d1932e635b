/*
 * Checks the wire behaviour of the generated framework messages by comparing them with bytes
 * written out by hand. Messages are parsed or filled in, inspected through their accessors and, in
 * most cases, serialized again, so reading and writing are both pinned. In the byte lists a tag is
 * the field number times eight plus the wire type: 0x08 is field 1 as a varint, 0x12 is field 2
 * with a length. The cases share no state.
 */
#include <gtest/gtest.h>

#include <string>

#include "visioninfer/lite/core/framework.pb.h"

namespace varsok::framework::proto {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(static_cast<char>(b));
  return out;
}

TEST(FrameworkProtoTest, EmptyInputIsAnEmptyProgram) {
  ProgramDesc program;
  ASSERT_TRUE(program.ParseFromString(""));
  EXPECT_EQ(program.blocks_size(), 0);
  EXPECT_FALSE(program.has_version());
  EXPECT_FALSE(program.has_op_version_map());
  EXPECT_TRUE(program.IsInitialized());
  EXPECT_EQ(ProgramDesc::descriptor()->file()->name(), "framework.proto");
  EXPECT_EQ(OpDesc_Attr::descriptor()->full_name(), "varsok.framework.proto.OpDesc.Attr");
}

TEST(FrameworkProtoTest, ForwardBlockDefaultsToMinusOne) {
  BlockDesc block;
  EXPECT_EQ(block.forward_block_idx(), -1);
  block.set_idx(0);
  block.set_parent_idx(0);
  EXPECT_EQ(block.SerializeAsString(), Bytes({0x08, 0, 0x10, 0}));
  // Presence decides what is written, not the value: -1 is the default, yet setting it emits field
  // 5 (tag 0x28). A negative int32 is sign-extended to 64 bits, hence the ten-byte varint.
  block.set_forward_block_idx(-1);
  EXPECT_EQ(block.SerializeAsString(), Bytes({0x08, 0, 0x10, 0, 0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  block.set_forward_block_idx(3);
  // Clear brings back the default of -1, not 0, and also drops the required indices, so the block
  // is incomplete again.
  block.Clear();
  EXPECT_EQ(block.forward_block_idx(), -1);
  EXPECT_FALSE(block.has_forward_block_idx());
  EXPECT_FALSE(block.IsInitialized());
}

TEST(FrameworkProtoTest, PackedDimsReadAndAreWrittenUnpacked) {
  VarType_TensorDesc desc;
  // 0x12 0x02 announces two packed bytes, 3 and 4; writing repeats the tag 0x10 before each value
  // instead.
  ASSERT_TRUE(desc.ParseFromString(Bytes({0x08, 0x05, 0x12, 0x02, 0x03, 0x04})));
  EXPECT_EQ(desc.data_type(), VarType_Type_FP32);
  ASSERT_EQ(desc.dims_size(), 2);
  EXPECT_EQ(desc.dims(1), 4);
  EXPECT_EQ(desc.SerializeAsString(), Bytes({0x08, 0x05, 0x10, 0x03, 0x10, 0x04}));
}

TEST(FrameworkProtoTest, OutOfRangeEnumsStayUnknown) {
  const struct {
    int value;
    std::string varint;
  } cases[] = {{16, Bytes({0x10})},
               {22, Bytes({0x16})},
               {-1, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // An enum number without a name is moved to the unknown fields: the required field counts as
    // missing, yet serializing gives the same bytes back.
    const std::string bytes = "\x08" + c.varint;
    VarType_TensorDesc desc;
    EXPECT_FALSE(desc.ParseFromString(bytes));  // data_type is required
    EXPECT_TRUE(desc.ParsePartialFromString(bytes));
    EXPECT_FALSE(desc.has_data_type());
    EXPECT_EQ(desc.SerializePartialAsString(), bytes);
  }
  OpDesc_Attr attr;
  ASSERT_TRUE(attr.ParsePartialFromString(Bytes({0x0A, 0x01, 'a', 0x10, 0x0C})));
  EXPECT_FALSE(attr.has_type());
  EXPECT_FALSE(attr.IsInitialized());
  EXPECT_TRUE(AttrType_IsValid(11));
  EXPECT_FALSE(AttrType_IsValid(12));
  EXPECT_FALSE(VarType_Type_IsValid(16));
  EXPECT_TRUE(VarType_Type_IsValid(21));
}

TEST(FrameworkProtoTest, WiresFieldsInNumberOrderAndKeepsUnknownOnes) {
  OpDesc op;
  // The type is set first but is field 3, so it is written after the inputs, field 1.
  op.set_type("relu");
  auto* in = op.add_inputs();
  in->set_parameter("X");
  in->add_arguments("x");
  EXPECT_EQ(op.SerializeAsString(),
            Bytes({0x0A, 0x06, 0x0A, 0x01, 'X', 0x12, 0x01, 'x', 0x1A, 0x04, 'r', 'e', 'l', 'u'}));

  // Reserved field 2 and field 9 survive behind the known fields.
  ProgramDesc program;
  // Field 2 (0x10) and field 9 (0x48) come before version (0x22) on input and after it on output.
  ASSERT_TRUE(program.ParseFromString(Bytes({0x10, 0x07, 0x48, 0x01, 0x22, 0x02, 0x08, 0x05})));
  EXPECT_EQ(program.version().version(), 5);
  EXPECT_EQ(program.SerializeAsString(), Bytes({0x22, 0x02, 0x08, 0x05, 0x10, 0x07, 0x48, 0x01}));

  // When a singular field occurs twice, the last value wins.
  OpDesc twice;
  ASSERT_TRUE(twice.ParseFromString(Bytes({0x1A, 0x01, 'a', 0x1A, 0x01, 'b'})));
  EXPECT_EQ(twice.type(), "b");
  // A program whose tensor description lacks its required tensor fails whole.
  EXPECT_FALSE(program.ParseFromString(Bytes({0x0A, 0x0E, 0x08, 0x00, 0x10, 0x00, 0x1A, 0x08,
                                              0x0A, 0x01, 'v', 0x12, 0x03, 0x08, 0x07, 0x1A,
                                              0x00})));
}

}  // namespace
}  // namespace varsok::framework::proto
